/*
 * Registers a simplified invoice for one selected receipt. FAKTURA_UPROSZCZONA checks there is
 * exactly one receipt with an acceptable date, then asks in a form for the number and the tax
 * number. While the number is validated, SPRAWDZ_PARAGON_W_FAKTURACH looks for an earlier
 * simplified invoice whose tax number can be reused. The function then warns when the receipt's
 * lines are already on another invoice, builds positions and VAT slots, finds or adds a buyer, and
 * saves through FAKTURY_ZAPISZ with SPRZEDAZ opened for that call. Each refusal returns false.
 */
#include "invoicing/simplified_invoice.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/buyers.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_save.h"
#include "invoicing/tax_number.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
namespace key = console::key;

namespace {

// The buyer of the tax number: the first buyer with those digits and no
// name, address or extra lines; else a new one.
std::optional<long> odbiorca_uproszczonej(const std::string& nip) {
    // Null when ODBIORCA is not open. A buyer counts as nameless only when all four text fields
    // trim to empty, and the first such record found wins.
    xbase::Table* t = core::obszary().table("ODBIORCA");
    if (!t) return std::nullopt;
    for (std::uint32_t r : odbiorcy_po_nip(*t, cyfry(nip), true)) {
        t->go(r);
        bool pusty = true;
        for (const char* p : {"NAZWA", "ADRES", "BANK", "INNE"}) pusty = pusty && ALLTRIM(core::pole(*t, p)).empty();
        if (pusty) return static_cast<long>(core::liczba(*t, "KOD").in(0));
    }
    // No nameless buyer matched, so a new one is added holding only the kind NIP and the trimmed
    // number.
    NowyOdbiorca o;
    o.ident = "NIP";
    o.numer = ALLTRIM(nip);
    return dopisz_odbiorce(o);
}

void brak_karty(const LiniaParagonu& l) {
    core::KOMUNIK({"Brak kartoteki dla kodu: " + l.kod, "Cena pozycji: " + ALLTRIM(l.cena.str(10, 2)),
                   S("Ilość do faktury: "_mz) + ALLTRIM(l.ilosc.str(10, 3)), "", "Konieczne indeksowanie danych",
                   S("Wykonaj Pkt w GŁÓWNYM MENU"_mz)});
}

}  // namespace

std::uint32_t SPRAWDZ_PARAGON_W_FAKTURACH(const std::string& data, const std::string& numer, const std::string& kasa,
                                          std::string& nip) {
    xbase::Table* t = core::obszary().table("FAKTURY");
    if (!t) return 0;
    // The caller's current record is restored at the end, because the form's validation calls this
    // on a table in use.
    const std::uint32_t byl = t->recno();
    std::uint32_t wynik = 0;
    // Records are read by number from 1 and the loop stops at the first match, so the lowest
    // record wins. Deleted records and kinds other than P are skipped. Numbers are compared after
    // USTAW_ with "P" on both sides, registers trimmed, and dates as raw field text.
    for (std::uint32_t i = 1, ile = t->record_count(); i <= ile && !wynik; ++i) {
        t->go(i);
        if (t->deleted() || core::pole(*t, "CZY_V") != "P" || core::pole(*t, "DATA") != data ||
            core::USTAW_(core::pole(*t, "NUMER"), "P") != core::USTAW_(numer, "P") ||
            ALLTRIM(core::pole(*t, "KASA")) != ALLTRIM(kasa))
            continue;
        wynik = i;
        nip = ALLTRIM(core::pole(*t, "NUMER_I"));
    }
    // The position is restored only to a valid record number; otherwise the table stays on the
    // last record read.
    if (byl >= 1 && byl <= t->record_count()) t->go(byl);
    return wynik;
}

bool FAKTURA_UPROSZCZONA() {
    const core::RunState& r = core::rs();
    // Zero receipts or several are refused alike.
    if (r.PARAGONY.size() != 1) {
        core::KOMUNIK({S("Faktura uproszczona musi obejmować"_mz), "tylko jeden paragon !!!"});
        return false;
    }
    const std::string paragon = r.PARAGONY[0];
    const std::string data = core::CZESC(paragon, 2);
    const auto dzien = sys::Date::parse(data);
    // A date that does not parse is refused with the same message as one that is too early.
    if (!dzien || *dzien < sys::Date{2021, 1, 1}) {
        core::KOMUNIK({"Faktury uproszczone", S("mogą być rejestrowane"_mz), "dopiero od 01.01.2021 roku."});
        return false;
    }
    const std::string kasa = ALLTRIM(core::CZESC(paragon, 3));
    const core::TabVatu tab = core::U_TAB_VATU(data);

    // The form: the number for the tax registers and the tax number.
    std::string numer = core::pad_right(fiskalny_paragonu(paragon) + "/", 10);
    std::string nip(14, ' ');
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(9, 15, 13, 64, ro);
    std::vector<console::Field> f{console::Field::character(10, 17, numer), console::Field::character(12, 17, nip)};
    f[0].label = "Numer dla JPK   :";
    f[1].label = "Nip na paragonie:";
    f[0].when = [] {
        core::PODPO("Wpisz numer paragonu dla JPK, razem z numerem raportu fiskalnego np. 0032/0125");
        return true;
    };
    // A blank number keeps the cursor in the field. A match on date, number and register
    // overwrites the NIP field with the earlier invoice's tax number.
    f[0].valid = [&] {
        if (ALLTRIM(numer).empty()) return false;
        std::string znaleziony;
        if (SPRAWDZ_PARAGON_W_FAKTURACH(data, numer, kasa, znaleziony))
            nip = core::pad_right(znaleziony, 14);
        return true;
    };
    // A blank NIP is refused. POPRAWNY_NIP runs with the default kind NIP, so a listed Union
    // prefix other than PL passes without a digit check.
    f[1].valid = [&] {
        if (ALLTRIM(nip).empty()) return false;
        if (!POPRAWNY_NIP(nip)) {
            core::KOMUNIK({"NIEPOPRAWNY NUMER NIP !!!"});
            return false;
        }
        return true;
    };
    const auto w = console::read_form(f);
    if (w.last_key == key::Esc || w.last_key == key::F10) {
        core::REST_EK(ekran);
        return false;
    }
    // A receipt another invoice holds: the operator is told which, and the
    // simplified invoice stays outside the registers' sums (the save decides
    // again under its locks).
    std::vector<std::uint32_t> rekordy;
    // Only lines not marked excluded are offered to the lookup and stored on the invoice.
    for (const LiniaParagonu& l : linie_paragonow(r.DBF, r.REKORDY))
        if (!l.wylaczona) rekordy.push_back(l.rekord);
    const auto inna = faktura_paragonow(rekordy, r.PARAGONY, 'P', ALLTRIM(numer));
    std::vector<std::string> pytanie{S("Zarejestrować fakturę? [T/N]"_mz)};
    // When another invoice holds the receipt, three warning lines come before the question.
    if (inna)
        pytanie.insert(pytanie.begin(), {S("PARAGON JEST JUŻ NA FAKTURZE"_mz), *inna,
                                         S("NOWA BĘDZIE POZA SUMAMI (FP)"_mz)});
    if (!tak_nie(pytanie)) {
        core::REST_EK(ekran);
        return false;
    }
    core::REST_EK(ekran);

    Faktura fa;
    fa.rodzaj = 'P';
    fa.numer = ALLTRIM(numer);
    fa.data = *dzien;
    fa.kasa = kasa;
    fa.numer_i = ALLTRIM(nip);
    fa.tab = tab;
    fa.sposob = 1;
    fa.powtorka = true;  // earlier rows of this number, year and register drop out
    fa.sloty.vat_z_linii = true;
    fa.paragony = r.PARAGONY;
    fa.rekordy = rekordy;

    // A line whose code has no card stops the registration with a message, before any buyer is
    // looked up or added.
    Pozycje p = zbuduj_pozycje(linie_paragonow(r.DBF, r.REKORDY), false, true, tab);
    if (p.brak) {
        brak_karty(*p.brak);
        return false;
    }
    for (const PozycjaFaktury& x : p.pozycje) {
        // Packaging positions stay off the invoice and out of the VAT slots.
        if (x.opakowanie) continue;
        fa.pozycje.push_back(x);
        fa.sloty.dodaj(x.vat, x.wartosc(), tab);
    }
    const auto odbiorca = odbiorca_uproszczonej(fa.numer_i);
    // A closed ODBIORCA ends here without a message.
    if (!odbiorca) return false;
    fa.odbiorca = *odbiorca;

    // SPRZEDAZ opened shared for the save, FAKTURY as the shop routine keeps it.
    auto& wa = core::obszary();
    const int przed = wa.selected();
    wa.select(0);
    if (!core::OTWORZ_DBF(r.SCIEZKA + "SPRZEDAZ", true, 5)) {
        wa.select(przed);
        return false;
    }
    // The area SPRZEDAZ actually opened in is read back, so exactly that area is closed after the
    // save, whatever its result.
    const int obszar = wa.selected();
    std::string juz;
    const Zapis z = FAKTURY_ZAPISZ(fa, 5, &juz);
    wa.close(obszar);
    wa.select(przed);
    // Any result other than Zapisano is reported as data in use on another station.
    if (z != Zapis::Zapisano) {
        core::KOMUNIK({S("Faktura nie została zapisana"_mz), S("dane są używane na innym stanowisku"_mz)});
        return false;
    }
    // juz is filled when the save finds another invoice holding the receipt. The saved invoice
    // then stays outside the register sums.
    if (!juz.empty())
        core::KOMUNIK({"FAKTURA " + fa.numer, S("JEST POZA SUMAMI REJESTRÓW (FP):"_mz), S("PARAGON JEST NA FAKTURZE"_mz),
                       juz});
    return true;
}

}  // namespace torva::invoicing
