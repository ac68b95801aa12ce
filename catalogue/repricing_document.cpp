/*
 * Builds the day's repricing document from PRZECENY. The price change of each row is summed into
 * goods, packaging and four VAT slots, then written to DOWODY under a number from NUMERY. Tables
 * are found by alias among the open areas, and lookups restore the order they change. A document
 * already present for the party and date is rewritten with the new totals and keeps its number;
 * only a new document takes a number.
 */
#include "catalogue/repricing_document.h"

#include "catalogue/codes.h"
#include "catalogue/prices.h"
#include "catalogue/table_use.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "xbase/table.h"

namespace torva::catalogue {

using core::Decimal;

namespace {

const Decimal kSto = Decimal::whole(100);

int slot_stawki(std::string_view vat, const core::TabVatu& tab) {
    const std::string v = core::ALLTRIM(vat);
    // Exempt, zero or blank rates, and rates not among the four, get no slot. Their difference
    // still counts in the totals but carries no VAT.
    if (v.empty() || v == "0" || v == "ZW") return -1;
    for (int i = 0; i < 4; ++i)
        if (core::ALLTRIM(tab.stawki[static_cast<std::size_t>(i)]) == v) return i;
    return -1;
}

// The key of the day's document in the tag D_KONTRA.
std::string klucz_dokumentu(std::string_view kontrahent, std::string_view data) {
    // The party is padded to 5 and the date to 8, then "c" and "  1" follow. These are the RO and
    // DOWOD values the writer stores, so a written document is found again.
    return core::pad_right(kontrahent, 5) + core::pad_right(data, 8) + "c" + "  1";
}

// Selects the alias for the lock routines and goes back at the end.
class Obszar {
public:
    // Remembers the selected area and selects it again when the scope ends, early returns
    // included.
    explicit Obszar(std::string_view alias) : przed_(core::obszary().selected()) { core::obszary().select(alias); }
    ~Obszar() { core::obszary().select(przed_); }
    Obszar(const Obszar&) = delete;
    Obszar& operator=(const Obszar&) = delete;

private:
    int przed_;
};

}  // namespace

void RoznicePrzeceny::dodaj(Decimal roznica, std::string_view vat, bool opakowanie, const core::TabVatu& tab) {
    ++linie;
    (opakowanie ? opakowania : towary) += roznica;
    // Every line is counted and goes to either packaging or goods.
    if (int s = slot_stawki(vat, tab); s >= 0) stawki[static_cast<std::size_t>(s)] += roznica;
}

Decimal RoznicePrzeceny::vat(const core::TabVatu& tab) const {
    Decimal suma;
    for (std::size_t i = 0; i < 4; ++i) {
        const Decimal r = wartosc_vat(tab.stawki[i]);
        // The differences are gross, so each slot's VAT is d×r/(100+r), rounded to 2. A slot of
        // 123.00 at rate 23 gives 23.00.
        suma += Decimal::divide(stawki[i] * r, kSto + r, 2);
    }
    return suma;
}

RoznicePrzeceny roznice_zmian_cen(std::string_view data, const core::TabVatu& tab) {
    RoznicePrzeceny wynik;
    auto& r = core::rs();
    xbase::Table* p = core::obszary().table("PRZECENY");
    xbase::Table* karty = core::obszary().table(r.KARTOTEKA);
    if (!p || !karty) return wynik;
    const int f_data = p->field_or_throw("DATA"), f_kod = p->field_or_throw("KOD"),
              f_cs = p->field_or_throw("CENA_S"), f_cn = p->field_or_throw("CENA_N"),
              f_il = p->field_or_throw("ILOSC_N");
    const int karta_rec = static_cast<int>(karty->recno()), karta_ord = karty->order();
    const int rec = static_cast<int>(p->recno()), ord = p->order();
    p->set_order(0);
    for (p->go_top(); !p->eof(); p->skip()) {
        // Only rows that are not deleted and whose raw DATA equals the given text exactly are
        // summed.
        if (p->deleted() || p->raw(f_data) != data) continue;
        // Each row is rounded before summing: new 2.50, old 2.00, quantity 3 gives 1.50.
        Decimal roznica = ((Decimal::from_field(*p, f_cn) - Decimal::from_field(*p, f_cs)) *
                           Decimal::from_field(*p, f_il)).rounded(2);
        std::string vat;
        bool opakowanie = false;
        // Goods missing from the cards have no rate and count as goods. A blank rate in the price
        // list's column falls back to VAT.
        if (szukaj_kodu(*karty, r.KODY, wartosc_kodu(p->raw(f_kod)))) {
            vat = pole(*karty, tab.pole);
            if (core::ALLTRIM(vat).empty() && tab.pole != "VAT") vat = pole(*karty, "VAT");
            const std::string rodzaj = pole(*karty, "RODZAJT");
            opakowanie = rodzaj == "O" || rodzaj == "o";
        }
        wynik.dodaj(roznica, vat, opakowanie, tab);
    }
    p->set_order(ord);
    // Order and record are put back; a zero record number leaves the table where the loop ended.
    if (rec > 0) p->go(static_cast<std::uint32_t>(rec));
    karty->set_order(karta_ord);
    if (karta_rec > 0) karty->go(static_cast<std::uint32_t>(karta_rec));
    return wynik;
}

std::string numer_dokumentu(std::string_view kontrahent, std::string_view data) {
    xbase::Table* d = core::obszary().table("DOWODY");
    // Returns empty when DOWODY is not open, the tag is missing or no document exists.
    if (!d) return {};
    const int ord = d->order();
    std::string numer;
    if (d->set_order("D_KONTRA") && d->seek(klucz_dokumentu(kontrahent, data), false, true))
        numer = core::ALLTRIM(pole(*d, "NUMER"));
    d->set_order(ord);
    return numer;
}

std::optional<std::string> zapisz_dokument_przeceny(std::string_view kontrahent, std::string_view data,
                                                    const RoznicePrzeceny& roznice, const core::TabVatu& tab) {
    auto& o = core::obszary();
    xbase::Table* d = o.table("DOWODY");
    xbase::Table* n = o.table("NUMERY");
    if (!d || !n) return std::nullopt;
    const double czas = core::rs().CZAS_OCZEKIWANIA;
    // When the caller already holds DOWODY's file lock, no record lock is taken or released here.
    const bool dowody_zablokowane = d->file_locked();
    const int ord = d->order();
    if (!d->set_order("D_KONTRA")) return std::nullopt;
    const bool jest = d->seek(klucz_dokumentu(kontrahent, data), false, true);
    std::string numer = jest ? core::ALLTRIM(pole(*d, "NUMER")) : std::string();
    const std::uint32_t wiersz = jest ? d->recno() : 0;
    d->set_order(ord);
    // NUMERY first, then the document row: a number is taken only when the
    // document can be written.
    if (!jest) {
        // NUMERY holds one record; an empty table gets it.
        Obszar wybrany("NUMERY");
        n->go_top();
        if (n->eof() ? !core::APPEND_B(czas) : !core::CHRON_REK(czas)) return std::nullopt;
    }
    {
        Obszar wybrany("DOWODY");
        bool ok = true;
        if (jest) {
            d->go(wiersz);
            ok = dowody_zablokowane || core::CHRON_REK(czas);
        } else if (!dowody_zablokowane) {
            ok = core::APPEND_B(czas);
        } else {
            // Under the file lock a plain append needs no lock routine.
            d->append_blank();
        }
        if (!ok) {
            // On failure the NUMERY lock is released, so no number is spent.
            if (!jest) core::ODBLOK("NUMERY");
            return std::nullopt;
        }
    }
    if (!jest) {
        const int f = n->field_or_throw("PRZECENY");
        // The counter is rounded to a whole number and then increased by one: 41 becomes 42, which
        // is the document's number.
        const Decimal nowy = Decimal::from_field(*n, f).rounded(0) + Decimal::whole(1);
        nowy.to_field(*n, f);
        numer = nowy.text();
        n->commit();
        core::ODBLOK("NUMERY");
    }
    // Every field is written each time, so a rewritten document holds this run's totals rather
    // than added ones.
    ustaw_pole(*d, "RO", "c");
    ustaw_pole(*d, "DATA", data);
    ustaw_pole(*d, "KONTRAHENT", kontrahent);
    ustaw_pole(*d, "NUMER", numer);
    ustaw_pole(*d, "DOWOD", "  1");
    roznice.towary.to_field(*d, d->field_or_throw("TOWARY_D"));
    roznice.opakowania.to_field(*d, d->field_or_throw("OPAKOW_D"));
    roznice.vat(tab).to_field(*d, d->field_or_throw("VAT_D"));
    d->commit();
    if (!dowody_zablokowane) core::ODBLOK("DOWODY");
    return numer;
}

}  // namespace torva::catalogue
