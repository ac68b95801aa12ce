/*
 * Prints the note of one purchasing document. JEDEN_DOWOD reads the current header, collects the
 * stock-operation rows keyed by counterpart, date, kind and number, reads each row with its card
 * and, when a repricing log exists, its earlier price, then asks for copies and style before
 * printing. Stocktaking sheets ('S', 'K') go to the sheet-page printers instead. Counterparts
 * whose exchange code starts with PRASA or PRASB get the Prasa layout, which pairs delivery and
 * return lines; all others get Notatka, the receipt or issue note with per-rate totals. Both build
 * columns from a width list and restart page numbers and totals on each copy.
 */
#include "purchasing/document_notes.h"

#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/print_choice.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_amounts.h"
#include "core/vat_table.h"
#include "purchasing/sheet_pages.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <array>
#include <optional>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
using core::Zaokraglenie;
namespace key = console::key;

namespace {

// Copies a view into an owned string so that _mz literals can be joined with +.
std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(const char* c) { return console::parse_colour(c); }
using catalogue::liczba;
using catalogue::pole;
// A field's value trimmed at both ends; header fields used in keys and comparisons are read with
// pole instead, untrimmed.
std::string tekst(const xbase::Table& t, std::string_view n) { return core::ALLTRIM(pole(t, n)); }

// The value is scaled to an integer of `dec` decimals (12.5 with dec 2 becomes 1250) and rendered
// through a display-only numeric field with the picture.
std::string obraz(Decimal v, int dec, const char* picture) {
    std::int64_t s = v.in(dec);
    return console::field_display(console::Field::numeric(0, 0, s, dec, picture));
}

// An eight-character yyyymmdd becomes yyyy.mm.dd; any other length, blank included, comes back
// unchanged.
std::string data_dok(std::string_view yyyymmdd) {
    const std::string d(yyyymmdd);
    if (d.size() != 8) return d;
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}

// The rules of a printout: box-drawing or plain characters.
struct Kreski {
    // pion and poziom are the vertical and horizontal strokes; the other nine are joints named by
    // position: l/s/p for left, middle, right and g/s/d for the top, middle and bottom rule (lg is
    // the top-left corner, ss the middle cross, pd the bottom-right corner).
    std::string pion, poziom, lg, sg, pg, ls, ss, ps, ld, sd, pd;
};
Kreski kreski(bool ladne) {
    if (ladne)
        return {T("│"_mz), T("─"_mz), T("┌"_mz), T("┬"_mz), T("┐"_mz), T("├"_mz), T("┼"_mz),
                T("┤"_mz), T("└"_mz), T("┴"_mz), T("┘"_mz)};
    // The plain style uses + for every joint, so one rule function serves both styles.
    return {"|", "-", "+", "+", "+", "+", "+", "+", "+", "+", "+"};
}

// A rule over columns of the widths: left, middle and right joints.
std::string regula(const std::vector<int>& szer, const std::string& poziom, const std::string& l, const std::string& s,
                   const std::string& p) {
    // Each column adds its width in horizontal strokes followed by the middle joint, the last one
    // the right joint: widths {3,2} with ├ ┼ ┤ give "├───┼──┤".
    std::string w = l;
    for (std::size_t i = 0; i < szer.size(); ++i) {
        for (int j = 0; j < szer[i]; ++j) w += poziom;
        w += i + 1 < szer.size() ? s : p;
    }
    return w;
}
// Cells are padded to their column widths and missing cells print blank: widths {3,2} with cells
// {"A"} give "│A  │  │".
std::string wiersz(const std::vector<int>& szer, const std::vector<std::string>& komorki, const std::string& pion) {
    std::string w = pion;
    for (std::size_t i = 0; i < szer.size(); ++i)
        w += core::pad_right(i < komorki.size() ? komorki[i] : std::string(), static_cast<std::size_t>(szer[i])) + pion;
    return w;
}
std::string srodek(std::string_view t, int szer) {
    // Half of the spare room, rounded down, goes on the left, and the rest is padding: "%" in
    // width 7 gives three blanks, "%", three blanks. Text wider than the column gets no left
    // padding.
    const int l = std::max(0, (szer - static_cast<int>(t.size())) / 2);
    return core::pad_right(std::string(static_cast<std::size_t>(l), ' ') + std::string(t), static_cast<std::size_t>(szer));
}

// The rate of a VAT label ("23", "ZW"): nothing for "ZW" and blanks.
std::optional<Decimal> stawka(std::string_view vat) {
    // An empty result makes callers treat the rate as zero or skip it.
    const std::string v = core::ALLTRIM(vat);
    if (v.empty() || v == "ZW") return std::nullopt;
    return Decimal::parse(v);
}

// The six slots of a summary by rate: the four rates of the document date, "0", "ZW".
struct Sloty {
    std::array<std::string, 4> etykiety{};
    std::array<Decimal, 6> kwoty{};
    // "ZW" goes to slot 5; a blank or zero rate to slot 4; otherwise the rate is matched
    // numerically against the four labels of the document date. A rate not among them gives -1,
    // and every caller then leaves the amount out of the per-rate totals.
    int slot(std::string_view vat) const {
        const std::string v = core::ALLTRIM(vat);
        if (v == "ZW") return 5;
        auto s = stawka(v);
        if (!s || s->is_zero()) return 4;
        for (int i = 0; i < 4; ++i)
            if (Decimal::parse(etykiety[static_cast<std::size_t>(i)]) == s) return i;
        return -1;
    }
    // Every label is five characters wide so the amounts after it line up: rate "8" gives " 8 % ".
    std::string etykieta(int i) const {
        if (i == 4) return " 0 % ";
        if (i == 5) return "ZW   ";
        return core::pad_left(core::ALLTRIM(etykiety[static_cast<std::size_t>(i)]), 2) + " % ";
    }
};

// The opening questions: copies (0 cancels) and the style. Nothing when cancelled.
struct Wybor {
    int kopie = 1;
    bool ladne = false;
};
// In Windows mode (XDOS_WIN 2) the fancy style is forced and the style menu is never shown.
// Without `pytaj` nothing is shown at all and one copy comes back with the default style.
std::optional<Wybor> zapytaj(const std::string& tytul, bool pytaj) {
    Wybor w;
    const bool windows = core::rs().XDOS_WIN == 2;
    w.ladne = windows;
    if (!pytaj) return w;
    // The screen is restored right after the copies form, before the style menu opens, so the menu
    // draws over the original screen.
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 20, 12, 59, ro);
    auto& s = console::console().screen();
    s.put(9, 21, srodek(tytul, 38), kol("GR+/B"));
    s.put(11, 23, T("ILE EGZEMPLARZY DRUKOWAĆ"_mz), kol("W+/B"));
    core::PODPO(T("Wpisz liczbę określającą ilość egzemplarzy do wydruku, F10 - Rezygnacja"_mz));
    std::int64_t ile = 1;
    // The picture "9" allows one digit, so at most nine copies.
    std::vector<console::Field> f{console::Field::numeric(11, 50, ile, 0, "9")};
    const auto r = console::read_form(f);
    core::REST_EK(ek);
    // Both an unsaved form and zero copies cancel the whole print.
    if (!r.saved || ile <= 0) return std::nullopt;
    w.kopie = static_cast<int>(ile);
    if (!windows) {
        core::WyborDruku wd;
        wd.top = 10;
        wd.left = 31;
        wd.pozycje = {" SZYBKI WYDRUK ", T(" ŁADNY WYDRUK  "_mz)};
        wd.podpowiedz = T("Wskaż rodzaj wydruku i naciśnij ENTER, F10 - Rezygnacja"_mz);
        const int k = core::wybierz_pozycje(wd);
        // Choice 0 (no choice) cancels; choice 2 is the fancy style, anything else the fast one.
        if (k == 0) return std::nullopt;
        w.ladne = k == 2;
    }
    return w;
}

// The header values of the current document.
struct Naglowek {
    // kontrahent, data, ro, dowod and koszty stay untrimmed because they are compared with raw
    // fields of other tables and joined into the SS index key.
    std::string kontrahent, data, ro, dowod, numer, czy_v, data_r, koszty;
    Decimal zakup_t, towary_z, towary_d, vat_d;
    std::array<Decimal, 6> faktura{};  // first, second, third, fourth rate, 0, ZW
};
Naglowek naglowek(const xbase::Table& d) {
    Naglowek n;
    n.kontrahent = pole(d, "KONTRAHENT");
    n.data = pole(d, "DATA");
    n.ro = pole(d, "RO");
    n.dowod = pole(d, "DOWOD");
    n.numer = tekst(d, "NUMER");
    n.czy_v = tekst(d, "CZY_V");
    n.data_r = tekst(d, "DATA_R");
    n.koszty = pole(d, "KOSZTY");
    n.zakup_t = liczba(d, "ZAKUP_T");
    n.towary_z = liczba(d, "TOWARY_Z");
    n.towary_d = liczba(d, "TOWARY_D");
    n.vat_d = liczba(d, "VAT_D");
    // The six fields fill the slots in Sloty order: the first four by position for the four rates
    // of the date, then the 0 slot, then ZW.
    const char* pola[] = {"FAKTURA_22", "FAKTURA_7", "FAKTURA_3", "FAKTURA_17", "FAKTURA_0", "FAKTURA_ZW"};
    for (std::size_t i = 0; i < 6; ++i) n.faktura[i] = liczba(d, pola[i]);
    return n;
}

// One line of the document with what the note prints of it.
struct Linia {
    std::uint32_t rekord = 0;
    std::string kod, kod_kasa, nazwa, jednostka, vat, rodzajt;
    Decimal ilosc, cena_z, cena_d, cena_stara;
    // Set when cena_stara came from the repricing log rather than from the card; the printed line
    // then gets a "*" marker.
    bool z_przecen = false;
};

// The document's stock-operation rows in their order (SS); `zera`: rows of
// quantity 0 too.
std::vector<std::uint32_t> wiersze_dokumentu(xbase::Table& ob, const Naglowek& n) {
    std::vector<std::uint32_t> w;
    // The order and record of the operations table are saved here and restored at the end, so the
    // caller's position is not disturbed.
    const int ord = ob.order();
    const std::uint32_t rec = ob.recno();
    // The run state's SS tag name, or "SS" followed by the store number when it is blank.
    const std::string tag = core::rs().SS.empty() ? std::string("SS") + std::to_string(core::rs().NRMAG) : core::rs().SS;
    if (ob.set_order(tag)) {
        // The key must match the index layout: counterpart padded to five characters, then date,
        // kind and number as stored. Rows are taken while the current key starts with it, so they
        // come in index order.
        const std::string klucz = core::pad_right(n.kontrahent, 5) + n.data + n.ro + n.dowod;
        if (ob.seek(xbase::Value::of_text(klucz), true))
            for (; !ob.eof() && ob.current_key().compare(0, klucz.size(), klucz) == 0; ob.skip()) w.push_back(ob.recno());
    } else {
        // Without the tag every row is scanned and compared field by field, so rows come in
        // physical order.
        for (ob.go_top(); !ob.eof(); ob.skip())
            if (pole(ob, "TRESC") == core::pad_right(n.kontrahent, 5) && pole(ob, "DATA") == n.data &&
                pole(ob, "RO") == n.ro && pole(ob, "DOWOD") == n.dowod)
                w.push_back(ob.recno());
    }
    ob.set_order(ord);
    // A saved record of 0 or beyond the table is not gone back to.
    if (rec > 0 && rec <= ob.record_count()) ob.go(rec);
    return w;
}

// The row read with its card and, for its previous price, the repricing log.
Linia linia(xbase::Table& ob, std::uint32_t rekord, xbase::Table& karty, xbase::Table* przeceny) {
    auto& r = core::rs();
    // The table is left on this row; wiersze_dokumentu already restored the caller's position, and
    // JEDEN_DOWOD moves the documents table back itself.
    ob.go(rekord);
    Linia l;
    l.rekord = rekord;
    l.kod = tekst(ob, "KOD");
    l.ilosc = liczba(ob, "ILOSC");
    l.cena_z = liczba(ob, "CENA_Z");
    l.cena_d = liczba(ob, "CENA_D");
    l.vat = tekst(ob, "VAT");
    l.kod_kasa = tekst(ob, "KOD_K");
    // szukaj_kodu may change the card table's order, so it is restored after the lookup.
    const int ord = karty.order();
    // The code is converted with atoi, so a non-numeric code is looked up as 0. A found card
    // supplies the register code, name, unit and earlier price; the row's own VAT wins unless
    // blank.
    if (catalogue::szukaj_kodu(karty, r.KODY, std::atoi(l.kod.c_str()))) {
        l.kod_kasa = tekst(karty, "KOD_KASA");
        l.nazwa = tekst(karty, "NAZWA");
        l.jednostka = tekst(karty, "JEDNOSTKA");
        l.rodzajt = tekst(karty, "RODZAJT");
        l.cena_stara = liczba(karty, "CENA_STARA");
        if (l.vat.empty()) l.vat = tekst(karty, "VAT");
    }
    karty.set_order(ord);
    // Among the log entries of the row's date, the first with the same code, document number and
    // supplier gives the earlier price; without one the card's CENA_STARA stands.
    if (przeceny) {
        const std::string data = pole(ob, "DATA"), dowod = core::ALLTRIM(pole(ob, "DOWOD")),
                          dostawca = core::ALLTRIM(pole(ob, "TRESC"));
        const int po = przeceny->order();
        if (przeceny->set_order("PRZECENY") && przeceny->seek(xbase::Value::of_text(data), true))
            for (; !przeceny->eof() && pole(*przeceny, "DATA") == data; przeceny->skip())
                if (tekst(*przeceny, "KOD") == l.kod && tekst(*przeceny, "OBROT_D") == dowod &&
                    tekst(*przeceny, "DOSTAWCA") == dostawca) {
                    l.cena_stara = liczba(*przeceny, "CENA_S");
                    l.z_przecen = true;
                    break;
                }
        przeceny->set_order(po);
    }
    return l;
}

// A packaging line is kept out of the goods totals and marked "O".
bool opakowanie(const Linia& l) { return l.rodzajt == "O" || l.rodzajt == "o"; }

// Net retail price: ROUND(CENA_D / (100 + VAT) * 100, 2).
Decimal netto(const Linia& l) { return core::CENA_NETTO(l.cena_d, l.vat); }

// On purchase: (net retail − purchase) × 100 / purchase. On retail: (gross − purchase) × 100 /
// gross at six decimals, less the VAT share of the rate. Gross 12.30, purchase 10.00, VAT 23:
// 18.699187 − 18.70 rounds to 0.00, since the net price equals the purchase price.
Decimal marza(const Linia& l, bool od_zakupu) {
    if (od_zakupu) return Decimal::divide((netto(l) - l.cena_z) * Decimal::whole(100), l.cena_z, 2);
    const Decimal m = Decimal::divide((l.cena_d - l.cena_z) * Decimal::whole(100), l.cena_d, 6);
    return (m - UPROSC_VAT(stawka(l.vat).value_or(Decimal()))).rounded(2);
}

// The character printer's page length now.
int dlugosc_strony() {
    // The first I_WIERSZY entry, but never fewer than 20 rows.
    const auto& r = core::rs();
    return std::max(20, r.I_WIERSZY[0]);
}

// ---- the receipt and issue note ----------------------------------------------

const std::vector<int> kSzer{13, 5, 30, 3, 9, 10, 11, 10, 10, 10, 11, 2, 7};
// The width the page header, title and signatures align to. The table itself takes the widths of
// kSzer (131) plus 14 bars, i.e. 145 characters, plus up to two markers after the last bar.
constexpr int kSzerokosc = 154;

class Notatka {
public:
    Notatka(const Naglowek& n, std::string nazwa_kontrahenta, std::string koszt, bool ladne)
        : n_(n), kto_(std::move(nazwa_kontrahenta)), koszt_(std::move(koszt)), k_(kreski(ladne)),
          przychod_(n.ro == "p" || n.ro == "P"), od_zakupu_(sys::file_exists("C_ZAKUP.DBF")) {
        // The four rates of the document date label slots 0–3, which receive the purchase value of
        // each line.
        auto tv = core::U_TAB_VATU(n.data);
        for (std::size_t i = 0; i < 4; ++i) przyjeto_.etykiety[i] = tv.stawki[i];
    }

    // One copy; false when the operator stopped it.
    bool drukuj(const std::vector<Linia>& linie) {
        // Each copy renumbers its pages from 1 and rebuilds its totals, so the same object can
        // print every copy.
        strona_ = 0;
        przyjeto_.kwoty = {};
        towary_z_ = towary_d_ = opak_z_ = opak_d_ = Decimal();
        naglowek_strony(false);
        for (std::size_t i = 0; i < linie.size(); ++i) {
            // A new page starts before a line that would reach the last two rows.
            if (core::PROW() + 2 >= dlugosc_strony()) {
                core::druk_eject();
                naglowek_strony(false);
            }
            pozycja(linie[i]);
            if (core::PRZERWAC(true)) return false;
            // No rule after the last line; the bottom rule follows the loop.
            if (i + 1 == linie.size()) break;
            // When the next line will not fit, the table closes with the bottom rule before the
            // break instead of a middle rule.
            if (core::PROW() + 1 + 2 >= dlugosc_strony()) druk(regula(kSzer, k_.poziom, k_.ld, k_.sd, k_.pd));
            else druk(regula(kSzer, k_.poziom, k_.ls, k_.ss, k_.ps));  // ODDZIEL: the rule between lines
        }
        druk(regula(kSzer, k_.poziom, k_.ld, k_.sd, k_.pd));  // ODDZIEL_DOL: the bottom rule after the last line
        // With fewer than five rows left the totals move to a new page whose head is closed by a
        // bottom rule, since no line follows it.
        if (dlugosc_strony() - core::PROW() < 5) {
            core::druk_eject();
            naglowek_strony(true);
        }
        sumy();
        return true;
    }

private:
    // Prints on the row after the current one, starting at the given column.
    void druk(const std::string& t, int kolumna = 0) { core::druk_at(core::PROW() + 1, kolumna, t); }

    // WYDR88: the page header; `zamknij` closes the columns under the heads.
    void naglowek_strony(bool zamknij) {
        auto& r = core::rs();
        ++strona_;
        const std::string strona = "STRONA " + std::to_string(strona_);
        core::druk_at(0, 0, r.FIRMA + ", " + core::ALLTRIM(r.VEDUV));
        core::druk_at(0, kSzerokosc - static_cast<int>(strona.size()), strona);
        std::string tytul;
        const std::string z_dnia = " Z DNIA " + data_dok(n_.data);
        if (przychod_) {
            const std::string d = "DOSTAWCA : " + kto_;
            core::druk_at(1, kSzerokosc - static_cast<int>(d.size()), d);
            // CZY_V "R" titles the receipt as a bill; any other value as a document.
            tytul = T("DOWÓD PRZYJĘCIA "_mz) + (n_.czy_v == "R" ? "RACHUNKU NR " : "DOWODU NR ") + n_.numer + z_dnia;
        } else {
            const std::string d = "ODBIORCA : " + kto_;
            core::druk_at(1, kSzerokosc - static_cast<int>(d.size()), d);
            tytul = T("DOWÓD WYDANIA NR "_mz) + n_.numer + z_dnia;
        }
        core::druk_at(2, std::max(0, (kSzerokosc - static_cast<int>(tytul.size())) / 2), tytul);
        if (!koszt_.empty()) druk(koszt_, std::max(0, kSzerokosc - static_cast<int>(koszt_.size())));
        if (!n_.data_r.empty()) druk("Data rejestracji: " + data_dok(n_.data_r));
        druk("");
        druk(regula(kSzer, k_.poziom, k_.lg, k_.sg, k_.pg));
        // The heads: the purchase and retail groups over their columns, then each column.
        const int zakup = kSzer[5] + 1 + kSzer[6], detal = kSzer[7] + kSzer[8] + kSzer[9] + kSzer[10] + 3;
        std::string g = k_.pion;
        for (int i = 0; i < 5; ++i) g += std::string(static_cast<std::size_t>(kSzer[static_cast<std::size_t>(i)]), ' ') + k_.pion;
        g += srodek("Z A K U P", zakup) + k_.pion + srodek("D E T A L", detal) + k_.pion +
             std::string(static_cast<std::size_t>(kSzer[11]), ' ') + k_.pion + srodek("%", kSzer[12]) + k_.pion;
        druk(g);
        druk(wiersz(kSzer,
                    {srodek("KOD", kSzer[0]), "KOD Z", srodek("N A Z W A", kSzer[2]), "J.M", T("  ILOŚĆ"_mz), "   CENA",
                     T("  WARTOŚĆ"_mz), "  NETTO", "CENA POP.", "  BRUTTO", T("  WARTOŚĆ"_mz), "V.",
                     od_zakupu_ ? "C.ZAKUP" : "C.DETAL"},
                    k_.pion));
        if (zamknij) druk(regula(kSzer, k_.poziom, k_.ld, k_.sd, k_.pd));
        else druk(regula(kSzer, k_.poziom, k_.ls, k_.ss, k_.ps));
    }

    void pozycja(const Linia& l) {
        // Values are rounded per line before summing, so every total is a sum of rounded values.
        // Packaging and goods keep separate totals, and the purchase value also goes to the line's
        // rate slot unless the rate is not among the date's four.
        const Decimal wz = (l.ilosc * l.cena_z).rounded(2), wd = (l.ilosc * l.cena_d).rounded(2);
        if (opakowanie(l)) {
            opak_z_ += wz;
            opak_d_ += wd;
        } else {
            towary_z_ += wz;
            towary_d_ += wd;
        }
        const int s = przyjeto_.slot(l.vat);
        if (s >= 0) przyjeto_.kwoty[static_cast<std::size_t>(s)] += wz;
        std::string t = wiersz(kSzer,
                               {l.kod_kasa, core::pad_left(l.kod, 5), l.nazwa, l.jednostka,
                                core::CALKOWITE(obraz(l.ilosc, 3, "99999.999")), obraz(l.cena_z, 2, "999 999.99"),
                                obraz(wz, 2, "9999 999.99"), obraz(netto(l), 2, "999 999.99"),
                                obraz(l.cena_stara, 2, "@Z 999 999.99"), obraz(l.cena_d, 2, "999 999.99"),
                                obraz(wd, 2, "9999 999.99"), core::pad_left(l.vat, 2), obraz(marza(l, od_zakupu_), 2, "9999.99")},
                               k_.pion);
        // After the closing bar: "*" for an earlier price from the repricing log, then "O" for
        // packaging.
        t += l.z_przecen ? "*" : " ";
        if (opakowanie(l)) t += "O";
        druk(t);
    }

    void sumy() {
        const Decimal zakup = towary_z_ + opak_z_, detal = towary_d_ + opak_d_;
        // "R A Z E M :" under the name, the values under their columns.
        int kol_wz = 1, kol_wd = 1;
        // Starting columns of the purchase-value and retail-value columns: 1 + the widths before
        // them + one bar each, i.e. 1 + 70 + 6 = 77 and 1 + 111 + 10 = 122. Each total is
        // right-aligned to the end of its column.
        for (std::size_t i = 0; i < kSzer.size(); ++i) {
            if (i < 6) kol_wz += kSzer[i] + 1;
            if (i < 10) kol_wd += kSzer[i] + 1;
        }
        const int wiersz_sumy = core::PROW() + 1;
        // Positions the head at column 20 with empty text so that only "R A Z E M :" is printed in
        // bold; narrow print is set back after it.
        core::druk_at(wiersz_sumy, 20, "");
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst("R A Z E M :");
        core::druk_kod(core::EMUL("B_WASKO"));
        const std::string z = obraz(zakup, 2, "@Z 9999 999 999.99"), d = obraz(detal, 2, "9 999 999 999.99");
        core::druk_at(wiersz_sumy, kol_wz + kSzer[6] - static_cast<int>(z.size()), z);
        core::druk_at(wiersz_sumy, kol_wd + kSzer[10] - static_cast<int>(d.size()), d);
        druk("");

        // The summary block: three columns, each of its non-zero rows.
        Sloty faktura = przyjeto_;
        // The same rate labels, but the amounts are the header's invoice amounts instead of those
        // added up from the lines.
        faktura.kwoty = n_.faktura;
        std::vector<std::string> k1, k2, k3;
        // Column one holds the invoice amounts, column two the received amounts per rate plus any
        // difference ZAKUP_T − TOWARY_Z, column three the totals of goods and packaging, margin
        // and VAT.
        const char* kol1 = "Na dowodzie dostawy ";
        for (int i = 0; i < 6; ++i)
            if (!faktura.kwoty[static_cast<std::size_t>(i)].is_zero())
                k1.push_back(kol1 + faktura.etykieta(i) + obraz(faktura.kwoty[static_cast<std::size_t>(i)], 2, "9 999 999.99"));
        for (int i = 0; i < 6; ++i)
            if (!przyjeto_.kwoty[static_cast<std::size_t>(i)].is_zero())
                k2.push_back(T("Przyjęto "_mz) + przyjeto_.etykieta(i) +
                             obraz(przyjeto_.kwoty[static_cast<std::size_t>(i)], 2, "9 999 999.99"));
        const Decimal roznica = n_.zakup_t - n_.towary_z;
        if (!roznica.is_zero()) k2.push_back(T("Różnica "_mz) + "     " + obraz(roznica, 2, "9 999 999.99"));
        // Retail minus purchase minus VAT; for RO other than r/R the purchase is ZAKUP_T instead
        // of TOWARY_Z. TOWARY_D 123.00, TOWARY_Z 90.00, ZAKUP_T 100.00, VAT_D 23.00: 10.00 for r,
        // 0.00 otherwise.
        Decimal marza_d = n_.towary_d - n_.towary_z - n_.vat_d;
        if (n_.ro != "r" && n_.ro != "R") marza_d += n_.towary_z - n_.zakup_t;
        const std::pair<std::string_view, Decimal> podsumowanie[] = {
            {"Towary w cenach zakupu netto    ", towary_z_},
            {"                detalicznych    ", towary_d_},
            {"Opakowania w cenach zakupu      ", opak_z_},
            {"Opakowania w cenach detalicznych", opak_d_},
            {"Marża w cenach detalicznych     "_mz, marza_d},
            {"VAT w cenach detalicznych       ", n_.vat_d},
        };
        // Zero rows are left out, so the columns can differ in length; they are printed side by
        // side at columns 0, 50 and 100 for as many rows as the longest has.
        for (const auto& [etykieta, kwota] : podsumowanie)
            if (!kwota.is_zero()) k3.push_back(std::string(etykieta) + obraz(kwota, 2, "9 999 999.99"));
        const std::size_t ile = std::max({k1.size(), k2.size(), k3.size()});
        for (std::size_t i = 0; i < ile; ++i) {
            const int w = core::PROW() + 1;
            if (i < k1.size()) core::druk_at(w, 0, k1[i]);
            if (i < k2.size()) core::druk_at(w, 50, k2[i]);
            if (i < k3.size()) core::druk_at(w, 100, k3[i]);
        }

        // The signatures.
        druk("");
        druk("");
        // Dotted signature lines at the left and right edges of the 154-character width, with the
        // caption centred in bold on the row below.
        const std::string kropki(40, '.');
        const int w = core::PROW() + 1;
        core::druk_at(w, 0, kropki);
        core::druk_at(w, kSzerokosc - static_cast<int>(kropki.size()), kropki);
        const std::string podpisy = T("Podpisy osób materialnie odpowiedzialnych"_mz);
        core::druk_at(w + 1, (kSzerokosc - static_cast<int>(podpisy.size())) / 2, "");
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(podpisy);
        core::druk_kod(core::EMUL("B_WASKO"));
    }

    Naglowek n_;
    std::string kto_, koszt_;
    Kreski k_;
    bool przychod_, od_zakupu_;
    int strona_ = 0;
    Sloty przyjeto_;
    Decimal towary_z_, towary_d_, opak_z_, opak_d_;
};

// ---- the press delivery -------------------------------------------------------

class Prasa {
public:
    // Delivery and return slots carry the same four rates of the document date.
    Prasa(const Naglowek& n, std::string dostawca, bool ladne) : n_(n), kto_(std::move(dostawca)), k_(kreski(ladne)) {
        auto tv = core::U_TAB_VATU(n.data);
        for (std::size_t i = 0; i < 4; ++i) vat_d_.etykiety[i] = vat_z_.etykiety[i] = tv.stawki[i];
    }

    // Unlike Notatka it reports no stop to the caller, so JEDEN_DOWOD prints every copy even after
    // a stop.
    void drukuj(const std::vector<Linia>& linie) {
        strona_ = 0;
        naglowek_strony();
        Decimal dz, dd, zz, zd;
        vat_d_.kwoty = vat_z_.kwoty = {};
        int lp = 0;
        for (std::size_t i = 0; i < linie.size(); ++i) {
            const Linia& d = linie[i];
            const Linia* z = nullptr;
            // A line followed by one of the same code takes that line as its return and consumes
            // it, so one row shows both. A third line of the same code starts a new row.
            if (i + 1 < linie.size() && linie[i + 1].kod == d.kod) z = &linie[++i];
            // Rows where both quantities are zero are skipped and take no number, so L.p counts
            // printed rows only.
            if (d.ilosc.is_zero() && (!z || z->ilosc.is_zero())) continue;
            // With fewer than three rows left the table is closed by a bottom rule before the page
            // break.
            if (core::PROW() + 3 >= dlugosc_strony()) {
                druk(regula(kSzer_, k_.poziom, k_.ld, k_.sd, k_.pd));
                core::druk_eject();
                naglowek_strony();
            }
            const Decimal wzd = (d.ilosc * d.cena_z).rounded(2), wdd = (d.ilosc * d.cena_d).rounded(2);
            dz += wzd;
            dd += wdd;
            // Retail values gather per rate for the VAT line; 0 % and ZW lines add nothing there.
            dodaj_vat(vat_d_, d.vat, wdd);
            // Ten delivery cells; a return adds five more, filling the fifteen columns, while a
            // row without one leaves them blank.
            std::vector<std::string> k{core::pad_left(std::to_string(++lp), 3), d.kod_kasa, core::pad_left(d.kod, 5), d.nazwa,
                                       obraz(d.cena_z, 2, "@Z 9999.99"), obraz(d.cena_d, 2, "@Z 9999.99"),
                                       core::pad_left(d.vat, 2), obraz(d.ilosc, 0, "@Z 999999"), obraz(wzd, 2, "@Z 999 999.99"),
                                       obraz(wdd, 2, "@Z 999 999.99")};
            if (z) {
                const Decimal wzz = (z->ilosc * z->cena_z).rounded(2), wdz = (z->ilosc * z->cena_d).rounded(2);
                zz += wzz;
                zd += wdz;
                // A return with a blank rate takes the delivery's rate.
                dodaj_vat(vat_z_, z->vat.empty() ? d.vat : z->vat, wdz);
                for (auto s : {obraz(z->cena_z, 2, "@Z 9999.99"), obraz(z->cena_d, 2, "@Z 9999.99"),
                               obraz(z->ilosc, 0, "@Z 999999"), obraz(wzz, 2, "@Z 999 999.99"), obraz(wdz, 2, "@Z 999 999.99")})
                    k.push_back(s);
            }
            druk(wiersz(kSzer_, k, k_.pion));
            // A stop ends this copy without totals or signatures.
            if (core::PRZERWAC(true)) return;
        }
        druk(regula(kSzer_, k_.poziom, k_.ld, k_.sd, k_.pd));
        // RAZEM under the four value columns.
        int kol = 1;
        std::vector<int> lewe;
        for (int s : kSzer_) {
            lewe.push_back(kol);
            kol += s + 1;
        }
        const int w = core::PROW() + 1;
        core::druk_at(w, lewe[3], "RAZEM");
        auto pod = [&](int c, Decimal v) {
            const std::string t = obraz(v, 2, "@Z 999 999.99");
            core::druk_at(w, lewe[static_cast<std::size_t>(c)] + kSzer_[static_cast<std::size_t>(c)] - static_cast<int>(t.size()), t);
        };
        pod(8, dz);
        pod(9, dd);
        pod(13, zz);
        pod(14, zd);
        // The VAT line is printed only when either side has VAT, each amount under its
        // retail-value column.
        const Decimal vd = suma(vat_d_), vz = suma(vat_z_);
        if (!vd.is_zero() || !vz.is_zero()) {
            const int w2 = core::PROW() + 1;
            core::druk_at(w2, lewe[3], "VAT w cenach detalicznych");
            if (!vd.is_zero()) pod2(w2, lewe, 9, vd);
            if (!vz.is_zero()) pod2(w2, lewe, 14, vz);
        }
        const Decimal detal = dd + zd, zakup = dz + zz, vat = vd + vz;
        druk("");
        // A one-column box 44 wide at column 20; the margin row is retail − purchase − VAT over
        // delivery and returns together.
        const int szer = 44, lewa = 20;
        druk(regula({szer}, k_.poziom, k_.lg, k_.sg, k_.pg), lewa);
        const std::pair<std::string_view, Decimal> pola[] = {{"Wartość w cenach detalicznych"_mz, detal},
                                                         {"                     zakupu", zakup},
                                                         {"VAT w cenach detalicznych", vat},
                                                         {"Marża"_mz, detal - zakup - vat}};
        for (const auto& [e, v] : pola)
            druk(k_.pion + " " + core::pad_right(std::string(e), 29) + obraz(v, 2, "9 999 999.99") + "  " + k_.pion,
                 lewa);
        druk(regula({szer}, k_.poziom, k_.ld, k_.sd, k_.pd), lewa);
        druk("");
        const std::string kropki(40, '.');
        const int wp = core::PROW() + 1;
        core::druk_at(wp, 0, kropki);
        // The line width is 144, so the right dotted line starts at 104 and the bold caption at
        // (144 − 41) / 2 = 51.
        core::druk_at(wp, szerokosc() - 40, kropki);
        core::druk_at(wp + 1, (szerokosc() - 41) / 2, "");
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(T("Podpisy osób materialnie odpowiedzialnych"_mz));
        core::druk_kod(core::EMUL("B_WASKO"));
    }

private:
    void druk(const std::string& t, int kolumna = 0) { core::druk_at(core::PROW() + 1, kolumna, t); }
    // Width of a full table line: 1 for the first bar plus each column and its bar, 144 for these
    // widths.
    int szerokosc() const {
        int s = 1;
        for (int x : kSzer_) s += x + 1;
        return s;
    }
    void pod2(int w, const std::vector<int>& lewe, int c, Decimal v) {
        const std::string t = obraz(v, 2, "@Z 999 999.99");
        core::druk_at(w, lewe[static_cast<std::size_t>(c)] + kSzer_[static_cast<std::size_t>(c)] - static_cast<int>(t.size()), t);
    }
    // Retail values gathered per rate; the VAT of each rate from its total.
    static void dodaj_vat(Sloty& s, const std::string& vat, Decimal detal) {
        // Slots 4 (0 %), 5 (ZW) and -1 (rate not in the table) are ignored, since they carry no
        // VAT.
        const int i = s.slot(vat);
        if (i >= 0 && i < 4) s.kwoty[static_cast<std::size_t>(i)] += detal;
    }
    // VAT is taken from each rate's gross total once, not per line, at the rate of that slot's
    // label.
    static Decimal suma(const Sloty& s) {
        Decimal v;
        for (std::size_t i = 0; i < 4; ++i) {
            const Decimal st = stawka(s.etykiety[i]).value_or(Decimal());
            v += core::vat_w_brutto(s.kwoty[i], st);
        }
        return v;
    }

    void naglowek_strony() {
        auto& r = core::rs();
        ++strona_;
        const int szer = szerokosc();
        const std::string strona = "STRONA " + std::to_string(strona_);
        core::druk_at(0, 0, r.FIRMA + ", " + core::ALLTRIM(r.VEDUV));
        core::druk_at(0, szer - static_cast<int>(strona.size()), strona);
        // CZY_V "V" titles the note as an invoice; any other value as a document.
        const std::string tytul = T("DOWÓD PRZYJĘCIA "_mz) + (n_.czy_v == "V" ? "FAKTURY" : "DOWODU") + " NR " + n_.numer +
                                  " Z DNIA " + data_dok(n_.data);
        core::druk_at(2, std::max(0, (szer - static_cast<int>(tytul.size())) / 2), "");
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(tytul);
        core::druk_kod(core::EMUL("B_WASKO"));
        core::druk_at(3, 0, "DOSTAWCA : " + kto_);
        druk(regula(kSzer_, k_.poziom, k_.lg, k_.sg, k_.pg));
        // The DOSTAWA group spans columns 4–9 plus five bars (47); ZWROTY spans columns 10–14 plus
        // four bars (44).
        const int dost = kSzer_[4] + kSzer_[5] + kSzer_[6] + kSzer_[7] + kSzer_[8] + kSzer_[9] + 5;
        const int zwr = kSzer_[10] + kSzer_[11] + kSzer_[12] + kSzer_[13] + kSzer_[14] + 4;
        std::string g = k_.pion;
        for (int i = 0; i < 4; ++i) g += std::string(static_cast<std::size_t>(kSzer_[static_cast<std::size_t>(i)]), ' ') + k_.pion;
        g += srodek("DOSTAWA", dost) + k_.pion + srodek("ZWROTY", zwr) + k_.pion;
        druk(g);
        druk(wiersz(kSzer_,
                    {"L.p", srodek("KOD", kSzer_[1]), "KOD Z", srodek("PISMO", kSzer_[3]), " CENA_Z", " CENA_D", "V.",
                     T(" ILOŚĆ"_mz), "WART.ZAKUP", "WART.DETAL", " CENA_Z", " CENA_D", T(" ILOŚĆ"_mz), "WART.ZAKUP",
                     "WART.DETAL"},
                    k_.pion));
        druk(regula(kSzer_, k_.poziom, k_.ls, k_.ss, k_.ps));
    }

    // Fifteen columns: number, register code, code, name, then price, retail price, rate, quantity
    // and both values of the delivery, then the same five without the rate for the return.
    const std::vector<int> kSzer_{3, 13, 5, 25, 7, 7, 2, 6, 10, 10, 7, 7, 6, 10, 10};
    Naglowek n_;
    std::string kto_;
    Kreski k_;
    int strona_ = 0;
    Sloty vat_d_, vat_z_;
};

}  // namespace

// The VAT share of a gross amount in percent, 100·v / (100 + v) at two decimals: 23 gives 18.70, 8
// gives 7.41.
Decimal UPROSC_VAT(Decimal v) {
    return Decimal::divide(Decimal::whole(100) * v, Decimal::whole(100) + v, 2);
}

// Returns true once printing has been done; false when cancelled, on missing data or when a table
// or the printer cannot be had.
bool JEDEN_DOWOD(char rodzaj, std::string_view data, bool pytaj, const AliasyDowodu& aliasy) {
    rodzaj = static_cast<char>(rodzaj >= 'a' && rodzaj <= 'z' ? rodzaj - 32 : rodzaj);
    // Stocktaking sheets ('S' page, 'K' control strip) go to the sheet-page printers. In Windows
    // mode the strip is printed by JEDNAW_STRONA, which takes no copy count or style.
    if (rodzaj == 'S' || rodzaj == 'K') {
        // A stocktaking sheet: the page's own date is read with it.
        (void)data;
        const auto w = zapytaj(rodzaj == 'S' ? T("WYDRUK STRONY SPISU"_mz) : T("WYDRUK PASKA KONTROLNEGO"_mz), pytaj);
        if (!w) return false;
        if (rodzaj == 'K' && core::rs().XDOS_WIN == 2) JEDNAW_STRONA(aliasy);
        else JEDNA_STRONA(rodzaj, w->kopie, w->ladne, aliasy);
        return true;
    }
    auto& r = core::rs();
    xbase::Table* dowody = core::obszary().table(aliasy.dowody);
    // The header must be the documents table's current record; at its end nothing is asked or
    // printed.
    if (!dowody || dowody->eof()) return false;
    // The document record is remembered because reading the lines may move this table, and it is
    // gone back to after the lines are read.
    const std::uint32_t rek_dowodu = dowody->recno();
    const Naglowek n = naglowek(*dowody);

    // Blank aliases fall back to the run state's card and operations table names.
    const std::string karty = aliasy.karty.empty() ? r.KARTOTEKA : aliasy.karty;
    const std::string obroty = aliasy.obroty.empty() ? r.OBROT : aliasy.obroty;
    catalogue::UzycieTabeli k(karty, r.SCIEZKA + karty);
    catalogue::UzycieTabeli ob(obroty, r.SCIEZKA + obroty);
    // The supplier table is opened from the shop's path only for another shop; otherwise it is
    // opened by its bare name.
    catalogue::UzycieTabeli dost("DOSTAWCA", r.INNY_SKLEP ? r.SCIEZKA + "DOSTAWCA" : std::string("DOSTAWCA"));
    if (!k.ok() || !ob.ok() || !dost.ok()) return false;
    std::optional<catalogue::UzycieTabeli> przeceny;
    // The repricing log is optional; without it earlier prices come from the cards alone.
    if (sys::file_exists(r.SCIEZKA + "PRZECENY.DBF")) przeceny.emplace("PRZECENY", r.SCIEZKA + "PRZECENY", true);

    // The counterpart's name and exchange code.
    std::string nazwa, skrot_2;
    {
        xbase::Table& d = dost.t();
        const int ord = d.order();
        bool jest = false;
        // The counterpart is found by its short code padded to five characters, by index when the
        // tag exists, otherwise by scan. When none is found, its trimmed code prints as its name.
        if (d.set_order("DOSTAWCA")) jest = d.seek(xbase::Value::of_text(core::pad_right(n.kontrahent, 5)), false, true);
        else
            for (d.go_top(); !d.eof() && !jest; d.skip())
                if (pole(d, "SKROT") == core::pad_right(n.kontrahent, 5)) {
                    jest = true;
                    break;
                }
        if (jest) {
            nazwa = tekst(d, "NAZWA");
            skrot_2 = tekst(d, "SKROT_2");
        } else {
            nazwa = core::ALLTRIM(n.kontrahent);
        }
        d.set_order(ord);
    }
    // A cost document: its account and name.
    std::string koszt;
    // For a KOSZT document the first character of KOSZTY, taken as a byte, is the record number in
    // KOSZTY.DBF. A zero or out-of-range number, or a blank account, prints no cost line.
    if (core::ALLTRIM(n.kontrahent) == "KOSZT" && !core::ALLTRIM(n.koszty).empty() && sys::file_exists("KOSZTY.DBF")) {
        catalogue::UzycieTabeli ko("KOSZTY", "KOSZTY", true);
        if (ko.ok()) {
            const auto nr = static_cast<unsigned char>(n.koszty[0]);
            if (nr >= 1 && nr <= ko.t().record_count()) {
                ko.t().go(nr);
                // The account through "@R 999 999 999".
                const std::string konto = core::pad_right(pole(ko.t(), "KONTO"), 9);
                const std::string pokaz = konto.substr(0, 3) + " " + konto.substr(3, 3) + " " + konto.substr(6, 3);
                if (!core::ALLTRIM(konto).empty())
                    koszt = T("KOSZTY DZIAŁALNOŚCI ( "_mz) + pokaz + " ) - " + tekst(ko.t(), "NAZWA");
            }
        }
    }

    // A press counterpart is one whose exchange code starts with PRASA or PRASB.
    const bool prasa = skrot_2.rfind("PRASA", 0) == 0 || skrot_2.rfind("PRASB", 0) == 0;
    std::vector<Linia> linie;
    for (std::uint32_t w : wiersze_dokumentu(ob.t(), n)) {
        Linia l = linia(ob.t(), w, k.t(), przeceny && przeceny->ok() ? &przeceny->t() : nullptr);
        // Zero-quantity lines are dropped, except for press documents, whose zero lines keep the
        // delivery and return pairs in step.
        if (prasa || !l.ilosc.is_zero()) linie.push_back(std::move(l));
    }
    dowody->go(rek_dowodu);
    if (linie.empty()) {
        core::KOMUNIK({"Brak danych"});
        return false;
    }
    // Only 'P' gets the receipt title; the receipt or issue layout itself follows the header's RO
    // field.
    const bool przyjecie = rodzaj == 'P';
    const auto wybor = zapytaj(T(przyjecie ? "WYDRUK DOWODU PRZYJĘCIA"_mz : "WYDRUK DOWODU WYDANIA"_mz), pytaj);
    if (!wybor) return false;
    // Cancelled or failed printer selection ends the print after the questions.
    if (!core::DRUKARKA()) return false;
    const bool windows = r.XDOS_WIN == 2;
    if (prasa) {
        // DOWOD_PRASA: the press delivery's note, margin 8.
        core::druk_margines(8);
        core::druk_kod(core::EMUL("B_WASKO"));
        Prasa p(n, nazwa, wybor->ladne);
        for (int i = 0; i < wybor->kopie; ++i) {
            // Copies are separated by a page eject; each starts from page 1.
            if (i > 0) core::druk_eject();
            p.drukuj(linie);
        }
    } else {
        // Margin 5 in Windows mode, 3 otherwise, set once for all copies.
        core::druk_margines(windows ? 5 : 3);
        core::druk_kod(core::EMUL("B_WASKO"));
        Notatka notatka(n, nazwa, koszt, wybor->ladne);
        for (int i = 0; i < wybor->kopie; ++i) {
            if (i > 0) core::druk_eject();
            // A stop by the operator also ends the copies still to come.
            if (!notatka.drukuj(linie)) break;
        }
    }
    core::KDRUK(std::nullopt, 0, dlugosc_strony() + 1);
    return true;
}

}  // namespace torva::purchasing
