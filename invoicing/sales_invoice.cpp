/*
 * Issues a VAT sales invoice from the receipts chosen for it. FAKTURA lets the operator pick and
 * check a buyer, then ustal_dane asks for the invoice number, payment method, terms, copies and
 * extra information. It builds the lines from the receipt lines, locks the counter and sales
 * tables and prints through Wydruk. The first copy saves the invoice midway, just before its
 * closing lines, so a refused save stops that printout; later copies print without saving. A saved
 * invoice's e-invoice data is kept in the shared Stan and passed to the XML writer, where
 * XSUMA_FAKTURY, DRUKOWANIE and ostatnia_efaktura read it back.
 */
#include "invoicing/sales_invoice.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/amount_words.h"
#include "core/choosers.h"
#include "core/codepages.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/address_parts.h"
#include "invoicing/buyer_dialogs.h"
#include "invoicing/einvoice_writer.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_save.h"
#include "invoicing/tax_number.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <fstream>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;
namespace key = console::key;

namespace {

// State shared across calls: xsuma is set by CZY_LACZYC and checked by FAKTURA against the
// simplified-invoice limit; drukowanie and ostatnia are written at the end of ustal_dane.
struct Stan {
    Decimal xsuma{0, 2};
    bool drukowanie = false;
    DaneEfaktury ostatnia;
};
Stan& stan() {
    static Stan s;
    return s;
}

// The table already open under this alias in the work areas, or null when none is.
xbase::Table* otwarta(std::string_view alias) { return core::obszary().table(alias); }

// Prefixes the shop's data directory, which is where the ATRAMENT.QL flag is looked for.
std::string plik_sklepu(const char* nazwa) { return core::rs().SCIEZKA + nazwa; }

// Drops trailing spaces only; an all-space text becomes empty because find_last_not_of gives npos,
// and npos + 1 wraps to 0.
std::string rtrim(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Everything one invoice is made of between the dialogue and the printout.
struct Wystawienie {
    // f carries what is saved; the other fields only shape the printout and the e-invoice
    // hand-over, and informacje is used only while z_informacja is set.
    Faktura f;
    std::string sposob_tekst;
    int egzemplarzy = 2;
    std::string odbiera;
    bool vat_pozycji = false;
    bool z_informacja = false;
    std::vector<std::string> informacje;
    bool rabat = false;
    // Set to -1 in ustal_dane when the buyer record carries a separate recipient (CZY_ODB "T" with
    // BANK and INNE filled), and passed on as the e-invoice payment's odbiorca.
    long odbiorca_znacznik = 0;
};

// --- the printout -------------------------------------------------------------

// The page: 131 columns, the left margin at column 9, the text of the
// blocks at column 20, right-hand texts ending at column 131.
constexpr int kSzer = 131;
constexpr int kLewy = 9;
constexpr int kBlok = 20;
// The usable width from the margin: 131 − 9 = 122 characters, the length of every rule and the
// span that prawo fills.
constexpr int kTresc = kSzer - kLewy;

// One column of the line table: its width, right-aligned (numbers) or
// not, and its heading on the second heading line.
struct Kolumna {
    int szer;
    bool prawo;
    std::string tytul;
};

// Lays one invoice out line by line, tracking row and page itself. wiersz_ counts the rows of the
// current page, and a write at row 60 or later first closes the page with a continuation notice
// and heads the next one. The column set is chosen once in the constructor and reused by every
// copy.
class Wydruk {
public:
    Wydruk(const Wystawienie& w, std::uint32_t odbiorca);

    // One copy; `zapisz` runs before the closing lines of the first copy.
    // False when the printout was stopped.
    bool kopia(const std::function<bool()>& zapisz);

private:
    // Text goes to the printer in its code page.
    static std::string dla_drukarki(const std::string& t) { return core::POL(t, 2, core::rs().DRUKARKA_TYP); }
    void linia(const std::string& t, int prog = 60) {
        if (wiersz_ >= prog) nastepna();
        core::druk_at(wiersz_++, kLewy, dla_drukarki(t));
    }
    // A line in another style (bold, double width), the style of the page after it.
    void linia_w_stylu(const std::string& styl, int kolumna, const std::string& t) {
        // With no style the text is indented to the column and goes out as a plain line; otherwise
        // the page style is sent again after the text so later lines are not left bold or wide.
        if (styl.empty()) return linia(std::string(static_cast<std::size_t>(kolumna - kLewy), ' ') + t);
        if (wiersz_ >= 60) nastepna();
        core::druk_at(wiersz_++, kolumna, "");
        core::druk_kod(styl);
        core::druk_tekst(dla_drukarki(t));
        core::druk_kod(styl_strony_);
    }
    // NASTEPNA_STRONA: the page continued on the next one.
    void nastepna() {
        // A page break prints a closing rule and the right-aligned continuation notice, ejects,
        // then heads the new page with the invoice number and the page number flush right. One
        // blank row follows, so the next line lands on row 2.
        core::druk_at(wiersz_++, kLewy, std::string(kTresc, '-'));
        core::druk_at(wiersz_, kLewy, dla_drukarki(pad_left(S("Ciąg dalszy na następnej stronie..."_mz), kTresc)));
        core::druk_eject();
        ++strona_;
        wiersz_ = 0;
        const std::string s = "Strona " + std::to_string(strona_);
        core::druk_at(wiersz_++, kLewy,
                      dla_drukarki(pad_right(S("Ciąg dalszy faktury nr "_mz) + w_.f.numer, kTresc - s.size()) + s));
        ++wiersz_;
    }
    // The left text and the right one ending at the page's last column.
    static std::string prawo(const std::string& lewa, const std::string& prawa) {
        if (prawa.empty()) return lewa;
        // The left text is cut so at least one space separates it from the right one: with a right
        // text of 20 characters the left keeps at most 101 and is padded to 102.
        const std::size_t l = std::min<std::size_t>(lewa.size(), kTresc - prawa.size() - 1);
        return pad_right(lewa.substr(0, l), kTresc - prawa.size()) + prawa;
    }
    // A text of a block: from column 20.
    static std::string blok(const std::string& t) { return std::string(kBlok - kLewy, ' ') + t; }
    // Cells laid into the table's columns.
    std::string wiersz(const std::vector<std::string>& komorki) const;
    std::string pozycja(const PozycjaFaktury& p) const;
    std::string opakowanie(const PozycjaFaktury& p) const;

    // The invoice is referenced, not copied, so the Wystawienie must outlive the Wydruk; in
    // ustal_dane both are locals of the same scope.
    const Wystawienie& w_;
    // The buyer's record number in ODBIORCA; 0 leaves every buyer field empty on the printout.
    std::uint32_t odbiorca_;
    std::vector<Kolumna> kolumny_;
    // Set at the start of each copy and sent again after every styled line.
    std::string styl_strony_;
    int wiersz_ = 0;
    int strona_ = 1;
};

// A whole quantity loses its ".000" to four spaces, so the digits keep their place in the
// right-aligned column: a value ending "5.000" prints ending "5" and four spaces.
std::string ilosc_tekst(Decimal q) {
    std::string s = q.str(10, 3);
    if (s.size() >= 4 && s.substr(s.size() - 4) == ".000") s.replace(s.size() - 4, 4, "    ");
    return s;
}

Wydruk::Wydruk(const Wystawienie& w, std::uint32_t odbiorca) : w_(w), odbiorca_(odbiorca) {
    // Invoices dated 2003 or later head this column PKWiU/CN, earlier ones SWW; pozycja picks the
    // matching field with the same year test.
    const std::string symbol = w.f.data.year >= 2003 ? "SYMBOL PKWiU/CN" : "SYMBOL SWW";
    if (!w.rabat) {
        // Nine columns of 109 characters and eight separating spaces make 117, within the 122 of
        // the page; the eleven discount columns (112) with ten spaces fill exactly 122.
        kolumny_ = {{18, false, symbol},          {30, false, "NAZWA TOWARU"},      {3, false, "J-M"},
                    {10, true, S("ILOŚĆ"_mz)},     {11, true, "CENA BRUTTO"},        {11, true, S("WARTOŚĆ"_mz)},
                    {3, true, "%"},               {10, true, "KWOTA"},              {13, true, S("WARTOŚĆ NETTO"_mz)}};
    } else {
        // The discount's columns take their room from the name.
        kolumny_ = {{18, false, symbol},          {20, false, "NAZWA TOWARU"},      {3, false, "J-M"},
                    {10, true, S("ILOŚĆ"_mz)},     {10, true, "CENA BRUT."},         {10, true, "PRZED RAB."},
                    {9, true, "RABAT"},           {10, true, "PO RABACIE"},         {3, true, "%"},
                    {9, true, "KWOTA"},           {10, true, "NETTO"}};
    }
}

// Each cell is cut to its column, padded on the left for numbers and on the right for text, and
// joined by one space. Cells beyond the last column are dropped, and trailing spaces are trimmed.
std::string Wydruk::wiersz(const std::vector<std::string>& komorki) const {
    std::string t;
    for (std::size_t i = 0; i < komorki.size() && i < kolumny_.size(); ++i) {
        const Kolumna& k = kolumny_[i];
        const std::string c = komorki[i].substr(0, static_cast<std::size_t>(k.szer));
        if (i) t += ' ';
        t += k.prawo ? pad_left(c, static_cast<std::size_t>(k.szer)) : pad_right(c, static_cast<std::size_t>(k.szer));
    }
    return rtrim(t);
}

// The value before discount is quantity × price rounded to 2 places, less the discount amount: 3 ×
// 2.50 = 7.50, less 0.50, gives 7.00. A rate text containing Z or z prints as ZW and never gets
// tax columns.
std::string Wydruk::pozycja(const PozycjaFaktury& p) const {
    const bool pkwiu = w_.f.data.year >= 2003;
    const Decimal przed = (p.ilosc * p.cena).rounded(2);
    const Decimal wartosc = przed - p.rabat;
    const std::string vat = ALLTRIM(p.vat);
    const bool zw = vat.find('Z') != std::string::npos || vat.find('z') != std::string::npos;
    std::vector<std::string> k{pkwiu ? p.pkwiu : p.sww, p.nazwa, p.jednostka, ilosc_tekst(p.ilosc), ALLTRIM(p.cena.str(12, 2)),
                               ALLTRIM(przed.str(14, 2))};
    if (w_.rabat) {
        k.push_back(ALLTRIM(p.rabat.str(12, 2)));
        k.push_back(ALLTRIM(wartosc.str(14, 2)));
    }
    // A rate "7" prints as " 7%"; the tax and net cells are added only with per-line tax, so
    // otherwise the row ends after the rate.
    k.push_back(zw ? std::string("ZW ") : pad_left(vat, 2) + "%");
    if (w_.vat_pozycji && !zw) {
        // The tax is taken out of the line's gross value, and the net is what remains.
        const Decimal v = podatek(wartosc, vat);
        k.push_back(ALLTRIM(v.str(12, 2)));
        k.push_back(ALLTRIM((wartosc - v).str(14, 2)));
    }
    return wiersz(k);
}

// Returnable packaging uses only the first six columns, with the PKWiU symbol whatever the date
// and PozycjaFaktury::wartosc as the value; no rate or tax is printed.
std::string Wydruk::opakowanie(const PozycjaFaktury& p) const {
    return wiersz({p.pkwiu, p.nazwa, p.jednostka, ilosc_tekst(p.ilosc), ALLTRIM(p.cena.str(12, 2)),
                   ALLTRIM(p.wartosc().str(14, 2))});
}

// Prints one whole copy in order: seller and buyer blocks, the title, the line table, the rate box
// and packaging, then zapisz, then the payment, receipts, extra information and signatures. Row
// and page counters reset here, so each copy starts on page 1.
bool Wydruk::kopia(const std::function<bool()>& zapisz) {
    const core::RunState& r = core::rs();
    const Faktura& f = w_.f;
    xbase::Table* firma = otwarta("FIRMA");
    xbase::Table* odb = otwarta("ODBIORCA");
    // The buyer record is positioned once here, and every buyer field below reads from it through
    // op.
    if (odb && odbiorca_) odb->go(odbiorca_);
    auto fp = [&](const char* p) { return firma ? ALLTRIM(core::pole(*firma, p)) : std::string(); };
    auto op = [&](const char* p) { return odb && odbiorca_ ? ALLTRIM(core::pole(*odb, p)) : std::string(); };
    // Narrow print; an ink printer in letter quality, its name lines bold.
    const bool atrament = sys::file_exists(plik_sklepu("ATRAMENT.QL"));
    styl_strony_ = core::EMUL("WASKO") + (atrament ? core::EMUL("LADNIE") : std::string());
    const std::string nazwa = atrament ? core::EMUL("GRUBO") : std::string();
    wiersz_ = 0;
    strona_ = 1;
    core::druk_kod(styl_strony_);
    // Invoices with fewer than 15 lines start lower on the sheet: two rows down, or three on the
    // ink printer.
    if (f.pozycje.size() < 15) wiersz_ += atrament ? 3 : 2;
    const std::string data = data_kropki(f.data);
    std::string miasto;
    // The town of the shop whose number equals NRMAG is printed before the date; a later match
    // overrides an earlier one, and with no match only the date prints.
    for (const core::SklepListy& s : r.LISTA_SKLEPOW)
        if (s.numer == r.NRMAG) miasto = ALLTRIM(s.miasto);
    linia_w_stylu(nazwa, kLewy, prawo("SPRZEDAWCA : " + fp("NAZWA"), miasto.empty() ? data : miasto + ", " + data));
    linia(prawo(blok(fp("ADRES")), SP_CIAGLA(f.data, daty_paragonow(f.paragony))));
    if (!fp("BANK").empty()) linia(blok(fp("BANK")));
    if (!fp("INNE").empty()) linia(blok(fp("INNE")));
    if (!fp("IDENT").empty() || !fp("NUMER").empty()) linia(blok(fp("IDENT") + " " + fp("NUMER")));
    ++wiersz_;
    linia_w_stylu(core::EMUL("GRUBO") + core::EMUL("SZEROKO"), kBlok, "FAKTURA VAT NR " + f.numer);
    ++wiersz_;
    linia_w_stylu(nazwa, kLewy,
                  prawo(pad_right("NABYWCA :", kBlok - kLewy) + op("NAZWA"), S("Sposób zapłaty : "_mz) + w_.sposob_tekst));
    std::string termin;
    if (!f.termin.empty()) termin = S("Termin zapłaty - do dnia "_mz) + data_kropki(f.termin);
    else if (f.dni == 1) termin = S("Termin zapłaty - 1 dzień"_mz);
    else if (f.dni > 0) termin = S("Termin zapłaty - "_mz) + std::to_string(f.dni) + " dni";
    linia(prawo(blok(op("ADRES")), termin));
    // A buyer flagged CZY_ODB "T" uses BANK and INNE for a separate recipient, printed under the
    // tax number as ODBIORCA; otherwise they print as the buyer's own lines.
    const bool odbiorca = op("CZY_ODB") == "T";
    if (!odbiorca) {
        if (!op("BANK").empty()) linia(blok(op("BANK")));
        if (!op("INNE").empty()) linia(blok(op("INNE")));
    }
    if (!op("IDENT").empty() || !op("NUMER").empty()) linia(blok(op("IDENT") + " " + op("NUMER")));
    // The recipient lines print only when both fields are filled; a flagged buyer with one of them
    // empty prints neither.
    if (odbiorca && !op("BANK").empty() && !op("INNE").empty()) {
        linia(pad_right("ODBIORCA:", kBlok - kLewy) + op("BANK"));
        linia(blok(op("INNE")));
    }
    ++wiersz_;
    // The column heading: the tax's rate and amount under one title.
    std::vector<std::size_t> od;  // where each column starts
    // od holds each column's start offset; every column adds its width plus one separator, the
    // same layout that wiersz produces.
    std::size_t szer = 0;
    std::vector<std::string> tytuly;
    for (const Kolumna& k : kolumny_) {
        od.push_back(szer);
        szer += static_cast<std::size_t>(k.szer) + 1;
        tytuly.push_back(k.tytul);
    }
    std::string pierwszy(szer, ' ');
    // A title ending where column `kol` ends.
    auto nad = [&](std::size_t kol, const std::string& t) {
        // A title is right-aligned to its column's end, so a longer title reaches left: the
        // 11-character PODATEK VAT over the 10-wide KWOTA column starts on the space before it.
        const std::size_t koniec = od[kol] + static_cast<std::size_t>(kolumny_[kol].szer);
        pierwszy.replace(koniec - t.size(), t.size(), t);
    };
    const std::size_t n = kolumny_.size();
    // n − 2 is the KWOTA column in both layouts: index 7 of 9, or 9 of 11.
    nad(n - 2, "PODATEK VAT");
    if (w_.rabat)
        for (std::size_t k : {std::size_t(5), std::size_t(7), n - 1}) nad(k, S("WARTOŚĆ"_mz));
    const std::string drugi = wiersz(tytuly);
    linia(std::string(kTresc, '-'));
    linia(rtrim(pierwszy));
    linia(drugi);
    linia(std::string(kTresc, '-'));
    // The SWW line under an item needs both an SWW.DBF file in the working directory and a
    // non-empty symbol.
    const bool sww = sys::file_exists("SWW.DBF");
    std::vector<const PozycjaFaktury*> opakowania;
    // Packaging is held back for its own section after the totals; lines with zero quantity or
    // zero price are left out of the table.
    for (const PozycjaFaktury& p : f.pozycje) {
        if (p.opakowanie) {
            opakowania.push_back(&p);
            continue;
        }
        if (p.ilosc.is_zero() || p.cena.is_zero()) continue;
        linia(pozycja(p));
        if (sww && !p.sww.empty()) linia(blok("SWW : " + p.sww));
    }
    // The rate box.
    if (wiersz_ >= 50) nastepna();
    linia(std::string(kTresc, '-'));
    Decimal vat_razem(0, 2), netto_razem(0, 2);
    // Per slot, in the order kolejnosc_ramki gives, the row prints gross, tax and net (gross −
    // tax). The tax and net sums for RAZEM are gathered here, while the gross total comes from
    // sloty.razem.
    for (int s : kolejnosc_ramki(f.sloty, f.tab)) {
        const Decimal b = f.sloty.brutto[static_cast<std::size_t>(s)];
        const Decimal v = f.sloty.vat(s, f.tab);
        vat_razem += v;
        netto_razem += b - v;
        // Slot kZero prints as 0%, kZwolniona as ZW, and any other slot with its rate from the
        // invoice's VAT table.
        const std::string st = s == kZero ? "0%" : s == kZwolniona ? "ZW" : ALLTRIM(f.tab.stawki[static_cast<std::size_t>(s)]) + "%";
        linia(std::string(60, ' ') + pad_left(st, 4) + " " + b.str(12, 2) + " " + v.str(12, 2) + " " + (b - v).str(12, 2));
    }
    linia(std::string(57, ' ') + " RAZEM:" + f.sloty.razem.str(12, 2) + " " + vat_razem.str(12, 2) + " " +
          netto_razem.str(12, 2));
    // f.razem() is the amount due; when packaging exists, the VAT total and its words print
    // separately first.
    const Decimal do_zaplaty = f.razem();
    if (!opakowania.empty()) {
        linia(std::string(60, ' ') + "RAZEM F-RA VAT : " + ALLTRIM(f.sloty.razem.str(12, 2)) + S(" zł"_mz));
        linia("FAKTURA VAT - " + core::SLOWNIE(f.sloty.razem.in(2), true));
        linia("OPAKOWANIA ZWROTNE - KAUCJONOWANE");
        for (const PozycjaFaktury* p : opakowania) linia(opakowanie(*p));
        linia(std::string(60, ' ') + "RAZEM :" + f.poza_vat.str(12, 2));
    }
    // On the first copy the invoice is saved here, after its amounts but before the amount due. A
    // refused save returns false with the copy unfinished, and the caller then prints no further
    // copies.
    if (zapisz && !zapisz()) return false;
    ++wiersz_;
    linia(S("DO ZAPŁATY : "_mz) + ALLTRIM(do_zaplaty.str(12, 2)) + S(" zł"_mz));
    if (f.gotowka()) linia(S("ZAPŁACONO GOTÓWKĄ"_mz));
    linia(std::string(kTresc, '-'));
    linia(core::SLOWNIE(do_zaplaty.in(2)));
    linia(std::string(kTresc, '-'));
    // The receipts, three a line.
    std::string paragony = S("Sporządzono na podstawie paragonu fiskalnego "_mz);
    int w_linii = 0;
    for (std::size_t i = 0; i < f.paragony.size(); ++i) {
        const std::string& p = f.paragony[i];
        // A receipt entry holds its number in part 1 and its date in part 2; a date that does not
        // parse leaves the text after "z dnia" empty.
        const auto d = sys::Date::parse(core::CZESC(p, 2));
        const std::string t = "Nr " + ALLTRIM(core::CZESC(p, 1)) + " z dnia " + (d ? data_kropki(*d) : std::string());
        if (w_linii == 3) {
            linia(paragony + ",");
            paragony = std::string(45, ' ');
            w_linii = 0;
        } else if (w_linii > 0) {
            paragony += ", ";
        }
        paragony += t;
        ++w_linii;
    }
    linia(paragony);
    // WYPISZ_DODATKOWE_INFO: the extra information lines.
    if (w_.z_informacja) {
        // The extra information starts a new page from row 55, and its blank lines are skipped.
        if (wiersz_ >= 55) nastepna();
        for (const std::string& i : w_.informacje)
            if (!ALLTRIM(i).empty()) linia(ALLTRIM(i));
    }
    // From row 51 on, the signature block goes to a new page.
    if (wiersz_ >= 51) nastepna();
    ++wiersz_;
    linia(prawo("Osoba uprawniona do odbioru faktury VAT", S("Osoba uprawniona do sporządzania faktur VAT"_mz)));
    linia(prawo(w_.odbiera, ALLTRIM(r.NAZWISKO_OPERATORA)));
    linia(prawo(std::string(40, '.'), std::string(43, '.')));
    linia(prawo(S("Imię i nazwisko                podpis"_mz), S("Imię i nazwisko                podpis"_mz)));
    // The program's footer prints only when the signatures ended before row 64.
    if (wiersz_ < 64) linia("Wystawiono programem TORVA");
    return true;
}

// --- the dialogue -----------------------------------------------------------

// F8 on a payment method: rewritten under its record lock, except the
// first two.
void popraw_sposob(xbase::Table& z, int n) {
    // The first two methods cannot be corrected; a number past the records, which is the blank
    // row, is ignored without a message.
    if (n <= 2 || n > static_cast<int>(z.record_count())) {
        if (n <= 2) core::KOMUNIK({S("TEJ FORMY ZAPŁATY"_mz), S("NIE MOŻNA KORYGOWAĆ"_mz)});
        return;
    }
    z.go(static_cast<std::uint32_t>(n));
    std::string tekst = pad_right(core::pole(z, "SPOSOB"), 16);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea e = core::RAMKA(10, 20, 12, 62, o);
    std::vector<console::Field> f{console::Field::character(11, 22, tekst, "@!")};
    f[0].label = S("Popraw ten rodzaj zapłaty"_mz);
    const auto w = console::read_form(f);
    core::REST_EK(e);
    if (w.last_key == key::Esc || w.last_key == key::F10 || ALLTRIM(tekst).empty()) return;
    // The rewrite runs with ZAPLATY selected, re-positions the record after the selection change
    // and reselects the earlier area afterwards.
    auto& wa = core::obszary();
    const int przed = wa.selected();
    wa.select("ZAPLATY");
    z.go(static_cast<std::uint32_t>(n));
    // If the record lock is not obtained, the correction is dropped without a message.
    if (core::CHRON_REK(5)) {
        core::ustaw_pole(z, "SPOSOB", ALLTRIM(tekst));
        core::ODBLOK();
    }
    wa.select(przed);
}

// The payment method: its number (position in the list) and text; 0 on Esc.
int sposob_zaplaty(std::string& tekst) {
    // The list is rebuilt on every pass, so a method corrected with F8 shows at once; the returned
    // number is the record number, counting from 1.
    xbase::Table* z = otwarta("ZAPLATY");
    if (!z) return 0;
    for (;;) {
        // LADUJ_ZAPLATY: the methods' rows and a blank one.
        std::vector<std::string> wiersze;
        for (std::uint32_t i = 1; i <= z->record_count(); ++i) {
            z->go(i);
            wiersze.push_back(pad_right(S("ZAPŁATA "_mz) + ALLTRIM(core::pole(*z, "SPOSOB")), 24));
        }
        wiersze.push_back(std::string(24, ' '));
        int klawisz = 0;
        core::PODPO(S("ENTER:Wybór sposobu zapłaty :F8:Korekta nazwy :ESC:Rezygnacja"_mz));
        const int n = wybierz_wiersz(7, 27, wiersze, 1, {key::F8}, &klawisz);
        // INNY_SPOSOB: the list's keys, F8 corrects a method.
        if (n > 0 && klawisz == key::F8) {
            popraw_sposob(*z, n);
            continue;
        }
        if (n <= 0) return 0;
        // Rows 1 to record_count are existing methods; only the trailing blank row, one past them,
        // leads to entering a new method.
        if (n <= static_cast<int>(z->record_count())) {
            z->go(static_cast<std::uint32_t>(n));
            tekst = ALLTRIM(core::pole(*z, "SPOSOB"));
            return n;
        }
        // The blank row: a new method.
        std::string nowy(16, ' ');
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea e2 = core::RAMKA(10, 20, 12, 62, o);
        std::vector<console::Field> f{console::Field::character(11, 22, nowy, "@!")};
        f[0].label = S("Określ ten rodzaj zapłaty"_mz);
        const auto w = console::read_form(f);
        core::REST_EK(e2);
        // Esc or an empty text goes back to the list instead of leaving.
        if (w.last_key == key::Esc || ALLTRIM(nowy).empty()) continue;
        auto& wa = core::obszary();
        const int przed = wa.selected();
        wa.select("ZAPLATY");
        // The new method is appended and its record number becomes the method number; if the
        // append fails, the list is shown again.
        if (core::APPEND_B(5)) {
            core::ustaw_pole(*z, "SPOSOB", ALLTRIM(nowy));
            core::ODBLOK();
            tekst = ALLTRIM(nowy);
            const int nr = static_cast<int>(z->recno());
            wa.select(przed);
            return nr;
        }
        wa.select(przed);
    }
}

// DODATKOWA_INFO: the extra information: with, without (F2) or nullopt after Esc.
std::optional<bool> dodatkowa_informacja(std::vector<std::string>& info) {
    // The five INFO texts of FIRMA are loaded every time. Without DOD_INF.QL the answer is false
    // at once, so no extra lines print.
    xbase::Table* firma = otwarta("FIRMA");
    info.clear();
    for (const char* p : {"INFO_1", "INFO_2", "INFO_3", "INFO_4", "INFO_5"})
        info.push_back(firma ? core::pole(*firma, p) : std::string());
    if (!sys::file_exists("DOD_INF.QL")) return false;
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(8, 1, 15, 78, o);
    pisz(8, 20, "  DODATKOWE INFORMACJE NA WYDRUKU  ", "GR+/B");
    std::optional<bool> wynik;
    for (;;) {
        for (int i = 0; i < 5; ++i) pisz(9 + i, 3, pad_right(info[static_cast<std::size_t>(i)], 74).substr(0, 74));
        // Enter prints the texts, F2 prints without them and Esc abandons the invoice; F8 edits
        // and stores them, then waits again, and any other key is ignored.
        const int k = console::console().wait_key(-1);
        if (k == key::Enter) wynik = true;
        else if (k == key::F2) wynik = false;
        else if (k == key::Esc) wynik = std::nullopt;
        else if (k == key::F8 && firma) {
            core::PODPO(S("Wpisz informacje które mają być drukowane na fakturach"_mz));
            // Padded to 122, the page's usable width, so the fields (shown 74 wide through @S74)
            // can hold a full printed line.
            for (auto& i : info) i = pad_right(i, 122);
            std::vector<console::Field> f;
            for (int i = 0; i < 5; ++i)
                f.push_back(console::Field::character(9 + i, 3, info[static_cast<std::size_t>(i)], "@S74"));
            const auto w = console::read_form(f);
            if (w.last_key != key::Esc && w.last_key != key::F10) {
                auto& wa = core::obszary();
                const int przed = wa.selected();
                wa.select("FIRMA");
                // The texts are written to FIRMA only under its record lock, with FIRMA selected;
                // without the lock the edits stay for this invoice only.
                if (core::CHRON_REK(5)) {
                    const char* pola[] = {"INFO_1", "INFO_2", "INFO_3", "INFO_4", "INFO_5"};
                    for (int i = 0; i < 5; ++i) core::ustaw_pole(*firma, pola[i], info[static_cast<std::size_t>(i)]);
                    core::ODBLOK();
                }
                wa.select(przed);
            }
            continue;
        } else {
            continue;
        }
        break;
    }
    core::REST_EK(e);
    return wynik;
}

// The e-invoice hand-over of a saved invoice.
DaneEfaktury hand_over(const Wystawienie& w) {
    DaneEfaktury d;
    for (const PozycjaFaktury& p : w.f.pozycje) {
        PozycjaEfaktury e;
        e.nazwa = ALLTRIM(p.nazwa);
        e.pkwiu = p.pkwiu;
        e.jm = p.jednostka;
        e.ilosc = p.ilosc;
        e.rodzaj_ceny = 'D';
        e.vat = ALLTRIM(p.vat);
        e.opakowanie = p.opakowanie;
        if (w.rabat && !p.ilosc.is_zero()) {
            e.wartosc = p.wartosc();
            e.cena = Decimal::divide(e.wartosc, p.ilosc, 2);
        } else {
            e.cena = p.cena;
            e.wartosc = (p.ilosc * p.cena).rounded(2);
        }
        d.pozycje.push_back(std::move(e));
    }
    PlatnoscEfaktury& pl = d.platnosc;
    pl.zaplacono = w.f.gotowka();
    // A cash invoice counts as paid on its own date. Otherwise the due date is the explicit date
    // when one is set, else the invoice date plus the days.
    pl.data = pl.zaplacono ? w.f.data : (w.f.termin.empty() ? w.f.data.plus_days(w.f.dni) : w.f.termin);
    pl.sposob = w.sposob_tekst;
    if (w.z_informacja) {
        std::string razem;
        for (const std::string& i : w.informacje)
            if (!ALLTRIM(i).empty()) razem += (razem.empty() ? "" : " ") + ALLTRIM(i);
        if (!razem.empty()) pl.informacje.push_back(razem);
    }
    for (const std::string& p : w.f.paragony) {
        const auto data = sys::Date::parse(core::CZESC(p, 2));
        // A receipt date that does not parse becomes a default-constructed Date.
        pl.paragony.push_back({ALLTRIM(core::CZESC(p, 1)), data.value_or(sys::Date{})});
    }
    pl.odbiorca = w.odbiorca_znacznik;
    return d;
}

enum class Wynik { Wydrukowano, Wroc };

// USTAL_DANE / USTAL2_DANE for the chosen buyer's record.
Wynik ustal_dane(bool rabat, bool sumuj, std::uint32_t odbiorca);

}  // namespace

// Read after FAKTURA returns: the total chosen by CZY_LACZYC, whether the last invoice was saved
// and printed through every copy, and its e-invoice data.
Decimal XSUMA_FAKTURY() { return stan().xsuma; }
bool DRUKOWANIE() { return stan().drukowanie; }
const DaneEfaktury& ostatnia_efaktura() { return stan().ostatnia; }

// When summing repeated goods leaves the value unchanged, summing is used without a question and
// xsuma takes the line total. Otherwise the operator decides, and xsuma takes the grouped total on
// yes or the line total on no.
bool CZY_LACZYC() {
    const core::RunState& r = core::rs();
    const Sumowanie s = porownaj_sumowanie(linie_paragonow(r.DBF, r.REKORDY));
    if (!s.rozne()) {
        stan().xsuma = s.linie;
        return true;
    }
    const bool tak = tak_nie({S("SUMOWANIE ILOŚCI POWTÓRZONYCH TOWARÓW"_mz), S("POWODUJE RÓŻNICĘ WARTOŚCI FAKTURY"_mz),
                              S("W STOSUNKU DO WARTOŚCI NA PARAGONACH ! "_mz),
                              S("SUMOWAĆ ILOŚCI TOWARÓW POWTORZONYCH ? [T/N]"_mz)});
    stan().xsuma = tak ? s.grupy : s.linie;
    return tak;
}

// The option exists only as the presence of DOD_INF.QL, and the menu starts on TAK when the file
// exists; a result other than 1 or 2 leaves it unchanged.
void KONF_DODATKOWE_INFO() {
    const int n = core::maly_wybor("DODATKOWE INFORMACJE NA FAKTURACH", {" TAK ", " NIE "},
                                   sys::file_exists("DOD_INF.QL") ? 1 : 2);
    if (n == 1) core::zapisz_plik("DOD_INF.QL", "TAK");
    else if (n == 2) sys::remove_file("DOD_INF.QL");
}

// Loops over buyer choice until an invoice is saved or the operator leaves. An empty ODBIORCA
// opens the new-buyer form, otherwise the search, then the buyer's data and keys are shown.
void FAKTURA(bool rabat) {
    stan().drukowanie = false;
    const bool sumuj = CZY_LACZYC();
    xbase::Table* odb = otwarta("ODBIORCA");
    if (!odb) return;
    // The seller's data for the printout, open for the dialogue.
    auto& wa = core::obszary();
    const int przed = wa.selected();
    int obszar_firmy = 0;
    // FIRMA is opened here only when not already open, and the guard below closes only that area
    // on every return path.
    if (!otwarta("FIRMA")) {
        wa.select(0);
        if (!core::OTWORZ_DBF(core::rs().SCIEZKA + "FIRMA", true, 5)) {
            wa.select(przed);
            return;
        }
        obszar_firmy = wa.selected();
        // The firm's data is its first record.
        if (wa.table()->record_count() > 0) wa.table()->go(1);
        wa.select(przed);
    }
    struct Zamknij {
        int obszar;
        ~Zamknij() {
            if (obszar) core::obszary().close_logged(obszar);
        }
    } zamknij_firme{obszar_firmy};
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    for (;;) {
        std::uint32_t rekord = 0;
        if (odb->record_count() == 0) {
            rekord = NOWY_ODBIORCA();
        } else {
            rekord = POSZUKIWA_();
        }
        if (!rekord) break;
        odb->go(rekord);
        DANE_ODB();
        // A wrong tax number only warns; the invoice can still go on.
        if (ALLTRIM(core::pole(*odb, "IDENT")) == "NIP" && !POPRAWNY_NIP(core::pole(*odb, "NUMER")))
            core::KOMUNIK({"NIEPOPRAWNY NUMER NIP !!!"});
        core::PODPO(S("ENTER:Akceptacja danych :F2:Korekta danych :F7:Poszukiwanie   :F10:Rezygnacja i powrót"_mz));
        const int k = console::console().wait_key(-1);
        if (k == key::F10 || k == key::Esc) break;
        // Enter on a record whose address fails the check forces the correction form. A cancelled
        // correction, after Enter or F2, goes back to buyer choice.
        if (k == key::Enter && !poprawny_adres_rekordu(*odb)) {
            if (!KOREKTA_ODBIORCY()) continue;
        } else if (k == key::F2) {
            if (!KOREKTA_ODBIORCY()) continue;
        } else if (k != key::Enter) {
            continue;
        }
        odb->go(rekord);
        // Without a name and address only a simplified invoice is allowed: Decimal(45000, 2) is
        // 450.00, and a larger total returns to buyer choice.
        if (ALLTRIM(core::pole(*odb, "NAZWA")).empty() && ALLTRIM(core::pole(*odb, "ADRES")).empty() &&
            stan().xsuma > Decimal(45000, 2)) {
            core::KOMUNIK({"FAKTURY UPROSZCZONE,", "BEZ DANYCH ODBIORCY,", S("MOŻNA DRUKOWAĆ TYLKO DO KWOTY 450 ZŁ.!"_mz)});
            continue;
        }
        // Only a saved invoice ends the loop; any other return offers the buyer list again.
        if (ustal_dane(rabat, sumuj, rekord) == Wynik::Wydrukowano) break;
    }
    core::REST_EK(ekran);
}

namespace {

// The receipts already invoiced: their receipt number, register and invoice
// number, at most three shown; the first one's invoice number and date.
struct Zafakturowane {
    std::string numer;
    std::string data;
    bool sa = false;
};
// Receipts with an invoice number in part 4 were invoiced before. The first one's number and
// part-5 date feed the repeat option, and up to three receipt, register and invoice lines show
// from row 16.
Zafakturowane zafakturowane() {
    Zafakturowane z;
    std::vector<std::string> wiersze;
    for (const std::string& p : core::rs().PARAGONY) {
        const std::string nr = ALLTRIM(core::CZESC(p, 4));
        if (nr.empty()) continue;
        if (!z.sa) {
            z.sa = true;
            z.numer = nr;
            z.data = ALLTRIM(core::CZESC(p, 5));
        }
        if (wiersze.size() < 3) wiersze.push_back(pad_right(ALLTRIM(core::CZESC(p, 1)), 14) + " " +
                                                  pad_left(ALLTRIM(core::CZESC(p, 3)), 2) + " " + nr);
    }
    for (std::size_t i = 0; i < wiersze.size(); ++i) pisz(16 + static_cast<int>(i), 2, pad_right(wiersze[i], 30), "W+/R");
    return z;
}

// Releases all locks on the listed tables when ustal_dane returns by any path, so the counter lock
// taken early is held to the end.
struct Zwolnij {
    std::vector<std::string> aliasy;
    ~Zwolnij() {
        for (const std::string& a : aliasy)
            if (xbase::Table* t = core::obszary().table(a)) t->unlock_all_logged();
    }
};

// Returns Wydrukowano only when the invoice was saved; each earlier cancel restores the selected
// area and the screen first. NUMERY is locked before the number is proposed and stays locked
// through saving.
Wynik ustal_dane(bool rabat, bool sumuj, std::uint32_t odbiorca) {
    const core::RunState& r = core::rs();
    auto& wa = core::obszary();
    const int przed = wa.selected();
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    const Zafakturowane z = zafakturowane();
    Zwolnij zwolnij;
    // The counter, locked to the end of saving.
    xbase::Table* nr = otwarta("NUMERY");
    if (!nr || !wa.select("NUMERY") || !core::CHRON_DBF(5)) {
        wa.select(przed);
        core::REST_EK(ekran);
        return Wynik::Wroc;
    }
    zwolnij.aliasy.push_back("NUMERY");
    if (nr->record_count() > 0) nr->go(1);
    // The proposed number is the FAKTURA counter plus one, or 1 when NUMERY has no record.
    const long licznik = nr->record_count() > 0 ? static_cast<long>(core::liczba(*nr, "FAKTURA").in(0)) : 0;
    const std::string prefiks = core::skrot_z_vestran(core::rs().SCIEZKA);
    // The repeat number is the part of the first invoiced receipt's invoice number after its first
    // slash, or all of it without one: "ABC/17" gives "17".
    const std::string powtorka_nr = z.sa ? z.numer.substr(z.numer.find('/') == std::string::npos ? 0 : z.numer.find('/') + 1) : "";

    Wystawienie w;
    w.rabat = rabat;
    w.f.rodzaj = 'V';
    std::int64_t numer = licznik + 1;
    for (;;) {
        core::PODPO(z.sa ? S("F2 - Powtórka faktury, F10 - Rezygnacja i powrót"_mz)
                         : S("Skoryguj lub zaakceptuj Nr drukowanego dokumentu"_mz));
        bool f2 = false;
        auto& con = console::console();
        // F2 is hooked only for the number field, and the previous hot keys come back right after.
        // It sets f2 and pushes Esc to end the form.
        auto zachowane = con.hot_keys();
        // POWTORKA_FAKTURY: F2 of the number field repeats the invoice.
        if (z.sa)
            con.set_hot_key(key::F2, [&] {
                f2 = true;
                con.push_key(key::Esc);
            });
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea e = core::RAMKA(10, 20, 12, 58, o);
        std::vector<console::Field> f{console::Field::numeric(11, 22, numer, 0, "99999")};
        f[0].label = "NUMER FAKTURY VAT :";
        f[0].sign = false;
        const auto wynik = console::read_form(f);
        con.set_hot_keys(zachowane);
        core::REST_EK(e);
        // After F2 the number becomes the repeat number, read by atol (0 when no leading digits),
        // and the Esc that ended the form is not taken as a cancel.
        if (f2) numer = std::atol(powtorka_nr.c_str());
        else if (wynik.last_key == key::Esc || wynik.last_key == key::F10 || numer == 0) {
            wa.select(przed);
            core::REST_EK(ekran);
            return Wynik::Wroc;
        }
        // A number equal to the repeat one counts as a repeat whether typed or chosen with F2. It
        // takes the original date when that parses and skips the already-saved and receipt checks.
        const bool powtorka = z.sa && numer == std::atol(powtorka_nr.c_str());
        const auto n = numer_faktury(prefiks, static_cast<long>(numer));
        if (!n) {
            core::KOMUNIK({"NUMER FAKTURY " + prefiks + "/" + std::to_string(numer), S("NIE MIEŚCI SIĘ W 10 ZNAKACH !!!"_mz)});
            continue;
        }
        const sys::Date data = powtorka ? sys::Date::parse(z.data).value_or(sys::today()) : sys::today();
        // The check is by kind, number and the invoice's year, so a number saved in another year
        // does not block this one.
        if (!powtorka && zapisana_faktura('V', *n, data.year)) {
            core::KOMUNIK({"FAKTURA NR " + *n, S("JEST JUŻ ZAPISANA !!!"_mz)});
            continue;
        }
        // A new invoice of receipts another invoice holds: the operator is
        // told which, and the new one stays outside the registers' sums.
        // Read from the tables under the counter's lock (the list of
        // receipts may be older than another station's invoice).
        if (!powtorka) {
            std::vector<std::uint32_t> rekordy;
            for (const LiniaParagonu& l : linie_paragonow(r.DBF, r.REKORDY))
                if (!l.wylaczona) rekordy.push_back(l.rekord);
            if (const auto inna = faktura_paragonow(rekordy, r.PARAGONY, 'V', *n))
                if (!tak_nie({S("PARAGON JEST JUŻ NA FAKTURZE"_mz), *inna,
                              S("NOWA BĘDZIE POZA SUMAMI (FP)"_mz),
                              S("WYSTAWIĆ NOWĄ FAKTURĘ ? [T/N]"_mz)}))
                    continue;
        }
        w.f.nr = static_cast<long>(numer);
        w.f.numer = *n;
        w.f.data = data;
        w.f.powtorka = powtorka;
        break;
    }
    // The VAT table in force on the invoice date, so a repeat uses the rates of its original date.
    w.f.tab = core::U_TAB_VATU(w.f.data.text());
    w.f.sposob = sposob_zaplaty(w.sposob_tekst);
    if (!w.f.sposob) {
        wa.select(przed);
        core::REST_EK(ekran);
        return Wynik::Wroc;
    }
    // The options.
    xbase::Table* odb = otwarta("ODBIORCA");
    odb->go(odbiorca);
    std::int64_t dni = 0, kopie = 2;
    sys::Date termin;
    // The receiving person last stored on the buyer is proposed, upper-cased and padded to the
    // field's 25.
    std::string odbiera = pad_right(core::mz_upper(ALLTRIM(core::pole(*odb, "NAZWISKO"))), 25);
    std::string vat_poz = "N";
    {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea e = core::RAMKA(8, 8, 15, 72, o);
        std::vector<console::Field> f{console::Field::numeric(9, 10, dni, 0, "999"),
                                      console::Field::day(10, 10, termin),
                                      console::Field::numeric(11, 10, kopie, 0, "99"),
                                      console::Field::character(12, 10, odbiera, "@!"),
                                      console::Field::character(13, 10, vat_poz, "!")};
        f[0].label = S("TERMIN ZAPŁATY (DNI)           "_mz);
        f[1].label = "TERMIN (DATA)                  ";
        f[2].label = S("ILE EGZEMPLARZY FAKTURY WYKONAĆ"_mz);
        f[3].label = S("ODBIERA FAKTURĘ VAT            "_mz);
        f[4].label = S("DRUKOWAĆ PODATEK DO KAŻDEJ POZYCJI"_mz);
        f[0].sign = f[2].sign = false;
        f[0].valid = [&] { return dni >= 0 && dni <= 999; };
        // The date is enterable only while the days are 0; a nonzero day count also discards any
        // typed date below.
        f[1].when = [&] { return dni == 0; };  // TERMIN_D
        f[2].valid = [&] { return kopie > 0; };
        f[4].valid = [&] { return vat_poz == "T" || vat_poz == "N"; };
        core::PODPO(S("Skoryguj lub zaakceptuj warunki zapłaty i wydruku faktury"_mz));
        const auto wynik = console::read_form(f);
        core::REST_EK(e);
        if (wynik.last_key == key::Esc || wynik.last_key == key::F10) {
            wa.select(przed);
            core::REST_EK(ekran);
            return Wynik::Wroc;
        }
    }
    w.f.dni = static_cast<int>(dni);
    w.f.termin = dni == 0 ? termin : sys::Date{};
    w.egzemplarzy = static_cast<int>(kopie);
    w.odbiera = ALLTRIM(odbiera);
    w.vat_pozycji = vat_poz == "T";
    const auto info = dodatkowa_informacja(w.informacje);
    if (!info) {
        wa.select(przed);
        core::REST_EK(ekran);
        return Wynik::Wroc;
    }
    w.z_informacja = *info;

    // The lines, before anything is written: a missing card stops here.
    Pozycje p = zbuduj_pozycje(linie_paragonow(r.DBF, r.REKORDY), sumuj, rabat, w.f.tab);
    if (p.brak) {
        core::KOMUNIK({"Konieczne indeksowanie danych", S("Wykonaj Pkt w GŁÓWNYM MENU"_mz)});
        wa.select(przed);
        core::REST_EK(ekran);
        return Wynik::Wroc;
    }
    w.f.pozycje = std::move(p.pozycje);
    w.f.laczone = sumuj;
    w.f.odbiorca = static_cast<long>(core::liczba(*odb, "KOD").in(0));
    w.f.paragony = r.PARAGONY;
    // Receipt lines marked excluded are not linked to the invoice.
    for (const LiniaParagonu& l : linie_paragonow(r.DBF, r.REKORDY))
        if (!l.wylaczona) w.f.rekordy.push_back(l.rekord);
    // Packaging sums into poza_vat and everything else into its VAT slot by rate text; these
    // totals feed the rate box and f.razem().
    for (const PozycjaFaktury& x : w.f.pozycje) {
        if (x.opakowanie) w.f.poza_vat += x.wartosc();
        else w.f.sloty.dodaj(x.vat, x.wartosc(), w.f.tab);
    }
    if (core::pole(*odb, "CZY_ODB") == "T" && !ALLTRIM(core::pole(*odb, "BANK")).empty() &&
        !ALLTRIM(core::pole(*odb, "INNE")).empty())
        w.odbiorca_znacznik = -1;

    // SPRZEDAZ and NUMERY_P, shared and locked whole for the printing.
    std::vector<int> obszary;
    // Closes only the areas opened here and restores the original selection; every later exit
    // calls it.
    auto zamknij = [&] {
        for (int a : obszary) wa.close(a);
        wa.select(przed);
    };
    for (const char* t : {"NUMERY_P", "SPRZEDAZ"}) {
        wa.select(0);
        // Each table is opened shared into a free area and locked whole; when the lock fails after
        // the open, the opened area is still recorded so zamknij closes it.
        if (!core::OTWORZ_DBF(r.SCIEZKA + t, true, 5) || !core::CHRON_DBF(5)) {
            if (wa.table()) obszary.push_back(wa.selected());
            zamknij();
            core::REST_EK(ekran);
            return Wynik::Wroc;
        }
        obszary.push_back(wa.selected());
        wa.table()->set_order("SP_NUMER");
    }
    if (!core::DRUKARKA()) {
        zamknij();
        core::REST_EK(ekran);
        return Wynik::Wroc;
    }
    // The receiving person goes to the buyer.
    wa.select("ODBIORCA");
    odb->go(odbiorca);
    // Stored before printing, so the receiving person stays on the buyer even if the printout
    // stops before saving.
    if (core::CHRON_REK(5, true)) {
        core::ustaw_pole(*odb, "NAZWISKO", w.odbiera);
        core::ODBLOK();
    }
    bool zapisana = false;
    std::uint32_t naglowek = 0;
    std::string inna;
    Wydruk wydruk(w, odbiorca);
    // Runs inside the first copy. After a successful save it takes the record number of the new
    // FAKTURY header for the XML writer; inna receives the other invoice that holds these
    // receipts.
    auto zapisz = [&] {
        if (FAKTURY_ZAPISZ(w.f, 5, &inna) != Zapis::Zapisano) {
            core::KOMUNIK({S("FAKTURA NIE ZOSTAŁA ZAPISANA"_mz), S("dane są używane na innym stanowisku"_mz)});
            return false;
        }
        zapisana = true;
        naglowek = otwarta("FAKTURY")->recno();
        return true;
    };
    bool do_konca = wydruk.kopia(zapisz);
    // For Windows printing, or a firm name containing VESTRAN, copies follow in one job separated
    // by an eject. Otherwise the job is closed and the operator sets paper for each copy, and F10,
    // Esc or no printer stops the rest.
    const bool vestran = core::mz_upper(r.FIRMA).find("VESTRAN") != std::string::npos;
    // Each copy on its pages: the job's end feeds the last page out, a copy
    // that goes on in the same job starts a page of its own.
    for (int k = 2; do_konca && k <= w.egzemplarzy; ++k) {
        if (core::cel_druku() != core::CelDruku::Windows && !vestran) {
            core::KDRUK();
            const int klawisz = core::KOMUNIK({"Ustaw papier do wykonania " + std::to_string(k) + " egzemplarza faktury"}, "W+/B");
            if (klawisz == key::F10 || klawisz == key::Esc || !core::DRUKARKA()) {
                do_konca = false;
                break;
            }
        } else {
            core::druk_eject();
        }
        do_konca = wydruk.kopia({});
    }
    core::KDRUK();
    zamknij();
    if (zapisana && !inna.empty())
        core::KOMUNIK({"FAKTURA " + w.f.numer, S("JEST POZA SUMAMI REJESTRÓW (FP):"_mz), S("PARAGON JEST NA FAKTURZE"_mz),
                       inna});
    if (zapisana) {
        // The invoice exists once its first copy is saved: it goes to the
        // e-invoice writer whatever happened to the later copies.
        stan().ostatnia = hand_over(w);
        xbase::Table* fa = otwarta("FAKTURY");
        xbase::Table* firma = otwarta("FIRMA");
        // The XML is written only with both tables open and a header record number; the buyer
        // record is positioned again so the writer reads this buyer.
        if (fa && firma && naglowek) {
            fa->go(naglowek);
            odb->go(odbiorca);
            EFAKTURY_TWORZ_XML(wejscie_z_tabel(*firma, *odb, *fa, stan().ostatnia), 1, fa);
        }
    }
    core::REST_EK(ekran);
    // DRUKOWANIE is true only when the invoice was saved and every copy printed to the end.
    stan().drukowanie = zapisana && do_konca;
    return zapisana ? Wynik::Wydrukowano : Wynik::Wroc;
}

}  // namespace

}  // namespace torva::invoicing
