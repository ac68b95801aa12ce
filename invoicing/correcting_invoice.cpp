/*
 * Issues a corrective invoice for a reviewed document whose lines were changed. PISZ_KORYGUJACA
 * first checks that a counter exists and that some line changed, then runs the dialogue for
 * reason, payment and print options. It holds NUMERY, FAKTURY and SPRZEDAZ before taking the next
 * number. rozlicz_korekte turns each changed line into a negated "before" row and an "after" row.
 * The order is then fixed: printer opened, everything written in one unit by zapisz, copies
 * printed, e-invoice data built and kept in a static, XML written, and finally the lines put back.
 * The correction rows point into the caller's lines, which must outlive them until the end.
 */
#include "invoicing/correcting_invoice.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/amount_words.h"
#include "core/choosers.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_table.h"
#include "invoicing/document_print.h"
#include "invoicing/einvoice_writer.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/invoice_save.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;
using core::ustaw_pole;
namespace key = console::key;

namespace {

// A function-local static, so the last correction's data stays readable through ostatnia_korekta
// until the next correction replaces it.
DaneEfaktury& ostatnia() {
    static DaneEfaktury d;
    return d;
}

xbase::Table* tabela(std::string_view alias) { return core::obszary().table(alias); }

void punkt(std::string_view nazwa, const xbase::Table& t) { sys::fault_point(nazwa, t.path()); }

std::vector<std::string> sposoby_zaplaty() { return {S("GOTÓWKA"_mz), "PRZELEWEM", "KOMPENSATA"}; }

// Everything the dialogue settles before the number is taken.
struct Korekta {
    DokumentPrzegladu dok;
    std::string przyczyna;
    // A 1-based index into sposoby_zaplaty; 1 is cash.
    int sposob = 1;
    std::string sposob_tekst;
    int dni = 0;
    sys::Date termin;
    std::string odbiera;
    bool vat_pozycji = true;
    int egzemplarzy = 1;
    char kasa = ' ';          // 'P' for a corrected simplified invoice
    core::TabVatu tab;
    sys::Date data;
    long nr = 0;
    std::string numer;
    // Cash means the first way of payment, 0 days and no due date. It prints the cash line and
    // fills ZAPLATA with the correction date.
    bool gotowka() const { return sposob == 1 && dni == 0 && termin.empty(); }
};

// --- the printout ---------------------------------------------------------

// F_NAG_V, F_PISZ_KORYG, TAB_VAT_KOREKTA and FAKT_KON of one copy.
void drukuj_kopie(const Korekta& k, const RozliczenieKorekty& r, const std::vector<sys::Date>& paragony) {
    // The discount column is shown when any row, before or after, carries a discount.
    bool rabat = false;
    for (const auto& w : r.przed) rabat = rabat || !w.rabat.is_zero();
    for (const auto& w : r.po) rabat = rabat || !w.rabat.is_zero();
    DrukFaktury d(k.numer);
    d.poczatek();
    // F_NAG_V: the head.
    core::druk_kod(core::EMUL("WASKO"));
    d.sprzedawca(k.data, SP_CIAGLA(k.dok.data, paragony));
    d.pusta();
    core::druk_kod(core::EMUL("GRUBO"));
    d.linia(std::string(19, ' ') + S("FAKTURA VAT KORYGUJĄCA NR "_mz) + k.numer);
    core::druk_kod(core::EMUL("NORMALNIE"));
    core::druk_kod(core::EMUL("WASKO"));
    d.linia(std::string(19, ' ') + "( DO FAKTURY VAT NR " + k.dok.numer + " z dnia " + data_kropki(k.dok.data) + " )");
    d.pusta();
    d.nabywca(k.sposob_tekst, k.dni, k.termin);
    d.pusta();
    d.kolumny(k.data, rabat, k.vat_pozycji);
    // F_PISZ_KORYG: the lines before (with their saved quantity), the
    // reason, the lines after.
    auto pozycja = [&](const WierszKorekty& w) {
        // Quantities print as absolute values, so the negated "before" rows show their original
        // amounts.
        const LiniaPrzegladu& l = *w.linia;
        d.pozycja(k.data, l.pkwiu, l.sww, l.nazwa, l.jednostka, w.ilosc.abs(), w.cena, w.rabat, w.vat, rabat,
                  k.vat_pozycji);
    };
    for (const auto& w : r.przed) pozycja(w);
    d.linia(std::string(DrukFaktury::kSzer, '-'));
    core::druk_kod(core::EMUL("GRUBO"));
    d.linia(std::string(19, ' ') + "KOREKTA");
    core::druk_kod(core::EMUL("NORMALNIE"));
    core::druk_kod(core::EMUL("WASKO"));
    d.linia("PODSTAWA KOREKTY : " + k.przyczyna);
    d.linia(std::string(DrukFaktury::kSzer, '-'));
    for (const auto& w : r.po) pozycja(w);
    // TAB_VAT_KOREKTA: the difference per rate.
    d.gdy_pelna(50);
    d.linia(std::string(DrukFaktury::kSzer, '-'));
    d.linia(std::string(60, ' ') + S("RÓŻNICA"_mz));
    const Decimal vat_razem = d.ramka(r.roznica, k.tab);
    d.pusta();
    // Nothing is printed when the VAT total is zero. Otherwise the word follows the sign of the
    // total plus VAT, while the amount shown is the absolute value of r.razem.
    if (!vat_razem.is_zero())
        d.linia(S((r.razem + vat_razem).sign() > 0 ? "ZWIĘKSZENIE : "_mz : "ZMNIEJSZENIE : "_mz) +
                ALLTRIM(r.razem.abs().str(12, 2)) + S(" zł"_mz));
    // FAKT_KON: the closing lines.
    if (k.gotowka()) d.linia(S(r.razem.sign() > 0 ? "ZAPŁACONO GOTÓWKĄ"_mz : "WYPŁACONO GOTÓWKĄ"_mz));
    d.linia(std::string(DrukFaktury::kSzer, '-'));
    d.linia(core::SLOWNIE(r.razem.abs().in(2)));
    d.linia(std::string(DrukFaktury::kSzer, '-'));
    d.podpisy(S("Osoba uprawniona do odbioru faktury korygującej VAT"_mz),
              S("Osoba uprawniona do sporządzania faktur korygujących VAT"_mz), k.odbiera);
    core::druk_eject();
}

// --- the dialogue -----------------------------------------------------------

// Steps 2 and 3: the reason, the payment and the options; false when left.
bool dialog(Korekta& k) {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    {
        // A 25-character reason that must not be blank.
        std::string przyczyna(25, ' ');
        core::SavedArea e = core::RAMKA(8, 6, 12, 74, o);
        pisz(9, 8, S(" FAKTURA KORYGUJĄCA DO FAKTURY VAT NR "_mz) + k.dok.numer);
        std::vector<console::Field> f{console::Field::character(11, 8, przyczyna)};
        f[0].label = " PODSTAWA KOREKTY ";
        f[0].valid = [&] { return !ALLTRIM(przyczyna).empty(); };
        core::PODPO("F10 - Rezygnacja");
        const auto w = console::read_form(f);
        core::REST_EK(e);
        // Esc, F10 or a blank reason leave without a correction.
        if (w.last_key == key::Esc || w.last_key == key::F10 || ALLTRIM(przyczyna).empty()) return false;
        k.przyczyna = ALLTRIM(przyczyna);
    }
    xbase::Table* odb = tabela("ODBIORCA");
    // The receiver is taken from the current buyer's NAZWISKO in upper case, or left blank when
    // ODBIORCA is closed or at end of file.
    std::string odbiera = pad_right(odb && !odb->eof() ? core::mz_upper(ALLTRIM(core::pole(*odb, "NAZWISKO"))) : "", 25);
    for (;;) {
        std::vector<std::string> sposoby;
        for (const std::string& s : sposoby_zaplaty()) sposoby.push_back(pad_right(s, 12));
        // The chooser returns the 1-based choice, with the current way preselected; 0 or less
        // means it was left.
        const int n = core::maly_wybor(S("SPOSÓB ZAPŁ."_mz), sposoby, k.sposob);
        if (n <= 0) return false;
        k.sposob = n;
        k.sposob_tekst = ALLTRIM(sposoby[static_cast<std::size_t>(n - 1)]);
        // The form edits copies, so an N answer below starts the next round from the last values
        // entered.
        std::int64_t dni = k.dni, kopie = k.egzemplarzy;
        sys::Date termin = k.termin;
        std::string vat_poz = k.vat_pozycji ? "T" : "N";
        core::SavedArea e = core::RAMKA(8, 6, 15, 74, o);
        std::vector<console::Field> f{console::Field::numeric(9, 8, dni, 0, "999999"),
                                      console::Field::day(10, 8, termin),
                                      console::Field::character(11, 8, odbiera, "@!"),
                                      console::Field::character(12, 8, vat_poz, "!"),
                                      console::Field::numeric(13, 8, kopie, 0, "9")};
        f[0].label = S("TERMIN ZAPŁATY  ( w dniach )"_mz);
        f[1].label = S("TERMIN ZAPŁATY  (   data   )"_mz);
        f[2].label = S("ODBIERA FAKTURĘ KOR. VAT    "_mz);
        f[3].label = S("DRUKOWAĆ VAT DO KAŻDEJ POZYCJI (T/N)?"_mz);
        f[4].label = S("ILE EGZEMPLARZY DRUKOWAĆ ?"_mz);
        f[0].sign = f[4].sign = false;
        f[0].valid = [&] { return dni >= 0; };
        // The due date can be entered only when the day count is 0.
        f[1].when = [&] { return dni == 0; };
        f[3].valid = [&] { return vat_poz == "T" || vat_poz == "N"; };
        f[4].valid = [&] { return kopie > 0; };
        const auto w = console::read_form(f);
        core::REST_EK(e);
        if (w.last_key == key::Esc || w.last_key == key::F10) return false;
        k.dni = static_cast<int>(dni);
        // A date entered earlier is dropped once a day count is given.
        k.termin = dni == 0 ? termin : sys::Date{};
        k.egzemplarzy = static_cast<int>(kopie);
        k.odbiera = ALLTRIM(odbiera);
        k.vat_pozycji = vat_poz == "T";
        // Only T or N answer (Esc and F10 leave); any other key, Enter too,
        // leaves the question standing.
        int t = 0;
        for (;;) {
            t = core::KOMUNIK({S(" CZY DANE SĄ PRAWIDŁOWE (T/N)? "_mz)}, "W+/B");
            if (t == 'T' || t == 't' || t == 'N' || t == 'n' || t == key::Esc || t == key::F10) break;
        }
        // N goes round again from the payment choice.
        if (t == 'T' || t == 't') return true;
        if (t == key::Esc || t == key::F10) return false;
    }
}

// Marks "*" the rows of kind K, the number and the year: they drop out.
void uniewaznij(xbase::Table& t, const std::string& numer, int rok) {
    const int fn = t.field_index("NUMER");
    const int fv = t.field_index("CZY_V");
    const int fd = t.field_index("DATA");
    // NUMER is stored padded to 10 and DATA begins with the year. For "FK/12" the matching rows
    // become "*FK/12" plus blanks, so they no longer match the number.
    const std::string n = pad_right(numer, 10);
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (t.deleted() || t.text(fv) != "K" || t.text(fn) != n || t.text(fd).substr(0, 4) != std::to_string(rok))
            continue;
        t.set_text(fn, "*" + n.substr(0, 9));
    }
}

void zapisz_wiersz(xbase::Table& sp, const Korekta& k, const WierszKorekty& w) {
    const LiniaPrzegladu& l = *w.linia;
    // A failed append throws; the unit in zapisz gives back what it wrote.
    if (sp.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("SPRZEDAZ: append failed");
    ustaw_pole(sp, "NAZWA", l.nazwa);
    ustaw_pole(sp, "RODZAJT", l.rodzajt);
    ustaw_pole(sp, "SWW", l.sww);
    ustaw_pole(sp, "PKWIU", l.pkwiu);
    ustaw_pole(sp, "CENA", w.cena);
    ustaw_pole(sp, "ILOSC", w.ilosc);
    ustaw_pole(sp, "VAT", w.vat);
    // Every row repeats the buyer, number and date of the header and is marked K as both document
    // and kind.
    ustaw_pole(sp, "ODBIORCA", static_cast<std::int64_t>(k.dok.odbiorca));
    ustaw_pole(sp, "JEDNOSTKA", l.jednostka);
    ustaw_pole(sp, "NUMER", k.numer);
    ustaw_pole(sp, "DATA", k.data.text());
    ustaw_pole(sp, "KOD", l.kod);
    ustaw_pole(sp, "JAKI_DOWOD", "K");
    ustaw_pole(sp, "CZY_V", "K");
    // A line without a price kind is stored with D.
    ustaw_pole(sp, "JAKA_CENA", l.jaka_cena.empty() ? std::string("D") : l.jaka_cena);
    ustaw_pole(sp, "RABAT", w.rabat);
    ustaw_pole(sp, "KASA", std::string(1, k.kasa));
    punkt("korekta:linia", sp);
}

// Steps 4 and 6 as one unit over the held NUMERY, FAKTURY and SPRZEDAZ: the
// counter, the header (one of the same date and number overwritten) and the
// rows. The header's record is left current.
void zapisz(const Korekta& k, const RozliczenieKorekty& r) {
    const std::vector<std::string> aliasy{"NUMERY", "FAKTURY", "SPRZEDAZ"};
    xbase::Table& nr = *tabela("NUMERY");
    xbase::Table& fa = *tabela("FAKTURY");
    xbase::Table& sp = *tabela("SPRZEDAZ");
    std::uint32_t naglowek = 0;
    zapisz_jako_jednostke(aliasy, sp.path().parent_path(), "KOREKTA", k.numer, [&] {
        nr.go(1);
        // The counter is written first inside the unit, so it rises only together with the header
        // and rows.
        ustaw_pole(nr, "KORYGUJACA", static_cast<std::int64_t>(k.nr));
        punkt("korekta:licznik", nr);
        std::uint32_t jest = 0;
        // A K header with the same date and number is reused and overwritten; otherwise one is
        // appended.
        for (std::uint32_t i = 1, ile = fa.record_count(); i <= ile && !jest; ++i) {
            fa.go(i);
            if (!fa.deleted() && core::pole(fa, "CZY_V") == "K" && core::pole(fa, "DATA") == k.data.text() &&
                ALLTRIM(core::pole(fa, "NUMER")) == k.numer)
                jest = i;
        }
        if (jest) fa.go(jest);
        else if (fa.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("FAKTURY: append failed");
        ustaw_pole(fa, "CZY_V", "K");
        ustaw_pole(fa, "NUMER", k.numer);
        ustaw_pole(fa, "DATA", k.data.text());
        ustaw_pole(fa, "ODBIORCA", static_cast<std::int64_t>(k.dok.odbiorca));
        ustaw_pole(fa, "RAZEM", r.razem);
        ustaw_pole(fa, "POZA_VAT", Decimal(0, 2));
        // Rate slots 0 to 3 map to these field pairs. The zero and exempt rates are stored as
        // gross values only.
        const char* kwoty[] = {"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_12"};
        const char* vaty[] = {"VAT_22", "VAT_7", "VAT_3", "VAT_12"};
        for (int s = 0; s < 4; ++s) {
            ustaw_pole(fa, kwoty[s], r.roznica.netto(s, k.tab));
            ustaw_pole(fa, vaty[s], r.vat(s, k.tab));
        }
        ustaw_pole(fa, "KWOTA_0", r.roznica.brutto[kZero]);
        ustaw_pole(fa, "KWOTA_ZW", r.roznica.brutto[kZwolniona]);
        ustaw_pole(fa, "SPOSOB", static_cast<std::int64_t>(k.sposob));
        // The due date is the date entered, or the correction date plus the day count.
        ustaw_pole(fa, "TERMIN", (k.termin.empty() ? k.data.plus_days(k.dni) : k.termin).text());
        // Eight blanks when the payment is not cash.
        ustaw_pole(fa, "ZAPLATA", k.gotowka() ? k.data.text() : std::string(8, ' '));
        // KASA is written only when the header table has that field.
        if (fa.field_index("KASA") >= 0) ustaw_pole(fa, "KASA", std::string(1, k.kasa));
        punkt("korekta:naglowek", fa);
        // Earlier rows of this number and year are marked before the new ones are appended, so
        // only the new rows keep the plain number.
        uniewaznij(sp, k.numer, k.data.year);
        for (const auto& w : r.przed) zapisz_wiersz(sp, k, w);
        for (const auto& w : r.po) zapisz_wiersz(sp, k, w);
        // The header's record is read inside the unit and selected again after it.
        naglowek = fa.recno();
    });
    fa.go(naglowek);
}

DaneEfaktury hand_over(const Korekta& k, const RozliczenieKorekty& r, const std::vector<sys::Date>& paragony) {
    DaneEfaktury d;
    auto pozycja = [](const WierszKorekty& w) {
        PozycjaEfaktury e;
        e.nazwa = ALLTRIM(w.linia->nazwa);
        e.pkwiu = w.linia->pkwiu;
        e.jm = w.linia->jednostka;
        e.ilosc = w.ilosc;
        e.rodzaj_ceny = 'D';
        e.vat = ALLTRIM(w.vat);
        e.opakowanie = w.linia->rodzajt == "O" || w.linia->rodzajt == "o";
        // The "before" rows carry negative quantities, so their values turn negative here.
        e.wartosc = w.ilosc.sign() < 0 ? -w.wartosc : w.wartosc;
        // With a discount the unit price is the value over the quantity: 4 at 10.00 with a
        // discount of 2.00 gives 38.00 / 4 = 9.50.
        e.cena = w.rabat.is_zero() || w.ilosc.is_zero() ? w.cena : Decimal::divide(w.wartosc, w.ilosc.abs(), 2);
        return e;
    };
    for (const auto& w : r.przed) d.pozycje.push_back(pozycja(w));
    for (const auto& w : r.po) d.pozycje.push_back(pozycja(w));
    PlatnoscEfaktury& p = d.platnosc;
    p.zaplacono = k.gotowka();
    // Cash is due on the correction date; otherwise on the same due date as the header.
    p.data = p.zaplacono ? k.data : (k.termin.empty() ? k.data.plus_days(k.dni) : k.termin);
    p.sposob = k.sposob_tekst;
    // Only the latest receipt date is passed on.
    if (!paragony.empty()) p.paragony.push_back({"", *std::max_element(paragony.begin(), paragony.end())});
    d.korekta = KorektaEfaktury{k.przyczyna, k.dok.data, k.dok.numer, k.dok.nr_ksef};
    return d;
}

}  // namespace

Decimal RozliczenieKorekty::vat_razem(const core::TabVatu& tab) const {
    Decimal v(0, 2);
    for (int s = 0; s < 4; ++s) v += roznica.vat(s, tab);
    return v;
}

// Two passes, so every "before" row precedes every "after" row. Both store pointers into linie,
// which must not be resized while the result is used.
RozliczenieKorekty rozlicz_korekte(std::vector<LiniaPrzegladu>& linie, const core::TabVatu& tab) {
    RozliczenieKorekty r;
    for (LiniaPrzegladu& l : linie) {
        if (!l.zmieniona()) continue;
        WierszKorekty p;
        p.linia = &l;
        // The original quantity negated: a line of 3 at 12.50 with a discount of 2.50 gives a
        // value of 35.00, added to the difference as -35.00.
        p.ilosc = -l.ilosc;
        p.cena = l.cena;
        p.rabat = l.rabat;
        p.vat = l.vat;
        p.wartosc = (l.ilosc * l.cena).rounded(2) - l.rabat;
        p.podatek = podatek(p.wartosc, l.vat);
        r.roznica.dodaj(l.vat, -p.wartosc, tab);
        r.przed.push_back(p);
    }
    for (LiniaPrzegladu& l : linie) {
        if (!l.zmieniona()) continue;
        WierszKorekty p;
        p.linia = &l;
        p.ilosc = l.ilosc_;
        p.cena = l.cena_;
        p.vat = l.vat_;
        Decimal w = (l.ilosc_ * l.cena_).rounded(2);
        // The new discount is clamped and written back into the line: 2 at 1.00 with a discount of
        // 2.50 gets 2.00 and a value of 0.00.
        if (w.is_zero()) l.rabat_ = Decimal(0, 2);
        else if (l.rabat > w) l.rabat_ = w;
        else l.rabat_ = l.rabat;
        w -= l.rabat_;
        p.rabat = l.rabat_;
        p.wartosc = w;
        p.podatek = podatek(w, l.vat_);
        r.roznica.dodaj(l.vat_, w, tab);
        r.po.push_back(p);
    }
    r.razem = r.roznica.razem;
    return r;
}

const DaneEfaktury& ostatnia_korekta() { return ostatnia(); }

void PISZ_KORYGUJACA(const DokumentPrzegladu& d, std::vector<LiniaPrzegladu>& linie,
                     const std::vector<sys::Date>& paragony) {
    const core::RunState& rs = core::rs();
    auto& wa = core::obszary();
    const int przed = wa.selected();
    struct Powrot {
        std::vector<LiniaPrzegladu>& linie;
        int obszar;
        std::vector<int> otwarte;
        // Runs on every exit, exception included: it selects the earlier area and closes tables
        // opened here. noexcept(false) lets errors from these calls leave the destructor.
        ~Powrot() noexcept(false) {
            core::obszary().select(obszar);
            core::obszary().close_each(otwarte);
        }
    } powrot{linie, przed, {}};
    // Step 1: the counter's table and a changed line.
    if (!tabela("NUMERY")) {
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = "NUMERY";
        if (!core::OTWORZ_DBF(rs.SCIEZKA + "NUMERY", true, 5, o)) return;
        // NUMERY is closed at the end only when it was opened here.
        powrot.otwarte.push_back(wa.selected());
    }
    // An empty counter table means the symbol has not been set, so nothing is issued.
    if (tabela("NUMERY")->record_count() == 0) {
        core::KOMUNIK({"Ustal symbol", S("w ZMIANIE NUMERÓW FAKTUR"_mz)});
        return;
    }
    bool zmiana = false;
    for (const auto& l : linie) zmiana = zmiana || l.zmieniona();
    if (!zmiana) {
        core::KOMUNIK({S("ŻADNA POZYCJA NIE ZOSTAŁA SKORYGOWANA"_mz)});
        return;
    }
    Korekta k;
    k.dok = d;
    // A simplified invoice (kind 'P') gives a 'P' correction; other kinds give a blank.
    k.kasa = d.rodzaj == 'P' ? 'P' : ' ';
    k.data = sys::today();
    k.tab = core::U_TAB_VATU(k.data.text());
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    struct Ekran {
        core::SavedArea& e;
        // Restores the screen on every exit from here on.
        ~Ekran() { core::REST_EK(e); }
    } przywroc{ekran};
    if (!dialog(k)) return;
    // Step 4: the counter, the header and the lines held before the number
    // is taken, to the end of saving; nothing moves when one stays held.
    const std::vector<std::string> aliasy{"NUMERY", "FAKTURY", "SPRZEDAZ"};
    struct Zwolnij {
        const std::vector<std::string>& aliasy;
        // Releases the logged locks of all three tables on every exit after this point, failed
        // holds included.
        ~Zwolnij() {
            for (const std::string& a : aliasy)
                if (xbase::Table* t = core::obszary().table(a)) t->unlock_all_logged();
        }
    } zwolnij{aliasy};
    // The tables are held before the counter is read, so two stations cannot take the same number.
    if (!trzymaj_tabele(aliasy, 5)) {
        core::KOMUNIK({S("KOREKTA NIE ZOSTAŁA ZAPISANA"_mz), S("dane są używane na innym stanowisku"_mz)});
        return;
    }
    xbase::Table& nr = *tabela("NUMERY");
    nr.go(1);
    // The next number is the stored one plus 1; zapisz writes it back.
    k.nr = static_cast<long>(core::liczba(nr, "KORYGUJACA").in(0)) + 1;
    const std::string prefiks = core::skrot_z_vestran(rs.SCIEZKA);
    const auto numer = numer_faktury(prefiks, k.nr);
    // Nothing is written when the prefixed number does not fit in 10 characters.
    if (!numer) {
        core::KOMUNIK({"NUMER FAKTURY " + prefiks + "/" + std::to_string(k.nr), S("NIE MIEŚCI SIĘ W 10 ZNAKACH !!!"_mz)});
        return;
    }
    k.numer = *numer;
    // Computed after the number is known. It also sets each changed line's new discount.
    const RozliczenieKorekty r = rozlicz_korekte(linie, k.tab);
    // Step 5: the printout; F10 at its start leaves with nothing written.
    if (!core::DRUKARKA()) return;
    try {
        zapisz(k, r);
    } catch (...) {
        // A write that failed: the unit gave back what it wrote and closed
        // the tables; the error handler reports it.
        core::KDRUK();
        throw;
    }
    // zapisz left FAKTURY on the header; its record is kept for the XML.
    const std::uint32_t naglowek = tabela("FAKTURY")->recno();
    // For a VESTRAN firm, or when printing to Windows, copies follow without a pause for paper.
    const bool vestran = core::mz_upper(rs.FIRMA).find("VESTRAN") != std::string::npos;
    for (int kopia = 1; kopia <= k.egzemplarzy; ++kopia) {
        if (kopia > 1 && core::cel_druku() != core::CelDruku::Windows && !vestran) {
            core::KDRUK();
            const int klawisz =
                core::KOMUNIK({"Ustaw papier do wykonania " + std::to_string(kopia) + " egzemplarza faktury"}, "W+/B");
            // Esc, F10 or a printer that will not open stops further copies; the saved correction
            // stays.
            if (klawisz == key::F10 || klawisz == key::Esc || !core::DRUKARKA()) break;
        }
        drukuj_kopie(k, r, paragony);
    }
    core::KDRUK();
    // Step 7: the e-invoice, then the should-be values back.
    ostatnia() = hand_over(k, r, paragony);
    xbase::Table* fa = tabela("FAKTURY");
    xbase::Table* firma = tabela("FIRMA");
    xbase::Table* odb = tabela("ODBIORCA");
    // The XML is written only when the firm, buyer and invoice tables are all open. The buyer's
    // record is put back afterwards.
    if (fa && firma && odb) {
        const std::uint32_t o = odb->recno();
        fa->go(naglowek);
        EFAKTURY_TWORZ_XML(wejscie_z_tabel(*firma, *odb, *fa, ostatnia()), 1, fa);
        if (o >= 1 && o <= odb->record_count()) odb->go(o);
    }
    // Done last, because the printout and the e-invoice data read the lines through the correction
    // rows. Exits that return earlier skip this.
    for (auto& l : linie) l.przywroc();
}

}  // namespace torva::invoicing
