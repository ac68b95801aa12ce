/*
 * Browses stored invoices and bills, either of one buyer or of a period, and acts on them through
 * a document list and a line view. The line view takes should-be price, quantity and rate per
 * line, and leads to correction printing, duplicates and a delivery file for the buyer. PRZEGLAD
 * opens the tables under their aliases and closes them on leaving; the helpers reach them through
 * tabela(alias) and move their record pointers, so the current record of FAKTURY, ODBIORCA or
 * ZAPLATY after a call is where the last helper left it. Control runs PRZEGLAD, then
 * przeglad_okresu or przeglad_odbiorcow, then POKAZ_FAKTURY, SZCZEG and the line actions. A
 * DokumentPrzegladu is read from one FAKTURY record; its lines are gathered from SPRZEDAZ by kind,
 * number, year and buyer.
 */
#include "invoicing/invoice_review.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/amount_words.h"
#include "core/carrier.h"
#include "core/choosers.h"
#include "core/delivery_line.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_amounts.h"
#include "core/vat_table.h"
#include "invoicing/buyer_dialogs.h"
#include "invoicing/correcting_invoice.h"
#include "invoicing/document_print.h"
#include "invoicing/einvoice_history.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/jpk_markings.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;
namespace key = console::key;
namespace fs = std::filesystem;

namespace {

// Null when no table is open under that alias.
xbase::Table* tabela(std::string_view alias) { return core::obszary().table(alias); }

const core::SklepTab* biezacy_sklep() {
    const core::RunState& r = core::rs();
    // The shop is matched by comparing its number text with NRMAG written as decimal text; no
    // match gives null.
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) return &s;
    return nullptr;
}

bool skomputeryzowany() {
    const core::SklepTab* s = biezacy_sklep();
    return s && s->skomputeryzowany;
}

DokumentPrzegladu dokument(const xbase::Table& t) {
    DokumentPrzegladu d;
    d.rekord = t.recno();
    const std::string v = core::pole(t, "CZY_V");
    // The first character of CZY_V gives the document kind; an empty field gives a space.
    d.rodzaj = v.empty() ? ' ' : v[0];
    d.numer = ALLTRIM(core::pole(t, "NUMER"));
    d.data = sys::Date::parse(core::pole(t, "DATA")).value_or(sys::Date{});
    d.odbiorca = static_cast<long>(core::liczba(t, "ODBIORCA").in(0));
    d.razem = core::liczba(t, "RAZEM");
    // Fields that may be absent from older tables are read only when present.
    if (t.field_index("NR_KSEF") >= 0) d.nr_ksef = ALLTRIM(core::pole(t, "NR_KSEF"));
    d.sposob = static_cast<int>(core::liczba(t, "SPOSOB").in(0));
    d.termin = sys::Date::parse(core::pole(t, "TERMIN")).value_or(sys::Date{});
    if (t.field_index("LACZNIE") >= 0) d.laczne = core::pole(t, "LACZNIE") == "*";
    return d;
}

// The buyer's record made current (the table at its end when none).
bool ustaw_odbiorce(long kod) {
    xbase::Table* o = tabela("ODBIORCA");
    if (!o) return false;
    // Linear scan by record number, skipping deleted records; the first buyer with this KOD wins.
    for (std::uint32_t i = 1, ile = o->record_count(); i <= ile; ++i) {
        o->go(i);
        if (!o->deleted() && core::liczba(*o, "KOD").in(0) == kod) return true;
    }
    // Without a match the table is moved past its last record, so no other buyer stays current.
    o->go_bottom();
    if (!o->eof()) o->skip();
    return false;
}

// The PARAG entries of the document's receipts in NUMERY_P.
std::vector<std::string> paragony_dokumentu(const DokumentPrzegladu& d) {
    std::vector<std::string> out;
    xbase::Table* t = tabela("NUMERY_P");
    if (!t) return out;
    // Numbers are compared padded to 10 characters, so trailing spaces do not matter.
    const std::string n = pad_right(d.numer, 10);
    const std::string rok = std::to_string(d.data.year);
    for (std::uint32_t i = 1, ile = t->record_count(); i <= ile; ++i) {
        t->go(i);
        // Only entries of the same kind and of the document's year belong to it.
        if (t->deleted() || core::pole(*t, "CZY_V") != std::string(1, d.rodzaj) || core::pole(*t, "ROK") != rok)
            continue;
        if (pad_right(core::pole(*t, "NUMER"), 10) != n) continue;
        out.push_back(core::pole(*t, "PARAG"));
    }
    return out;
}

void komunikat(std::initializer_list<std::string_view> linie) {
    std::vector<std::string> l;
    for (auto s : linie) l.emplace_back(s);
    core::KOMUNIK(l);
}

// --- the duplicate ------------------------------------------------------------

// DUPLIKAT / DUPLIKAT_R: `kopie` copies from the merged lines.
void duplikat(const DokumentPrzegladu& d, const std::vector<LiniaPrzegladu>& linie, bool rabat, int kopie,
              bool vat_pozycji, const std::vector<std::string>& informacje) {
    xbase::Table* z = tabela("ZAPLATY");
    std::string sposob;
    // SPOSOB is taken as a record number in ZAPLATY; 0 or a number past the end leaves the payment
    // text empty.
    if (z && d.sposob >= 1 && static_cast<std::uint32_t>(d.sposob) <= z->record_count()) {
        z->go(static_cast<std::uint32_t>(d.sposob));
        sposob = ALLTRIM(core::pole(*z, "SPOSOB"));
    }
    // Payment days are the term minus the invoice date; a document without a term gets 0 days.
    const int dni = d.termin.empty() ? 0 : static_cast<int>(d.termin.day_number() - d.data.day_number());
    const core::TabVatu tab = core::U_TAB_VATU(d.data.text());
    const std::vector<std::string> paragony = paragony_dokumentu(d);
    // The buyer's record is made current before printing begins.
    ustaw_odbiorce(d.odbiorca);
    // No printer selected: nothing is printed.
    if (!core::DRUKARKA()) return;
    // When the firm name in the run state holds a certain word, later copies print without the
    // paper prompt.
    const bool vestran = core::mz_upper(core::rs().FIRMA).find("VESTRAN") != std::string::npos;
    for (int kopia = 1; kopia <= kopie; ++kopia) {
        // Before each copy after the first, unless printing goes to Windows, the job is ended and
        // paper is asked for; Esc, F10 or no printer ends the duplicate.
        if (kopia > 1 && core::cel_druku() != core::CelDruku::Windows && !vestran) {
            core::KDRUK();
            const int k = core::KOMUNIK({"Ustaw papier do wykonania " + std::to_string(kopia) + " egzemplarza faktury"}, "W+/B");
            if (k == key::F10 || k == key::Esc || !core::DRUKARKA()) return;
        }
        DrukFaktury p(d.numer);
        std::size_t ile = 0;
        for (const auto& l : linie) ile += l.ilosc.is_zero() ? 0 : 1;
        // Fewer than 15 non-zero lines pick page format 3 when ATRAMENT.QL exists, else 2; 15 or
        // more pick 0.
        p.poczatek(ile < 15 ? (sys::file_exists(core::rs().SCIEZKA + "ATRAMENT.QL") ? 3 : 2) : 0);
        core::druk_kod(core::EMUL("WASKO"));
        p.sprzedawca(d.data, SP_CIAGLA(d.data, daty_paragonow(paragony)));
        p.pusta();
        core::druk_kod(core::EMUL("GRUBO"));
        p.linia(std::string(19, ' ') + (d.rodzaj == 'V' ? "FAKTURA VAT " : "RACHUNEK UPROSZCZONY ") + "NR " + d.numer);
        core::druk_kod(core::EMUL("NORMALNIE"));
        core::druk_kod(core::EMUL("WASKO"));
        // With more than one copy every copy carries the DUPLIKAT line.
        if (kopie > 1) p.linia(std::string(19, ' ') + "DUPLIKAT");
        p.linia(std::string(19, ' ') + "Wystawiono dnia " + data_kropki(sys::today()));
        p.pusta();
        p.nabywca(sposob, dni, sys::Date{});
        p.pusta();
        p.kolumny(d.data, rabat, vat_pozycji);
        Sloty s;
        for (const auto& l : linie) {
            // Zero-quantity lines and lines of kind "O" are neither printed nor summed.
            if (l.ilosc.is_zero() || l.rodzajt == "O" || l.rodzajt == "o") continue;
            p.pozycja(d.data, l.pkwiu, l.sww, l.nazwa, l.jednostka, l.ilosc, l.cena, l.rabat, l.vat, rabat, vat_pozycji);
            // A line enters its slot at its rounded gross value less its discount.
            s.dodaj(l.vat, (l.ilosc * l.cena).rounded(2) - l.rabat, tab);
        }
        p.gdy_pelna(50);
        p.linia(std::string(DrukFaktury::kSzer, '-'));
        p.ramka(s, tab);
        p.pusta();
        p.linia(S("DO ZAPŁATY : "_mz) + ALLTRIM(d.razem.str(12, 2)) + S(" zł"_mz));
        if (d.sposob == 1 && dni == 0) p.linia(S("ZAPŁACONO GOTÓWKĄ"_mz));
        p.linia(std::string(DrukFaktury::kSzer, '-'));
        p.linia(core::SLOWNIE(d.razem.abs().in(2)));
        p.linia(std::string(DrukFaktury::kSzer, '-'));
        std::string wiersz = S("Sporządzono na podstawie paragonu fiskalnego "_mz);
        int w_linii = 0;
        // Receipts are listed three per printed line; e.g. five receipts give one line of three
        // ending in a comma, then a line indented 45 spaces holding two.
        for (const std::string& par : paragony) {
            const auto data = sys::Date::parse(core::CZESC(par, 2));
            const std::string t = "Nr " + ALLTRIM(core::CZESC(par, 1)) + " z dnia " + (data ? data_kropki(*data) : std::string());
            if (w_linii == 3) {
                p.linia(wiersz + ",");
                wiersz = std::string(45, ' ');
                w_linii = 0;
            } else if (w_linii > 0) {
                wiersz += ", ";
            }
            wiersz += t;
            ++w_linii;
        }
        if (!paragony.empty()) p.linia(wiersz);
        p.gdy_pelna(55);
        for (const std::string& i : informacje)
            if (!i.empty()) p.linia(i);
        p.podpisy("Osoba uprawniona do odbioru faktury VAT", S("Osoba uprawniona do sporządzania faktur VAT"_mz), "");
        core::druk_eject();
    }
    core::KDRUK();
}

// The extra information lines of the seller (DOD_INF.QL switches them on):
// the box of the invoice, ENTER prints them, F2 not; nullopt after Esc.
std::optional<std::vector<std::string>> informacje_duplikatu() {
    std::vector<std::string> info;
    // Without DOD_INF.QL the lines are empty and no box is shown.
    if (!sys::file_exists("DOD_INF.QL")) return info;
    xbase::Table* firma = tabela("FIRMA");
    for (const char* p : {"INFO_1", "INFO_2", "INFO_3", "INFO_4", "INFO_5"})
        if (firma && firma->record_count() && firma->field_index(p) >= 0) info.push_back(ALLTRIM(core::pole(*firma, p)));
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(8, 1, 15, 78, o);
    pisz(8, 20, "  DODATKOWE INFORMACJE NA WYDRUKU  ", "GR+/B");
    for (std::size_t i = 0; i < info.size(); ++i) pisz(9 + static_cast<int>(i), 3, pad_right(info[i], 74).substr(0, 74));
    std::optional<std::vector<std::string>> wynik;
    for (;;) {
        // Enter keeps the lines, F2 gives an empty list, Esc gives nullopt; other keys are
        // ignored.
        const int k = console::console().wait_key(-1);
        if (k == key::Enter) wynik = info;
        else if (k == key::F2) wynik = std::vector<std::string>{};
        else if (k != key::Esc) continue;
        break;
    }
    core::REST_EK(e);
    return wynik;
}

// F5 of the line view.
void drukuj_duplikat(const DokumentPrzegladu& d, const std::vector<LiniaPrzegladu>& linie) {
    // Simplified invoices and computerised shops get only a message, no printout.
    if (d.rodzaj == 'P') {
        komunikat({S("Duplikat faktury uproszczonej"_mz), S("trzeba wydrukować na kasie fiskalnej."_mz)});
        return;
    }
    if (skomputeryzowany()) {
        komunikat({"DUPLIKATY FAKTUR", S("NALEŻY DRUKOWAĆ NA SKLEPIE"_mz)});
        return;
    }
    const int k = core::KOMUNIK({S("DRUKOWAĆ KWOTĘ VAT PRZY KAŻDEJ POZYCJI  "_mz), "[T/N]"}, "W+/B");
    if (k == key::Esc || k == key::F10) return;
    // Any key other than N or n, Esc or F10 means VAT is printed at each line.
    const bool vat_pozycji = !(k == 'N' || k == 'n');
    const auto info = informacje_duplikatu();
    if (!info) return;
    // Documents marked in LACZNIE are printed from lines merged by name and price.
    const std::vector<LiniaPrzegladu> scal = d.laczne ? scalone(linie) : linie;
    bool rabat = false;
    // The discount column is printed when any merged line has a discount.
    for (const auto& l : scal) rabat = rabat || !l.rabat.is_zero();
    // Always two copies, so both carry the DUPLIKAT line.
    duplikat(d, scal, rabat, 2, vat_pozycji, *info);
}

// --- the buyer's delivery file -------------------------------------------------

void F_NA_DYSKIETKE(const DokumentPrzegladu& d, const std::vector<LiniaPrzegladu>& linie) {
    // Five spaces give the field its width; "@!" turns letters to capitals.
    std::string skrot(5, ' ');
    {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea e = core::RAMKA(10, 20, 12, 60, o);
        std::vector<console::Field> f{console::Field::character(11, 22, skrot, "@!")};
        f[0].label = S("Podaj skrót sklepu odbiorcy: "_mz);
        f[0].valid = [&] { return !ALLTRIM(skrot).empty(); };
        const auto w = console::read_form(f);
        core::REST_EK(e);
        // An empty abbreviation leaves as Esc does, though the field's valid check already refuses
        // it.
        if (w.last_key == key::Esc || w.last_key == key::F10 || ALLTRIM(skrot).empty()) return;
    }
    const core::RunState& r = core::rs();
    // The file's code page comes from POLSKA_TYP when that is a valid page, else 2.
    const int strona = text::valid_code_page(r.POLSKA_TYP) ? r.POLSKA_TYP : 2;
    xbase::Table* firma = tabela("FIRMA");
    const std::string nip = firma && firma->record_count() ? ALLTRIM(core::pole(*firma, "NUMER")) : std::string();
    std::string tekst;
    for (const LiniaPrzegladu& l : linie) {
        core::WierszDowodu w;
        w.nadawca = nip;
        w.data = l.data.text();
        const std::string kod = ALLTRIM(l.kod);
        // Codes of 6 characters or fewer are left out of the file.
        w.kod = kod.size() > 6 ? kod : std::string();
        w.symbol = ALLTRIM(l.pkwiu);
        // Names are stored in Mazovia and converted to the chosen code page.
        w.nazwa = text::convert_letters(ALLTRIM(l.nazwa), text::CodePage::Mazovia, static_cast<text::CodePage>(strona));
        w.rodzaj = l.rodzajt == "O" || l.rodzajt == "o" ? "O" : "T";
        // The price in the file is net, with the line's discount spread over its quantity.
        w.cena_z = cena_netto_dla_odbiorcy(l.cena, l.rabat, l.ilosc, l.vat).text();
        w.jednostka = ALLTRIM(l.jednostka);
        w.ilosc = l.ilosc.rounded(3).text();
        w.vat = ALLTRIM(l.vat);
        w.numer = d.numer;
        w.kierunek = "+";
        w.rodzaj_dowodu = "V";
        w.odbiorca = ALLTRIM(skrot);
        w.strona_kodowa = std::to_string(strona);
        tekst += core::wiersz_dowodu(w);
    }
    // The file is written under the work station's name; a failed write only shows a message.
    const fs::path plik = sys::resolve_path(r.STACJA + ".TXT");
    try {
        sys::write_whole(plik, tekst);
    } catch (const std::exception&) {
        komunikat({S("Brak możliwości kopiowania"_mz)});
        return;
    }
    const std::string dysk = core::WSKAZ_NOSNIK();
    // It is copied only when a medium is named and the user confirms the prompt; the file is
    // removed in every case after this.
    if (!dysk.empty() &&
        core::czekaj_na_nosnik(dysk[0], {S("Włóż dyskietkę do stacji "_mz) + dysk, S("i naciśnij ENTER"_mz)}))
        core::dowody_na_nosnik(plik, dysk[0]);
    std::error_code ec;
    sys::remove_file(plik, ec);
}

// --- the line view -------------------------------------------------------------

// The scratch table of the lines, named after the work station in the
// shop's directory: SPRZEDAZ's fields and the should-be values.
class Robocza {
public:
    // Without SPRZEDAZ the path stays empty, so nothing is written or removed.
    Robocza() {
        xbase::Table* sp = tabela("SPRZEDAZ");
        if (!sp) return;
        plik_ = fs::path(core::rs().SCIEZKA + core::rs().STACJA + ".DBF");
        pola_ = sp->structure();
        // Four extra fields, named with a trailing underscore, hold the should-be quantity, price,
        // rate and discount.
        pola_.push_back({"ILOSC_", 'N', 12, 3});
        pola_.push_back({"CENA_", 'N', 10, 2});
        pola_.push_back({"VAT_", 'C', 2, 0});
        pola_.push_back({"RABAT_", 'N', 10, 2});
    }
    // The scratch file is removed when the line view ends.
    ~Robocza() {
        std::error_code ec;
        if (!plik_.empty()) sys::remove_file(plik_, ec);
    }
    void zapisz(const std::vector<LiniaPrzegladu>& linie) {
        if (plik_.empty()) return;
        // Each save creates the file anew with every line.
        auto t = xbase::Table::create(plik_, pola_).table;
        if (!t) return;
        for (const auto& l : linie) {
            // Writing stops at the first append that is not Ok.
            if (t->append_blank() != xbase::LockStatus::Ok) break;
            core::ustaw_pole(*t, "NAZWA", l.nazwa);
            core::ustaw_pole(*t, "RODZAJT", l.rodzajt);
            core::ustaw_pole(*t, "JEDNOSTKA", l.jednostka);
            core::ustaw_pole(*t, "KOD", l.kod);
            core::ustaw_pole(*t, "SWW", l.sww);
            core::ustaw_pole(*t, "PKWIU", l.pkwiu);
            core::ustaw_pole(*t, "DATA", l.data.text());
            core::ustaw_pole(*t, "ILOSC", l.ilosc);
            core::ustaw_pole(*t, "CENA", l.cena);
            core::ustaw_pole(*t, "VAT", l.vat);
            core::ustaw_pole(*t, "RABAT", l.rabat);
            core::ustaw_pole(*t, "ILOSC_", l.ilosc_);
            core::ustaw_pole(*t, "CENA_", l.cena_);
            core::ustaw_pole(*t, "VAT_", l.vat_);
            core::ustaw_pole(*t, "RABAT_", l.rabat_);
        }
        t->close();
    }

private:
    fs::path plik_;
    std::vector<xbase::FieldSpec> pola_;
};

bool stawka_wazna(const std::string& vat, const core::TabVatu& tab) {
    const std::string v = core::mz_upper(ALLTRIM(vat));
    // "0" and "ZW" are always accepted; any other rate must equal a non-empty rate of the table,
    // compared in capitals.
    if (v == "0" || v == "ZW") return true;
    for (const auto& s : tab.stawki)
        if (!ALLTRIM(s).empty() && ALLTRIM(s) == v) return true;
    return false;
}

// "WINNO BYĆ": the line's gross price, quantity and rate as they should be.
void winno_byc(LiniaPrzegladu& l, const core::TabVatu& tab) {
    // The form edits whole numbers scaled by 100 for the price and by 1000 for the quantity.
    std::int64_t cena = l.cena_.in(2), ilosc = l.ilosc_.in(3);
    std::string vat = pad_right(l.vat_, 2);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea e = core::RAMKA(12, 20, 17, 60, o);
    pisz(12, 34, S(" WINNO BYĆ "_mz), "GR+/B");
    std::vector<console::Field> f{console::Field::numeric(13, 22, cena, 2, "999999.99"),
                                  console::Field::numeric(14, 22, ilosc, 3, "99999.999"),
                                  console::Field::character(15, 22, vat, "@!")};
    f[0].label = "CENA BRUTTO";
    f[1].label = S("ILOŚĆ      "_mz);
    f[2].label = "VAT        ";
    // Neither number may be entered as negative.
    f[0].sign = f[1].sign = false;
    f[2].valid = [&] { return stawka_wazna(vat, tab); };
    const auto w = console::read_form(f);
    core::REST_EK(e);
    // Esc or F10 leaves the line as it was.
    if (w.last_key == key::Esc || w.last_key == key::F10) return;
    l.cena_ = Decimal(cena, 2);
    l.ilosc_ = Decimal(ilosc, 3);
    l.vat_ = ALLTRIM(vat);
}

std::string wiersz_linii(const LiniaPrzegladu& l) {
    // A trailing "*" marks a line whose should-be values were changed.
    return " " + pad_right(l.nazwa, 30).substr(0, 30) + " " + l.cena_.str(10, 2) + " " + l.ilosc_.str(10, 3) + " " +
           pad_left(l.vat_, 2) + " " + l.rabat_.str(9, 2) + (l.zmieniona() ? " *" : "  ");
}

// SZCZEG: the lines of the current document.
void SZCZEG(const DokumentPrzegladu& d) {
    std::vector<LiniaPrzegladu> linie = linie_dokumentu(d);
    if (linie.empty()) {
        komunikat({S("Brak szczegółów"_mz)});
        return;
    }
    // The scratch table lives as long as the view and is rewritten after every change.
    Robocza robocza;
    robocza.zapisz(linie);
    const core::TabVatu tab = core::U_TAB_VATU(d.data.text());
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(3, 2, 20, 77, o);
    pisz(4, 3, S(" NAZWA TOWARU                         CENA      ILOŚĆ VAT     RABAT"_mz), "GR+/B");
    int wybor = 1;
    bool zmiana = false;
    for (;;) {
        // Corrections are view-only: only Esc and F10 act.
        const bool korekta = d.rodzaj == 'K';
        // F2 is offered only after some line has changed.
        core::PODPO(korekta ? S("F10 - Koniec przeglądu i powrót"_mz)
                    : zmiana ? S("F2:Wydruk f-ry koryg. :F3:Dyskietka dla odbiorcy :F5:Wydruk duplikatu :F10:Koniec"_mz)
                             : S("Enter:Korekta pozycji :F3:Dyskietka dla odbiorcy :F5:Wydruk duplikatu :F10:Koniec"_mz));
        std::vector<std::string> wiersze;
        for (const auto& l : linie) wiersze.push_back(pad_right(wiersz_linii(l), 74));
        int klawisz = key::Esc;
        console::ListChooserOptions lo;
        // The cursor goes back to the last chosen line on each pass.
        lo.start = std::clamp(wybor, 1, static_cast<int>(wiersze.size()));
        lo.colours = "W+/B,N/W";
        // MMM: the keys of the line view.
        lo.handler_fn = [&](int mode, int, int) {
            if (mode != console::chooser::Exception) return int(console::chooser::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) {
                klawisz = k;
                return int(console::chooser::Leave);
            }
            if (korekta) return int(console::chooser::GoOn);
            if (k == key::Enter || k == key::F2 || k == key::F3 || k == key::F5) {
                klawisz = k;
                return int(console::chooser::Select);
            }
            return int(console::chooser::GoOn);
        };
        const int w = console::list_chooser({5, 3, 19, 76}, wiersze, lo);
        if (w > 0) wybor = w;
        if (klawisz == key::Esc || klawisz == key::F10) break;
        // wybor is 1-based, so this picks the chosen line.
        LiniaPrzegladu& l = linie[static_cast<std::size_t>(wybor - 1)];
        if (klawisz == key::Enter) {
            winno_byc(l, tab);
            // Once set, the change flag stays set until a correction is printed.
            zmiana = zmiana || l.zmieniona();
            robocza.zapisz(linie);
        } else if (klawisz == key::F2) {
            const std::vector<std::string> p = paragony_dokumentu(d);
            ustaw_odbiorce(d.odbiorca);
            if (xbase::Table* fa = tabela("FAKTURY")) fa->go(d.rekord);
            // FAKTURY and the buyer are positioned before the correction is printed.
            PISZ_KORYGUJACA(d, linie, daty_paragonow(p));
            zmiana = false;
            // The flag is recomputed from the lines after printing, which keeps F2 offered while
            // any line still differs.
            for (const auto& x : linie) zmiana = zmiana || x.zmieniona();
            robocza.zapisz(linie);
        } else if (klawisz == key::F3) {
            F_NA_DYSKIETKE(d, linie);
        } else if (klawisz == key::F5) {
            drukuj_duplikat(d, linie);
        }
    }
    core::REST_EK(ekran);
}

// --- the document list ---------------------------------------------------------

std::string LAD_FAKT(const DokumentPrzegladu& d) {
    // Kinds other than V, K or P show as a simplified bill.
    const char* rodzaj = d.rodzaj == 'V' ? "F-RA V " : d.rodzaj == 'K' ? "F-RA K." : d.rodzaj == 'P' ? "F-RA UP" : "R-K UPR";
    return std::string(" ") + rodzaj + "  " + pad_right(d.numer, 10) + "  " + data_kropki(d.data) + "  " + d.razem.str(12, 2);
}

// F4: the confirmation date of a correction, under its record lock.
void data_potwierdzenia(const DokumentPrzegladu& d) {
    xbase::Table* fa = tabela("FAKTURY");
    fa->go(d.rekord);
    sys::Date data = sys::Date::parse(core::pole(*fa, "DATA_POT")).value_or(sys::Date{});
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea e = core::RAMKA(10, 20, 12, 64, o);
    core::PODPO(S("Wpisz poprawną datę potwierdzenia korekty, F10 - Rezygnacja"_mz));
    std::vector<console::Field> f{console::Field::day(11, 22, data)};
    f[0].label = "Data potwierdzenia korekty:";
    const auto w = console::read_form(f);
    core::REST_EK(e);
    if (w.last_key == key::Esc || w.last_key == key::F10) return;
    auto& wa = core::obszary();
    // The selected area is saved and FAKTURY selected so CHRON_REK locks that record; the earlier
    // area is selected again afterwards.
    const int przed = wa.selected();
    wa.select("FAKTURY");
    fa->go(d.rekord);
    // The date is written only when the lock is obtained.
    if (core::CHRON_REK(5)) {
        core::ustaw_pole(*fa, "DATA_POT", data.text());
        core::ODBLOK();
    }
    wa.select(przed);
}

struct Zakres {
    bool wg_odbiorcy = false;
    long odbiorca = 0;
    sys::Date od, do_;
};

// POKAZ_FAKTURY: the documents of the buyer or of the period.
void POKAZ_FAKTURY(const Zakres& z) {
    xbase::Table* fa = tabela("FAKTURY");
    // Without the DATA_POT field the list is refused.
    if (fa->field_index("DATA_POT") < 0) {
        komunikat({"KONIECZNE INDEKSOWANIE !"});
        return;
    }
    std::vector<DokumentPrzegladu> dok;
    // The documents, again after the line view (a correction may be new).
    auto wczytaj = [&] {
        dok.clear();
        for (std::uint32_t i = 1, ile = fa->record_count(); i <= ile; ++i) {
            fa->go(i);
            if (fa->deleted()) continue;
            DokumentPrzegladu d = dokument(*fa);
            if (z.wg_odbiorcy) {
                if (d.odbiorca != z.odbiorca) continue;
            } else if (d.rodzaj == 'U' || d.data < z.od || d.data > z.do_) {
                continue;
            }
            dok.push_back(std::move(d));
        }
        // Period documents are sorted by date, kind, then USTAW_ of the number; buyer documents
        // keep record order.
        if (!z.wg_odbiorcy)
            std::stable_sort(dok.begin(), dok.end(), [](const DokumentPrzegladu& a, const DokumentPrzegladu& b) {
                if (a.data != b.data) return a.data < b.data;
                if (a.rodzaj != b.rodzaj) return a.rodzaj < b.rodzaj;
                return core::USTAW_(a.numer, std::string(1, a.rodzaj)) < core::USTAW_(b.numer, std::string(1, b.rodzaj));
            });
    };
    wczytaj();
    if (dok.empty()) {
        komunikat({"Brak danych"});
        return;
    }
    // The buyers' names for the period's cursor.
    std::map<long, std::string> nazwy;
    if (!z.wg_odbiorcy)
        if (xbase::Table* o = tabela("ODBIORCA"))
            for (std::uint32_t i = 1, ile = o->record_count(); i <= ile; ++i) {
                o->go(i);
                // Buyers' names are mapped by KOD; a later record with the same KOD overwrites an
                // earlier one.
                if (!o->deleted()) nazwy[static_cast<long>(core::liczba(*o, "KOD").in(0))] = ALLTRIM(core::pole(*o, "NAZWA"));
            }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    int wybor = 1;
    for (;;) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        // The list's frame holds, under the list, the cursor document's
        // buyer and its marks (or a correction's confirmation date).
        core::RAMKA(5, 14, 18, 65, o);
        if (!z.wg_odbiorcy) pisz(4, 14, " OKRES OD " + data_kropki(z.od) + " DO " + data_kropki(z.do_) + " ", "GR+/B");
        pisz(6, 15, pad_right(" DOK      NUMER         DATA         KWOTA", 50), "GR+/B");
        std::vector<std::string> wiersze;
        for (const auto& d : dok) wiersze.push_back(pad_right(LAD_FAKT(d), 50));
        int klawisz = key::Esc;
        console::ListChooserOptions lo;
        lo.start = std::clamp(wybor, 1, static_cast<int>(wiersze.size()));
        lo.colours = "W+/B,N/W";
        // F_RY: the keys of the list; the cursor's document described.
        lo.handler_fn = [&](int mode, int item, int) {
            // The item is 1-based.
            const DokumentPrzegladu& d = dok[static_cast<std::size_t>(item - 1)];
            const bool k = d.rodzaj == 'K';
            if (mode == console::chooser::Idle) {
                core::PODPO(k ? S("ENTER:Szczegóły faktury:F4:Data potwierdzenia korekty:F8:Oznacz. JPK :F10:Rezygnacja"_mz)
                              : S("ENTER:Szczegóły faktury :F8:Dodatkowe oznaczenia dla JPK :F10:Rezygnacja i powrót"_mz));
                if (!z.wg_odbiorcy) {
                    auto n = nazwy.find(d.odbiorca);
                    pisz(15, 15, pad_right(n == nazwy.end() ? std::string() : n->second, 50).substr(0, 50), "W+/B");
                }
                std::string opis;
                // Each idle call moves FAKTURY to the cursor's document.
                fa->go(d.rekord);
                if (k) {
                    const auto p = sys::Date::parse(core::pole(*fa, "DATA_POT"));
                    opis = "Data potwierdzenia korekty: " + (p ? data_kropki(*p) : std::string());
                } else if (fa->field_index("DOD_JPK") >= 0) {
                    opis = "Oznaczenia JPK: " + DANE_DLA_JPK_SPRZEDAZ(core::pole(*fa, "DOD_JPK"), 25, d.data.text());
                }
                pisz(16, 15, pad_right(opis, 50).substr(0, 50), "W+/B");
                return int(console::chooser::GoOn);
            }
            if (mode != console::chooser::Exception) return int(console::chooser::GoOn);
            const int kl = console::console().last_key();
            if (kl == key::Esc || kl == key::F10) {
                klawisz = kl;
                return int(console::chooser::Leave);
            }
            // F4 is taken only on a correction.
            if (kl == key::Enter || kl == key::F8 || (kl == key::F4 && k)) {
                klawisz = kl;
                return int(console::chooser::Select);
            }
            return int(console::chooser::GoOn);
        };
        const int w = console::list_chooser({7, 15, 13, 64}, wiersze, lo);
        if (w > 0) wybor = w;
        if (klawisz == key::Esc || klawisz == key::F10) break;
        // Copied, since reloading after the line view rebuilds the list.
        const DokumentPrzegladu d = dok[static_cast<std::size_t>(wybor - 1)];
        if (klawisz == key::Enter) {
            SZCZEG(d);
            // Reloaded because the line view may add a correction; the cursor index is clamped on
            // the next pass.
            wczytaj();
        } else if (klawisz == key::F4) {
            data_potwierdzenia(d);
        } else if (klawisz == key::F8) {
            fa->go(d.rekord);
            OZNACZ_FAKTURE_JPK("FAKTURY");
        }
    }
    core::REST_EK(ekran);
}

// The period: asked again while the start is empty or after the end.
bool okres(sys::Date& od, sys::Date& do_) {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea e = core::RAMKA(9, 20, 13, 60, o);
    pisz(9, 22, " FAKTURY / RACHUNKI W OKRESIE CZASU ", "GR+/B");
    for (;;) {
        std::vector<console::Field> f{console::Field::day(10, 24, od), console::Field::day(11, 24, do_)};
        f[0].label = " OKRES OD ";
        f[1].label = "       DO ";
        const auto w = console::read_form(f);
        if (w.last_key == key::Esc) {
            core::REST_EK(e);
            return false;
        }
        // An empty end is set to the start; the form repeats until the start is filled and not
        // after the end, and only Esc leaves without a period.
        if (do_.empty()) do_ = od;
        if (!od.empty() && !(od > do_)) break;
    }
    core::REST_EK(e);
    return true;
}

void przeglad_okresu() {
    // The period starts today with an empty end.
    sys::Date od = sys::today(), do_;
    if (!okres(od, do_)) return;
    const int n = core::maly_wybor(S("CO WYKONAĆ ?"_mz), {S("PRZEGLĄD FAKTUR W OKRESIE"_mz), S("ANALIZA WYSYŁEK DO KSEF  "_mz)});
    if (n == 1) {
        Zakres z;
        z.od = od;
        z.do_ = do_;
        POKAZ_FAKTURY(z);
    } else if (n == 2 && core::DOPUSCIC("D")) {
        xbase::Table* firma = tabela("FIRMA");
        // The firm's tax number is passed without dashes.
        const std::string nip = firma && firma->record_count() ? core::BEZ_KRESEK(ALLTRIM(core::pole(*firma, "NUMER"))) : "";
        EFAKTURY_ANALIZA_KSEF(*tabela("FAKTURY"), od, do_, nip);
    }
}

void przeglad_odbiorcow() {
    xbase::Table* odb = tabela("ODBIORCA");
    for (;;) {
        // 0 from the search ends the buyer view.
        const std::uint32_t rekord = POSZUKIWA_();
        if (!rekord) return;
        for (;;) {
            odb->go(rekord);
            DANE_ODB();
            core::PODPO(S("ENTER:Akceptacja :F2:Korekta danych :F7:Poszukiwanie odbiorcy :F10:Koniec i powrót"_mz));
            const int k = console::console().wait_key(-1);
            if (k == key::Esc || k == key::F10) return;
            // F7 searches again; F2 corrects the buyer and redisplays; Enter shows the buyer's
            // documents, then returns to the buyer.
            if (k == key::F7) break;
            if (k == key::F2) {
                KOREKTA_ODBIORCY();
            } else if (k == key::Enter) {
                Zakres z;
                z.wg_odbiorcy = true;
                z.odbiorca = static_cast<long>(core::liczba(*odb, "KOD").in(0));
                POKAZ_FAKTURY(z);
            }
        }
    }
}

}  // namespace

Decimal cena_netto_dla_odbiorcy(Decimal cena, Decimal rabat, Decimal ilosc, std::string_view stawka) {
    // Without discount or with no positive quantity the plain net price is used.
    if (ilosc.sign() <= 0 || rabat.is_zero()) return core::CENA_NETTO(cena, stawka);
    // 100 * (price - discount / quantity) / (100 + rate), rounded once:
    // 100 * (price * quantity - discount) / (quantity * (100 + rate)).
    const Decimal s = core::stopa_vat(stawka).value_or(Decimal());
    // e.g. price 12.30, quantity 2, discount 0.60, rate 23: (24.60 - 0.60) * 100 / (2 * 123) =
    // 9.756..., giving 9.76.
    return Decimal::divide((cena * ilosc - rabat) * Decimal::whole(100), ilosc * (Decimal::whole(100) + s), 2);
}

std::vector<LiniaPrzegladu> linie_dokumentu(const DokumentPrzegladu& d) {
    std::vector<LiniaPrzegladu> out;
    xbase::Table* t = tabela("SPRZEDAZ");
    if (!t) return out;
    const std::string n = pad_right(d.numer, 10);
    const std::string rodzaj(1, d.rodzaj);
    const std::string rok = std::to_string(d.data.year);
    for (std::uint32_t i = 1, ile = t->record_count(); i <= ile; ++i) {
        t->go(i);
        if (t->deleted() || core::pole(*t, "CZY_V") != rodzaj) continue;
        // The year is compared with the first four characters of DATA.
        if (pad_right(core::pole(*t, "NUMER"), 10) != n || core::pole(*t, "DATA").substr(0, 4) != rok) continue;
        if (core::liczba(*t, "ODBIORCA").in(0) != d.odbiorca) continue;
        LiniaPrzegladu l;
        l.nazwa = ALLTRIM(core::pole(*t, "NAZWA"));
        l.rodzajt = ALLTRIM(core::pole(*t, "RODZAJT"));
        l.jednostka = ALLTRIM(core::pole(*t, "JEDNOSTKA"));
        l.kod = ALLTRIM(core::pole(*t, "KOD"));
        l.sww = ALLTRIM(core::pole(*t, "SWW"));
        l.pkwiu = ALLTRIM(core::pole(*t, "PKWIU"));
        l.jaka_cena = ALLTRIM(core::pole(*t, "JAKA_CENA"));
        // A line with an invalid date takes the document's date.
        l.data = sys::Date::parse(core::pole(*t, "DATA")).value_or(d.data);
        l.ilosc = core::liczba(*t, "ILOSC");
        l.cena = core::liczba(*t, "CENA");
        if (t->field_index("RABAT") >= 0) l.rabat = core::liczba(*t, "RABAT");
        l.vat = ALLTRIM(core::pole(*t, "VAT"));
        l.przywroc();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<LiniaPrzegladu> scalone(const std::vector<LiniaPrzegladu>& linie) {
    std::vector<LiniaPrzegladu> out;
    for (const LiniaPrzegladu& l : linie) {
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const LiniaPrzegladu& x) { return x.nazwa == l.nazwa && x.cena == l.cena; });
        if (it == out.end()) {
            out.push_back(l);
            continue;
        }
        it->ilosc += l.ilosc;
        it->rabat += l.rabat;
        it->przywroc();
    }
    return out;
}

void PRZEGLAD(std::string_view tryb) {
    const core::RunState& r = core::rs();
    auto& wa = core::obszary();
    const int przed = wa.selected();
    std::vector<int> otwarte;
    // On every return from PRZEGLAD, early ones included, this restores the selected area and
    // closes each table opened here.
    struct Zamknij {
        std::vector<int>& otwarte;
        int przed;
        ~Zamknij() noexcept(false) {
            core::obszary().select(przed);
            core::obszary().close_each(otwarte);
        }
    } zamknij{otwarte, przed};
    // "N" selects the buyer view; any other mode shows a period.
    const bool wg_odbiorcy = tryb == "N";
    const core::SklepTab* s = biezacy_sklep();
    // A computerised or other shop reads its own ODBIORCA in the shop's directory; otherwise
    // ODBIORCA is opened without that path.
    const bool wlasne = s && (s->skomputeryzowany || s->inny);
    auto otworz = [&](const std::string& plik, const char* alias, bool wspolnie = true) {
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        // A failed open ends PRZEGLAD; tables opened before it are closed by zamknij.
        if (!core::OTWORZ_DBF(plik, wspolnie, 5, o)) return false;
        otwarte.push_back(wa.selected());
        return true;
    };
    if (!otworz(wlasne ? r.SCIEZKA + "ODBIORCA" : std::string("ODBIORCA"), "ODBIORCA")) return;
    if (!otworz(r.SCIEZKA + "FAKTURY", "FAKTURY")) return;
    if (!otworz(r.SCIEZKA + "SPRZEDAZ", "SPRZEDAZ")) return;
    if (!otworz(r.SCIEZKA + "FIRMA", "FIRMA")) return;
    // FIRMA is put on its first record.
    if (tabela("FIRMA")->record_count() > 0) tabela("FIRMA")->go(1);
    if (!otworz("ZAPLATY", "ZAPLATY")) return;
    if (!otworz(r.SCIEZKA + "NUMERY_P", "NUMERY_P")) return;
    wa.select("ODBIORCA");
    if (wg_odbiorcy) przeglad_odbiorcow();
    else przeglad_okresu();
}

}  // namespace torva::invoicing
