/*
 * Prints the shared blocks of a saved document's printout through DrukFaktury. DrukFaktury keeps
 * the current row and page number and writes each row with core::druk_at at the left margin. Every
 * block goes through linia, so a row reaching the page threshold first calls nastepna, which
 * closes the page and prints a continuation head with the document number and the new page number.
 * The seller and buyer blocks read fields of the FIRMA and ODBIORCA work areas through pole, which
 * yields empty text whenever a value is missing, so the blocks just leave such lines out.
 */
#include "invoicing/document_print.h"

#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "invoicing/invoice_dialog.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

// Gives empty text when the work area is not open, holds no records, is past its end or lacks the
// field, so core::pole is only called on a positioned record that has that field.
std::string pole(std::string_view alias, const char* nazwa) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t || t->record_count() == 0 || t->eof() || t->field_index(nazwa) < 0) return {};
    return ALLTRIM(core::pole(*t, nazwa));
}

// The name's column: the discount's columns take their room from it.
std::size_t szer_nazwy(bool rabat) { return rabat ? 16 : 30; }

// A rate counts as exempt when it holds a Z in either case, such as "ZW" or "zw"; such lines print
// ZW and get no tax or net columns.
bool zwolniona(const std::string& vat) {
    return vat.find('Z') != std::string::npos || vat.find('z') != std::string::npos;
}

}  // namespace

// Starts a new copy at row `odstep` of page 1; numer_ is kept so the continuation heads of every
// copy carry the same number.
void DrukFaktury::poczatek(int odstep) {
    wiersz_ = odstep;
    strona_ = 1;
}

// The threshold is checked before writing, so with the default 60 a row that would land on row 60
// goes to the next page instead.
void DrukFaktury::linia(const std::string& t, int prog) {
    if (wiersz_ >= prog) nastepna();
    core::druk_at(wiersz_++, kLewy, t);
}

// Takes two rows of the old page beyond the threshold (the rule and the note), ejects, then writes
// the new head on row 0 and leaves row 1 blank, so text resumes on row 2.
void DrukFaktury::nastepna() {
    core::druk_at(wiersz_++, kLewy, std::string(kSzer, '-'));
    core::druk_at(wiersz_, kLewy, pad_left(S("Ciąg dalszy na następnej stronie..."_mz), kSzer));
    core::druk_eject();
    ++strona_;
    wiersz_ = 0;
    // The page label is built first so the head's left text is padded to leave exactly its width;
    // "Strona 2" is 8 wide, so the left part fills 114 of the 122 columns.
    const std::string s = "Strona " + std::to_string(strona_);
    core::druk_at(wiersz_++, kLewy, pad_right(S("Ciąg dalszy faktury nr "_mz) + numer_, kSzer - s.size()) + s);
    ++wiersz_;
}

std::string DrukFaktury::prawo(const std::string& lewa, const std::string& prawa) {
    // The left text is cut to keep at least one space before the right text; with a right text 20
    // wide, the left keeps at most 101 characters and is padded to 102.
    const std::size_t l = std::min<std::size_t>(lewa.size(), kSzer - prawa.size() - 1);
    return pad_right(lewa.substr(0, l), kSzer - prawa.size()) + prawa;
}

std::string DrukFaktury::ilosc_tekst(Decimal q) {
    std::string s = q.str(10, 3);
    // A whole quantity trades its ".000" for four spaces so the width stays 10 and the digits keep
    // their columns; 5.000 prints as "     5" followed by four spaces.
    if (s.size() >= 4 && s.substr(s.size() - 4) == ".000") s.replace(s.size() - 4, 4, "    ");
    return s;
}

void DrukFaktury::sprzedawca(sys::Date data, const std::string& sprzedaz) {
    const core::RunState& rs = core::rs();
    auto fp = [](const char* p) { return pole("FIRMA", p); };
    const std::string d = data_kropki(data);
    // The town comes from the shop-list entry whose number matches the current store; with several
    // matches the last one wins, and with none only the date is printed.
    std::string miasto;
    for (const core::SklepListy& s : rs.LISTA_SKLEPOW)
        if (s.numer == rs.NRMAG) miasto = ALLTRIM(s.miasto);
    linia(prawo("SPRZEDAWCA : " + fp("NAZWA"), miasto.empty() ? d : miasto + ", " + d));
    linia(prawo("             " + fp("ADRES"), sprzedaz));
    if (!fp("BANK").empty()) linia("             " + fp("BANK"));
    if (!fp("INNE").empty()) linia("             " + fp("INNE"));
    if (!fp("IDENT").empty() || !fp("NUMER").empty()) linia("             " + fp("IDENT") + " " + fp("NUMER"));
}

void DrukFaktury::nabywca(const std::string& sposob, int dni, sys::Date termin) {
    auto op = [](const char* p) { return pole("ODBIORCA", p); };
    std::string t;
    // An explicit due date wins over a day count; a count of 0 or less leaves the right side of
    // the address line empty.
    if (!termin.empty()) t = S("Termin zapłaty - do dnia "_mz) + data_kropki(termin);
    else if (dni == 1) t = S("Termin zapłaty - 1 dzień"_mz);
    else if (dni > 0) t = S("Termin zapłaty - "_mz) + std::to_string(dni) + " dni";
    linia(prawo("NABYWCA :   " + op("NAZWA"), S("Sposób zapłaty : "_mz) + sposob));
    linia(prawo("             " + op("ADRES"), t));
    // CZY_ODB equal to "T" turns BANK and INNE into a separate recipient block at the end instead
    // of buyer lines; that block is printed only when both fields are filled.
    const bool odbiorca = op("CZY_ODB") == "T";
    if (!odbiorca) {
        if (!op("BANK").empty()) linia("             " + op("BANK"));
        if (!op("INNE").empty()) linia("             " + op("INNE"));
    }
    if (!op("IDENT").empty() || !op("NUMER").empty()) linia("             " + op("IDENT") + " " + op("NUMER"));
    if (odbiorca && !op("BANK").empty() && !op("INNE").empty()) {
        linia("ODBIORCA:    " + op("BANK"));
        linia("             " + op("INNE"));
    }
}

void DrukFaktury::kolumny(sys::Date data, bool rabat, bool vat_pozycji) {
    // The document's year picks the symbol heading the same way pozycja picks between pkwiu and
    // sww, so the heading always names the printed column.
    const std::string symbol = data.year >= 2003 ? "SYMBOL PKWiU/CN" : "SYMBOL SWW";
    std::string n = pad_right(symbol, 18) + " " + pad_right("NAZWA TOWARU", szer_nazwy(rabat)) +
                    S(" J-M      ILOŚĆ CENA BRUTTO"_mz);
    n += rabat ? S("  PRZED RABAT.     RABAT PO RABACIE"_mz) : S("    WARTOŚĆ"_mz);
    n += " VAT";
    if (vat_pozycji) n += S("      KWOTA WARTOŚĆ NETTO"_mz);
    linia(std::string(kSzer, '-'));
    linia(n);
    linia(std::string(kSzer, '-'));
}

void DrukFaktury::pozycja(sys::Date data, const std::string& pkwiu, const std::string& sww, const std::string& nazwa,
                          const std::string& jm, Decimal ilosc, Decimal cena, Decimal rabat, const std::string& vat,
                          bool rabat_kolumny, bool vat_pozycji) {
    // The value before the discount is rounded to 2 places before the discount is taken off; 3 ×
    // 1.35 gives 4.05, less a 0.50 discount 3.55. Tax and net derive from that after-discount
    // value.
    const Decimal przed = (ilosc * cena).rounded(2);
    const Decimal wartosc = przed - rabat;
    const std::string v = ALLTRIM(vat);
    const std::size_t sn = szer_nazwy(rabat_kolumny);
    // Each column is padded and then cut to its width, so a long name never shifts the columns to
    // its right.
    std::string t = pad_right(data.year >= 2003 ? pkwiu : sww, 18).substr(0, 18) + " " + pad_right(nazwa, sn).substr(0, sn) +
                    " " + pad_right(jm, 3).substr(0, 3) + " " + ilosc_tekst(ilosc) + " " + cena.str(10, 2) + " " +
                    przed.str(11, 2);
    if (rabat_kolumny) t += " " + rabat.str(9, 2) + " " + wartosc.str(11, 2);
    t += " " + (zwolniona(v) ? std::string("ZW ") : pad_left(v, 2) + "%");
    if (vat_pozycji && !zwolniona(v)) {
        // podatek derives the line tax from the after-discount value and the rate; the net printed
        // is that value less the tax.
        const Decimal p = podatek(wartosc, v);
        t += " " + p.str(10, 2) + " " + (wartosc - p).str(11, 2);
    }
    linia(t);
}

Decimal DrukFaktury::ramka(const Sloty& s, const core::TabVatu& tab) {
    Decimal vat_razem(0, 2);
    // The slots are printed in the order kolejnosc_ramki gives. The zero and exempt slots are
    // labelled by their kind, the others by the table's rate text with a percent sign.
    for (int x : kolejnosc_ramki(s, tab)) {
        const Decimal b = s.brutto[static_cast<std::size_t>(x)];
        const Decimal v = s.vat(x, tab);
        vat_razem += v;
        const std::string st =
            x == kZero ? "0%" : x == kZwolniona ? "ZW" : ALLTRIM(tab.stawki[static_cast<std::size_t>(x)]) + "%";
        linia(std::string(60, ' ') + pad_left(st, 4) + " " + b.str(12, 2) + " " + v.str(12, 2) + " " + (b - v).str(12, 2));
    }
    // The total row takes the gross total from s.razem and the tax from the summed slot taxes, so
    // the net total is their difference, not a sum of the printed nets.
    linia(std::string(57, ' ') + " RAZEM:" + s.razem.str(12, 2) + " " + vat_razem.str(12, 2) + " " +
          (s.razem - vat_razem).str(12, 2));
    return vat_razem;
}

void DrukFaktury::podpisy(const std::string& lewa_tytul, const std::string& prawa_tytul, const std::string& odbiera) {
    // Breaking from row 51 on keeps the blank row and the four signature rows together: they then
    // end before linia's threshold of 60 and never split across pages.
    gdy_pelna(51);
    pusta();
    linia(prawo(lewa_tytul, prawa_tytul));
    linia(prawo(odbiera, ALLTRIM(core::rs().NAZWISKO_OPERATORA)));
    linia(prawo(std::string(40, '.'), std::string(43, '.')));
    linia(prawo(S("Imię i nazwisko                 podpis            "_mz),
                S("Imię i nazwisko                 podpis            "_mz)));
}

}  // namespace torva::invoicing
