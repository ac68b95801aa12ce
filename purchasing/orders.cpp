/*
 * Builds a supplier's order proposal for each chosen shop, lets the user correct it, and keeps the
 * quantities in ZAMOW under a key of delivery date, supplier, barcode and shop VEDUV. ZAMOWIENIA
 * asks for the date and picks a supplier from KTO and the shops. For each shop, zamow_w_sklepie
 * opens that shop's tables and locks the supplier's record. It then runs PROPOZYCJA over the
 * supplier's offer rows in OD_KOGO, edits the rows in lista_propozycji while mirroring them into
 * the station's work table, and writes them back to ZAMOW. podsumowanie then shows the day's
 * orders over all shops, prints them and hands them to plik_zamowien, which writes the order file
 * set up by KONF_ZAMOWIEN in ZAMOW.QL. All routines share the run state core::rs() and the open
 * work areas core::obszary().
 */
#include "purchasing/orders.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/codepages.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/goods_lookup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

std::string T(std::string_view v) { return std::string(v); }
// Column rule used between the fields of every list line and printed order line here.
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// An absent field reads as empty text, so tables without a column still read cleanly; the text is
// the raw field, padding included.
std::string pole(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : std::string(t.raw(f));
}
// An absent field yields a default Decimal rather than failing.
Decimal liczba(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}
// Writes are silently skipped for fields the table does not have; the same holds for the Decimal
// overload below.
void wpisz(xbase::Table& t, const char* nazwa, std::string_view v) {
    const int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, v);
}
void wpisz(xbase::Table& t, const char* nazwa, Decimal v) {
    const int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}

// Opens plik under alias and, when porzadek is given, makes that tag the order. It returns false
// when either step fails, so callers can give up on a table without its index. A null porzadek
// keeps whatever order the open left.
bool otworz(const std::string& plik, const char* alias, const char* porzadek, bool indeks = true) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = indeks;
    if (!core::OTWORZ_DBF(plik, true, 5, op)) return false;
    return !porzadek || o.table(alias)->set_order(porzadek);
}

// Shows the date through core::data_tekst when its text parses as a date, otherwise the raw text
// unchanged.
std::string data_pokaz(const sys::Date& d) {
    if (auto c = core::STOD(d.text())) return core::data_tekst(*c);
    return d.text();
}

// ZAMOW.DBF is made with its layout when it is missing.
void zaloz_zamow() {
    // An existing ZAMOW.DBF is never touched; only a missing one is created from the ZAMOW schema
    // in the working directory.
    if (std::filesystem::exists(sys::resolve_path("ZAMOW.DBF"))) return;
    store::create_table(sys::resolve_path("."), *store::find_table(store::Home::Root, "ZAMOW"), store::Chain{});
}

// The proposal's work table <station>.DBF in the working directory.
const std::vector<xbase::FieldSpec> kRobocza = {
    {"DOSTAWA", 'C', 8, 0},   {"FIZYCZNIE", 'C', 5, 0}, {"KOD_Z", 'C', 5, 0},     {"LACZONE", 'C', 1, 0},
    {"NASZA", 'C', 30, 0},    {"KOD", 'C', 13, 0},      {"NAZWA", 'C', 30, 0},    {"STAN", 'N', 9, 3},
    {"SPRZEDAZ", 'N', 9, 3},  {"ILE_DNI", 'N', 2, 0},   {"DZIENNIE", 'N', 12, 5}, {"ROTACJA_S", 'N', 8, 1},
    {"ZAMOW", 'N', 9, 3},     {"ROTACJA_Z", 'N', 8, 1}, {"MAXIMUM", 'N', 4, 0},   {"STAN_MAX", 'N', 9, 3},
    {"ROTACJA_R", 'N', 8, 1}, {"STER_1", 'C', 1, 0},    {"KOLOR", 'C', 1, 0},     {"DOSTAWCA", 'C', 5, 0},
    {"VEDUV", 'C', 5, 0},     {"REKORD", 'N', 6, 0},    {"STER", 'C', 1, 0},
};

// The work table is named after the station, so stations working at the same time each get their
// own file.
std::filesystem::path plik_roboczy() { return sys::resolve_path(core::rs().STACJA + ".DBF"); }

// Both the table and its .CDX index are removed; errors, such as the files not existing, are
// swallowed by ec.
void usun_robocza() {
    std::error_code ec;
    sys::remove_file(plik_roboczy(), ec);
    sys::remove_file(sys::resolve_path(core::rs().STACJA + ".CDX"), ec);
}

// A value that does not fit its column is kept at the column's largest.
Decimal dopasuj(Decimal v, int szer, int dec) {
    // max becomes 10 to the number of integer digits: the width minus the decimals and minus the
    // point when there are decimals.
    std::int64_t max = 1;
    // Example: width 9 with 3 decimals leaves 5 integer digits, so max is 100000 and the cap is
    // 99999. A stock of 123456.7 is stored as 99999, and -200000 as -99999.
    for (int i = 0; i < szer - dec - (dec ? 1 : 0); ++i) max *= 10;
    const Decimal gora(max - 1, 0);
    if (v > gora) return gora;
    if (v < -gora) return -gora;
    // A value within range is only rounded to the column's decimals.
    return v.rounded(dec);
}

// Writes one proposal row into the work table's current record. The supplier and shop fields come
// from the proposal's shared data, not from the row.
void zapisz_wiersz(xbase::Table& t, const WierszZamowienia& w, const DanePropozycji& d) {
    wpisz(t, "DOSTAWA", d.dostawa.text());
    // The position number is left-padded to 5, so the text tags on FIZYCZNIE sort it numerically
    // ("    9" before "   10").
    wpisz(t, "FIZYCZNIE", core::pad_left(std::to_string(w.fizycznie), 5));
    wpisz(t, "KOD_Z", w.kod_z);
    wpisz(t, "LACZONE", std::string(1, w.laczone));
    wpisz(t, "NASZA", w.nasza);
    wpisz(t, "KOD", w.kod);
    wpisz(t, "NAZWA", w.nazwa);
    wpisz(t, "STAN", dopasuj(w.stan, 9, 3));
    wpisz(t, "SPRZEDAZ", dopasuj(w.sprzedaz, 9, 3));
    wpisz(t, "ILE_DNI", Decimal::whole(w.ile_dni));
    wpisz(t, "DZIENNIE", dopasuj(w.dziennie, 12, 5));
    wpisz(t, "ROTACJA_S", dopasuj(w.rotacja_s, 8, 1));
    wpisz(t, "ZAMOW", dopasuj(w.zamow, 9, 3));
    wpisz(t, "ROTACJA_Z", dopasuj(w.rotacja_z, 8, 1));
    wpisz(t, "MAXIMUM", dopasuj(Decimal::whole(w.maximum), 4, 0));
    wpisz(t, "STAN_MAX", dopasuj(w.stan_max, 9, 3));
    wpisz(t, "ROTACJA_R", dopasuj(w.rotacja_r, 8, 1));
    wpisz(t, "KOLOR", std::string(1, w.kolor));
    wpisz(t, "DOSTAWCA", d.skrot_2);
    wpisz(t, "VEDUV", d.veduv);
    wpisz(t, "REKORD", dopasuj(Decimal::whole(w.rekord), 6, 0));
}

// The work table made anew with its tags and the proposal's rows.
std::unique_ptr<xbase::Table> robocza(const std::vector<WierszZamowienia>& wiersze, const DanePropozycji& d) {
    // Any earlier work table of this station is deleted first, so the tags and rows always start
    // fresh.
    usun_robocza();
    auto t = xbase::Table::create(plik_roboczy(), kRobocza).table;
    xbase::TagOptions zam;
    // ZAMOWIONO indexes only rows with a positive order, keyed by position and mark.
    zam.condition = "ZAMOW > 0";
    t->create_tag("ZAMOWIONO", "FIZYCZNIE + LACZONE", zam);
    xbase::TagOptions lacz;
    // LACZONE indexes only rows of shared cards (marked "*" or "L").
    lacz.condition = "!EMPTY(LACZONE)";
    t->create_tag("LACZONE", "FIZYCZNIE", lacz);
    t->create_tag("KOD_Z", "KOD_Z");
    t->create_tag("FIZYCZNIE", "FIZYCZNIE + LACZONE");
    // Each row gets its own blank record; the commit follows once after all the rows.
    for (const auto& w : wiersze) {
        t->append_blank();
        zapisz_wiersz(*t, w, d);
    }
    t->commit();
    return t;
}

}  // namespace

// Recomputes the two coverage figures from the row's own order, stock, sales and day count.
void przelicz_dni(WierszZamowienia& w) {
    const Decimal dni = Decimal::whole(w.ile_dni);
    // Days the order alone covers. Example: 14 days, 28 sold, order 10 gives 140 / 28 = 5.0.
    w.rotacja_z = Decimal::divide(w.zamow * dni, w.sprzedaz, 1);
    // Days the order plus current stock cover. With a stock of 4 in the example above: (10 + 4) *
    // 14 / 28 = 7.0.
    w.rotacja_r = Decimal::divide((w.zamow + w.stan) * dni, w.sprzedaz, 1);
}

// Expects the card file (alias KARTOTEKA), OBROT, OD_KOGO ordered by DOSTAWCA, and ZAMOW ordered
// by ZAMOW to be open already. Each offer row of the supplier code becomes one row. A card met
// under a second barcode also gets a collective row. postep is called after each offer row is
// added.
std::vector<WierszZamowienia> PROPOZYCJA(const DanePropozycji& d,
                                         const std::function<void(const WierszZamowienia&)>& postep) {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table& ma = *o.table(r.KARTOTEKA);
    xbase::Table& ob = *o.table("OBROT");
    xbase::Table& oferty = *o.table("OD_KOGO");
    xbase::Table& zamow = *o.table("ZAMOW");
    // The offer code is padded to 5 to match the DOSTAWCA key width in OD_KOGO.
    const std::string kod_oferty = core::pad_right(d.oferta, 5);
    std::vector<WierszZamowienia> wiersze;
    // The card codes met so far: the row of the first barcode, and the
    // collective row once a second barcode of the card came.
    struct Karta {
        // Index in wiersze of the card's first row.
        std::size_t pierwszy = 0;
        // Set only once a second barcode of the card has appeared.
        std::optional<std::size_t> zbiorczy;
    };
    std::map<std::string, Karta> karty;
    const int f_dost = oferty.field_or_throw("DOSTAWCA");
    // The loop starts with a soft seek and stops at the first row whose DOSTAWCA differs, so only
    // this supplier's offers are read.
    for (oferty.seek(xbase::Value::of_text(kod_oferty), true); !oferty.eof() && oferty.raw(f_dost) == kod_oferty;
         oferty.skip()) {
        WierszZamowienia w;
        // The offer's record number is kept in the row so it can be traced back to OD_KOGO.
        w.rekord = oferty.recno();
        // Position numbers count the rows made so far, collective rows included; rows of one card
        // later share their card's number.
        w.fizycznie = static_cast<int>(wiersze.size()) + 1;
        w.kod = core::pad_right(pole(oferty, "KOD"), 13);
        // An offer marked "J" in STER_1 gets colour 2, and only such rows get a computed order
        // suggestion below.
        w.kolor = core::ALLTRIM(pole(oferty, "STER_1")) == "J" ? '2' : '3';
        w.nazwa = pole(oferty, "NAZWA");
        // Card data is read only when the barcode is not blank and sales::SZUKAJ_W_MA finds it.
        // Rows without a card keep empty card fields and get no figures.
        const bool karta = !core::ALLTRIM(w.kod).empty() && sales::SZUKAJ_W_MA(w.kod);
        if (karta) {
            w.kod_z = pole(ma, "KOD");
            w.nasza = pole(ma, "NAZWA");
            // Stock is the card's ILOSCK2 less DZISIAJ, with a negative result shown as 0.
            const Decimal stan = liczba(ma, "ILOSCK2") - liczba(ma, "DZISIAJ");
            w.stan = stan.sign() < 0 ? Decimal(0, 3) : stan.rounded(3);
            const int mx = static_cast<int>(liczba(ma, "MAXIMUM").in(0));
            // A card MAXIMUM of 0 is treated as 14 days.
            w.maximum = mx == 0 ? 14 : mx;
        }
        // Rows are grouped by the trimmed card code. An empty code never groups, so each such row
        // stands alone.
        const std::string klucz = core::ALLTRIM(w.kod_z);
        bool czlonek = false;
        // The first barcode of a card only records where its row will go. A later barcode makes
        // this row a member of the card.
        if (karta && !klucz.empty()) {
            auto it = karty.find(klucz);
            if (it == karty.end()) {
                karty[klucz] = Karta{wiersze.size(), std::nullopt};
            } else {
                Karta& k = it->second;
                if (!k.zbiorczy) {
                    // The first row is copied into the collective row and becomes a member.
                    WierszZamowienia z = wiersze[k.pierwszy];
                    // The copy takes the card's own name and colour 4, and never counts as having
                    // a kept order. The first row keeps its sales figures, which the copy now
                    // carries for the whole card.
                    z.laczone = '*';
                    z.kolor = '4';
                    z.nazwa = z.nasza;
                    z.bylo_zamowienie = false;
                    // The first row becomes a member too. Its position number equals the copy's,
                    // so the sort places the copy before it.
                    wiersze[k.pierwszy].laczone = 'L';
                    // The collective row's index is taken before the push, while wiersze.size()
                    // still points at its future slot.
                    k.zbiorczy = wiersze.size();
                    wiersze.push_back(z);
                }
                // Members share the collective row's position number, so they list together under
                // it.
                w.laczone = 'L';
                w.fizycznie = wiersze[*k.zbiorczy].fizycznie;
                czlonek = true;
            }
        }
        // Sales figures are computed only for single rows and first rows; members show blanks for
        // days (see dni_tekst).
        if (karta && !czlonek) {
            // sprzedaz_w_oknie gives the sales and the number of days with stock in the window of
            // d.dni days before the delivery date.
            const auto okno = sprzedaz_w_oknie(ob, w.kod_z, d.dostawa, d.dni);
            w.ile_dni = okno.dni_ze_stanem;
            w.sprzedaz = okno.sprzedano.rounded(3);
            // Worked example: 30 sold over 10 days gives 3.00000 a day. With a maximum of 14,
            // stan_max is 42; with a stock of 12, the suggestion is 42 - 12 = 30 and rotacja_s is
            // 12 * 10 / 30 = 4.0.
            w.dziennie = Decimal::divide(w.sprzedaz, Decimal::whole(w.ile_dni), 5);
            w.rotacja_s = Decimal::divide(w.stan * Decimal::whole(w.ile_dni), w.sprzedaz, 1);
            w.stan_max = (Decimal::whole(w.maximum) * w.dziennie).rounded(3);
            // Only colour-2 rows are suggested an order, rounded to whole units, and only when
            // stock is below stan_max.
            if (w.kolor == '2') {
                const Decimal brak = w.stan_max - w.stan;
                w.zamow = brak.sign() > 0 ? brak.rounded(0) : Decimal();
            }
        }
        if (karta) {
            // An order already kept for the date, supplier, barcode and shop wins.
            const std::string k = d.dostawa.text() + core::pad_right(d.skrot_2, 5) + w.kod + core::pad_right(d.veduv, 5);
            // The key is date, supplier (5), barcode (13) and shop VEDUV (5), the same layout
            // zamow_w_sklepie writes with.
            if (zamow.seek(xbase::Value::of_text(k), false, true)) {
                // A kept quantity replaces the suggestion, even 0, and bylo_zamowienie ensures a
                // kept row is written back later.
                w.zamow = liczba(zamow, "ILOSC");
                w.bylo_zamowienie = true;
            }
            // A member's quantity is added into its collective row, whose coverage is then
            // recomputed. The member's own coverage figures are left as they were.
            if (czlonek) {
                WierszZamowienia& z = wiersze[*karty[klucz].zbiorczy];
                z.zamow += w.zamow;
                przelicz_dni(z);
            } else {
                przelicz_dni(w);
            }
        }
        wiersze.push_back(w);
        if (postep) postep(wiersze.back());
    }
    // Display order, each collective row ("*") before its members ("L").
    std::stable_sort(wiersze.begin(), wiersze.end(), [](const WierszZamowienia& a, const WierszZamowienia& b) {
        // Rows are sorted by position number first.
        if (a.fizycznie != b.fizycznie) return a.fizycznie < b.fizycznie;
        // Within one position, "*" sorts before "L", so the collective row comes first;
        // stable_sort keeps the members in offer order.
        return a.laczone < b.laczone;
    });
    return wiersze;
}

// Whole quantities are shown without their decimals. Example: 12 gives "   12.000", whose point is
// at index 5, so it becomes "   12    "; 12.5 stays "   12.500". Strings of any other width are
// left alone.
std::string ilosc_zamowienia(Decimal ilosc) {
    std::string s = ilosc.str(9, 3);
    if (ilosc.rounded(3) == ilosc.rounded(0) && s.size() == 9 && s[5] == '.') s.replace(5, 4, "    ");
    return s;
}

// The file's first line holds the date, four spaces and the firm. Each goods line holds code (13),
// name (30), total quantity, then a VEDUV (5) and quantity for each shop. Lines are joined by CR
// LF with no trailing break, and each is converted by core::POL using the chosen code page strona.
std::string tresc_pliku_zamowien(std::string_view data, std::string_view firma, const std::vector<ZamowienieTowaru>& towary,
                                 int strona) {
    std::vector<std::string> linie;
    linie.push_back(std::string(data) + "    " + std::string(firma));
    for (const auto& t : towary) {
        std::string l = core::pad_right(t.kod, 13) + " " + core::pad_right(t.nazwa, 30) + " " + ilosc_zamowienia(t.razem);
        for (const auto& [skrot, ile] : t.sklepy) l += " " + core::pad_right(skrot, 5) + " " + ilosc_zamowienia(ile);
        linie.push_back(l);
    }
    std::string out;
    for (std::size_t i = 0; i < linie.size(); ++i) {
        if (i) out += "\r\n";
        out += core::POL(linie[i], 2, strona);
    }
    return out;
}

// Accepts only a bare file name. Empty, ".", "..", any path separator or drive colon, and any
// "..", are refused; for example "ZAM.TXT" passes while "..\\X" and "A:Z" fail.
bool prosta_nazwa_pliku(std::string_view nazwa) {
    const std::string n = core::ALLTRIM(nazwa);
    if (n.empty() || n == "." || n == "..") return false;
    if (n.find_first_of("/\\:") != std::string::npos) return false;
    return n.find("..") == std::string::npos;
}

// One line: the code-page number, the file name padded to 21, and the days left-padded to 2.
std::string linia_zamow_ql(const UstawieniaZamowien& u) {
    return std::to_string(u.strona) + core::pad_right(u.plik, 21) + core::pad_left(std::to_string(u.dni), 2);
}

namespace {

// ---- the proposal's screen ----------------------------------------------------

std::string dni_tekst(const WierszZamowienia& w, const Decimal& v) {
    // Members ("L") show blanks because their days are carried by the collective row. Other values
    // are capped to 7 wide with 1 decimal, so at most 99999.9.
    return w.laczone == 'L' ? std::string(7, ' ') : dopasuj(v, 7, 1).str(7, 1);
}

// "<>" opens a collective row and "+ " every other row.
std::string wiersz_listy(const WierszZamowienia& w) {
    std::string t = w.laczone == '*' ? "<>" : "+ ";
    t += core::pad_right(w.nazwa, 30);
    // Rows without a card code show "***" instead of figures.
    if (w.kod_z.empty() || core::ALLTRIM(w.kod_z).empty()) return t + kKreska + "   ***   ";
    return t + kKreska + dni_tekst(w, w.rotacja_s) + kKreska + dopasuj(w.zamow, 9, 3).str(9, 3) + kKreska +
           dni_tekst(w, w.rotacja_z) + kKreska + dni_tekst(w, w.rotacja_r);
}

// The name of the supplier of an offer code (through KTO), or "".
std::string nazwa_z_kto(std::string_view kod) {
    // KTO's order is switched to DOSTAWCA and left that way. An empty name is returned when KTO is
    // not open, the tag is missing or the code is not found.
    xbase::Table* kto = core::obszary().table("KTO");
    if (!kto || !kto->set_order("DOSTAWCA")) return std::string();
    if (!kto->seek(xbase::Value::of_text(core::pad_right(kod, 5)), false, true)) return std::string();
    return core::ALLTRIM(pole(*kto, "NAZWA"));
}

// F9: who else offers the row's barcode.
void inny_dostawca(const WierszZamowienia& w, const DanePropozycji& d) {
    // Colour 2 means this supplier's offer is marked "J", and such rows are reported as having the
    // only supplier without a search.
    if (w.kolor == '2') {
        core::KOMUNIK({"Jedyny dostawca"});
        return;
    }
    xbase::Table& of = *core::obszary().table("OD_KOGO");
    // The offer table's record and order are saved, because PROPOZYCJA's caller and this list rely
    // on OD_KOGO staying positioned.
    const std::uint32_t rek = of.recno();
    const std::string porzadek = of.order_name();
    // Offers of the same barcode are read in CENA order, and the first one from another supplier
    // wins.
    of.set_order("CENA");
    std::optional<std::pair<std::string, std::string>> inny;  // offer code, mark
    for (of.seek(xbase::Value::of_text(w.kod), true); !of.eof() && pole(of, "KOD") == w.kod; of.skip()) {
        if (core::ALLTRIM(pole(of, "DOSTAWCA")) == core::ALLTRIM(d.oferta)) continue;
        inny = {pole(of, "DOSTAWCA"), core::ALLTRIM(pole(of, "STER_1"))};
        break;
    }
    // The saved order and record are restored before any message is shown.
    of.set_order(porzadek);
    of.go(rek);
    if (!inny) {
        core::KOMUNIK({"Brak innej oferty na ten towar"});
        return;
    }
    // The other supplier's STER_1 mark "*" gives the first heading, anything else the second; the
    // name comes from KTO.
    core::KOMUNIK({inny->second == "*" ? "WYZNACZONY DOSTAWCA" : "REZERWOWY DOSTAWCA", nazwa_z_kto(inny->first)});
}

// The order of a row typed in; false on Esc.
bool wpisz_ilosc(int wiersz, int kolumna, Decimal& ilosc) {
    // The form edits the quantity as an integer count of thousandths. Example: 12.5 is edited as
    // 12500 under the picture 99999.999.
    std::int64_t v = ilosc.in(3);
    std::vector<console::Field> f{console::Field::numeric(wiersz, kolumna, v, 3, "99999.999")};
    if (!console::read_form(f).saved) return false;
    // A negative entry is stored as 0.
    if (v < 0) v = 0;
    ilosc = Decimal(v, 3);
    return true;
}

// The list of one shop's proposal; F10 and Esc end it.
void lista_propozycji(std::vector<WierszZamowienia>& wiersze, const DanePropozycji& d, xbase::Table& tab) {
    // Finds the work-table record by a linear scan on barcode, mark and position number. All three
    // are needed because members share a position and a collective row shares its first member's
    // barcode.
    auto zapisz_do_tabeli = [&](const WierszZamowienia& w) {
        for (tab.go_top(); !tab.eof(); tab.skip())
            if (pole(tab, "KOD") == w.kod && pole(tab, "LACZONE")[0] == w.laczone &&
                core::ALLTRIM(pole(tab, "FIZYCZNIE")) == std::to_string(w.fizycznie)) {
                zapisz_wiersz(tab, w, d);
                tab.commit();
                return;
            }
    };
    // F4 view: only rows with a positive order.
    bool tylko_zamowione = false;
    std::optional<int> tylko_karta;  // F7 then ENTER: the rows of one collective card
    // 1-based list position to reopen at after each action.
    int start = 1;
    // The whole area below the title is saved once and restored when the list ends.
    core::SavedArea calosc = core::SAVE_EK(2, 0, 24, 79);
    for (;;) {
        std::vector<std::size_t> widoczne;
        for (std::size_t i = 0; i < wiersze.size(); ++i) {
            const auto& w = wiersze[i];
            // The card view shows exactly one position number and ignores the ordered-only filter.
            if (tylko_karta && w.fizycznie != *tylko_karta) continue;
            if (!tylko_karta && tylko_zamowione && w.zamow.sign() <= 0) continue;
            widoczne.push_back(i);
        }
        // An empty view gives a message and drops the ordered-only filter.
        if (widoczne.empty()) {
            core::KOMUNIK({"Brak danych"});
            tylko_zamowione = false;
            // From an empty card view the list returns to the normal view and is redrawn.
            if (tylko_karta) {
                tylko_karta.reset();
                continue;
            }
            // Otherwise the full list is shown. The list ends only when the proposal has no rows
            // at all.
            widoczne.clear();
            for (std::size_t i = 0; i < wiersze.size(); ++i) widoczne.push_back(i);
            if (widoczne.empty()) break;
        }
        std::vector<std::string> linie;
        std::vector<bool> wyroznione;
        for (std::size_t i : widoczne) {
            linie.push_back(wiersz_listy(wiersze[i]));
            // Rows other than colour 2 are the marked ones in the list.
            wyroznione.push_back(wiersze[i].kolor != '2');
        }
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.header_rule = 2;
        core::RAMKA(3, 0, 21, 79, ro);
        ekran().put(4, 1, core::pad_right(T("  NAZWA TOWARU                  │ZAPAS D│ ZAMÓWIĆ │ ZAM. D│ RAZEM D"_mz), 78),
                    kol("GR+/B"));
        const std::string podpowiedz =
            tylko_karta ? T("F8:Korekta zamówienia  :F10:Powrót do poprzedniej tabeli"_mz)
            : tylko_zamowione
                ? T("F2:Pełna lista towarów :F7:Kody łączone   :F8:Korekta zamówienia :F10:Koniec"_mz)
                : T("F4:Towary zamówione  :F7: Kody łączone    :F8:Korekta zamówienia  :F10:Koniec"_mz);
        core::PODPO(podpowiedz);
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W,,,BG+/B";
        lo.marked = wyroznione;
        // The start position is clamped because the view may have shrunk since the last pass.
        lo.start = std::clamp(start, 1, static_cast<int>(linie.size()));
        // On every move, the top line shows how many rows share the highlighted row's position (a
        // card's barcodes plus its collective row) and its barcode. A collective row beeps when
        // idle.
        lo.handler_fn = [&](int tryb, int poz, int) {
            if (poz >= 1 && poz <= static_cast<int>(widoczne.size())) {
                const auto& w = wiersze[widoczne[static_cast<std::size_t>(poz - 1)]];
                int ile = 0;
                for (const auto& x : wiersze)
                    if (x.fizycznie == w.fizycznie) ++ile;
                std::string gora = " Pozycji: " + std::to_string(ile) + "  Kod: " + w.kod;
                if (w.laczone == '*') gora += "  KARTOTEKA ZBIORCZA ";
                ekran().put(2, 0, core::pad_right(gora, 80), kol("GR+/N"));
                if (w.laczone == '*' && tryb == ch::Idle) core::TON();
            }
            // Only the exception mode handles keys. Esc and F10 both end as F10, and the action
            // keys select the row with the key recorded.
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) {
                klawisz = key::F10;
                return int(ch::Leave);
            }
            if (k == key::F2 || k == key::F4 || k == key::F7 || k == key::F8 || k == key::F9) {
                klawisz = k;
                return int(ch::Select);
            }
            return int(ch::GoOn);
        };
        const int v = console::list_chooser({6, 1, 20, 78}, linie, lo);
        // Leaving the card view goes back to the list it came from; leaving the main view ends the
        // proposal's editing.
        if (v == 0 || klawisz == key::F10) {
            if (tylko_karta) {
                tylko_karta.reset();
                continue;
            }
            break;
        }
        start = v;
        WierszZamowienia& w = wiersze[widoczne[static_cast<std::size_t>(v - 1)]];
        if (klawisz == key::F4 || klawisz == key::F2) {
            // Switching to the view already shown, or switching at all inside a card view, only
            // beeps. Example: F4 while tylko_zamowione is already true.
            if (tylko_karta || (klawisz == key::F4) == tylko_zamowione) {
                core::TON();
                continue;
            }
            tylko_zamowione = klawisz == key::F4;
            start = 1;
        } else if (klawisz == key::F9) {
            // F9 is ignored on collective rows, since their barcode belongs to their first member.
            if (w.laczone != '*') inny_dostawca(w, d);
        } else if (klawisz == key::F8) {
            // A collective row's total is only changed through its members, so F8 on it shows a
            // hint.
            if (w.laczone == '*') {
                core::KOMUNIK({"KARTOTEKA ZBIORCZA", T("Wskaż konkretny towar z oferty"_mz)});
                continue;
            }
            // Rows without a card code cannot be given an order.
            if (core::ALLTRIM(w.kod_z).empty()) {
                core::TON();
                continue;
            }
            Decimal nowa = w.zamow;
            // The input field goes on the highlighted line, clamped to the window's last line (row
            // 20). Esc leaves the order unchanged.
            if (!wpisz_ilosc(6 + std::min(v - 1, 14), 45, nowa)) continue;
            // The difference, not the new value, goes to the collective row, which keeps it equal
            // to the sum of its card's orders.
            const Decimal roznica = nowa - w.zamow;
            w.zamow = nowa;
            przelicz_dni(w);
            // Each changed row is written back to the work table at once, so the table mirrors the
            // in-memory rows.
            zapisz_do_tabeli(w);
            if (w.laczone == 'L')
                for (auto& z : wiersze)
                    if (z.laczone == '*' && z.fizycznie == w.fizycznie) {
                        z.zamow += roznica;
                        przelicz_dni(z);
                        zapisz_do_tabeli(z);
                    }
        } else if (klawisz == key::F7) {
            // The collective cards of the proposal.
            std::vector<std::string> karty;
            // Parallel to karty: the position number of each collective row, used to set the card
            // view.
            std::vector<int> numery;
            for (const auto& z : wiersze)
                if (z.laczone == '*') {
                    karty.push_back(" " + core::pad_right(z.kod_z, 5) + " " + kKreska + " " + core::pad_right(z.nasza, 30));
                    numery.push_back(z.fizycznie);
                }
            // Without collective rows F7 only reports that there are none.
            if (karty.empty()) {
                core::KOMUNIK({T("Kody łączone nie występują"_mz)});
                continue;
            }
            core::SavedArea z = core::SAVE_EK(5, 15, 20, 62);
            core::RAMKA(5, 15, 20, 62, ro);
            ekran().put(6, 16, core::pad_right(T("  KOD  │ NAZWA \"NASZA\""_mz), 46), kol("GR+/B"));
            core::PODPO(T("ENTER:Tabela towarów tej kartoteki zbiorczej :F10:Powrót do poprzedniej tabeli"_mz));
            console::ListChooserOptions l2;
            l2.colours = "W+/B,N/W";
            const int k = console::list_chooser({8, 16, 19, 61}, karty, l2);
            core::REST_EK(z);
            if (k > 0) {
                // Choosing a card shows only that card's rows, starting at the top.
                tylko_karta = numery[static_cast<std::size_t>(k - 1)];
                start = 1;
            }
        }
    }
    core::REST_EK(calosc);
}

// ---- the summary over the shops -------------------------------------------------

std::vector<ZamowienieTowaru> zamowienia_dnia(xbase::Table& zamow, const std::string& data, const std::string& skrot_2) {
    // Gathers the supplier's orders for the date from every shop, grouped by barcode in the order
    // first met.
    std::vector<ZamowienieTowaru> out;
    std::map<std::string, std::size_t> gdzie;
    // The prefix is the date plus the supplier padded to 5, the leading part of the ZAMOW tag key.
    const std::string prefiks = data + core::pad_right(skrot_2, 5);
    zamow.set_order("ZAMOW");
    // A soft seek starts the walk, and the loop stops at the first record outside the prefix.
    for (zamow.seek(xbase::Value::of_text(prefiks), true); !zamow.eof(); zamow.skip()) {
        if (pole(zamow, "DATA") + pole(zamow, "SKROT_2") != prefiks) break;
        const Decimal ile = liczba(zamow, "ILOSC");
        // Records kept at 0 or below are left out, so a goods item whose orders are all 0 does not
        // appear.
        if (ile.sign() <= 0) continue;
        const std::string kod = pole(zamow, "KOD");
        auto it = gdzie.find(kod);
        // A new barcode starts an entry with a zero total, filled in below.
        if (it == gdzie.end()) {
            it = gdzie.emplace(kod, out.size()).first;
            out.push_back({kod, pole(zamow, "NAZWA"), Decimal(), {}, {}});
        }
        auto& t = out[it->second];
        t.razem += ile;
        // The shop list and the record numbers grow together, so sklepy[i] is stored in ZAMOW
        // record rekordy[i].
        t.sklepy.emplace_back(pole(zamow, "VEDUV"), ile);
        t.rekordy.push_back(zamow.recno());
    }
    return out;
}

// Column 0 sorts by code, 1 by the first four letters of the name, and 2 by total quantity,
// largest first; the sort is stable, so ties keep their earlier order.
void sortuj(std::vector<ZamowienieTowaru>& t, int kolumna) {
    std::stable_sort(t.begin(), t.end(), [kolumna](const ZamowienieTowaru& a, const ZamowienieTowaru& b) {
        if (kolumna == 0) return a.kod < b.kod;
        if (kolumna == 1) return a.nazwa.substr(0, 4) < b.nazwa.substr(0, 4);
        return a.razem > b.razem;
    });
}

// F5: the order printed, Pica, with a new page after line 60.
void drukuj(const std::vector<ZamowienieTowaru>& towary, const std::string& dostawca, const sys::Date& data) {
    auto& r = core::rs();
    // Nothing is printed when core::DRUKARKA reports no printer.
    if (!core::DRUKARKA()) return;
    const std::string naglowek =
        T("│ KOD TOWARU                NAZWA             VEDUV    ILOŚĆ       UWAGI   │"_mz);
    int w = 0, strona = 0;
    auto glowa = [&] {
        ++strona;
        core::druk_kod(core::EMUL("PICA"));
        core::druk_at(0, 0, "Zamawia : " + r.FIRMA);
        core::druk_at(0, 66, "STRONA " + std::to_string(strona));
        core::druk_at(1, 0, "Dostawca: " + dostawca);
        core::druk_at(3, 20, T("ZAMÓWIENIE NA DZIEŃ "_mz) + data_pokaz(data));
        core::druk_at(5, 0, naglowek);
        w = 6;
    };
    auto wiersz = [&](const std::string& kod, const std::string& nazwa, const std::string& sklep, const Decimal& ile) {
        core::druk_at(w++, 0, kKreska + " " + core::pad_right(kod, 13) + " " + core::pad_right(nazwa, 26) + " " +
                                  core::pad_right(sklep, 5) + " " + ilosc_zamowienia(ile) + "            " + kKreska);
        if (w > 60) {
            core::druk_eject();
            glowa();
        }
    };
    glowa();
    for (const auto& t : towary) {
        // Goods ordered by one shop take a single line with that shop. Otherwise a "Razem" total
        // line is followed by one line per shop with the code and name left blank.
        if (t.sklepy.size() == 1) {
            wiersz(t.kod, t.nazwa, t.sklepy[0].first, t.razem);
            continue;
        }
        wiersz(t.kod, t.nazwa, "Razem", t.razem);
        for (const auto& [skrot, ile] : t.sklepy) wiersz("", "", skrot, ile);
    }
    // core::KDRUK ends the print job.
    core::KDRUK();
}

// ENTER on a goods: its shop orders, F8 corrects one in ZAMOW under a record lock.
void sklepy_towaru(ZamowienieTowaru& t, xbase::Table& zamow) {
    // Lists one goods item's shop quantities; F8 corrects the chosen shop's quantity in ZAMOW and
    // in t itself.
    core::SavedArea z = core::SAVE_EK(5, 20, 20, 60);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    int start = 1;
    for (;;) {
        std::vector<std::string> linie;
        for (const auto& [skrot, ile] : t.sklepy) linie.push_back(" " + core::pad_right(skrot, 5) + " " + kKreska + " " + ilosc_zamowienia(ile));
        core::RAMKA(5, 20, 20, 60, ro);
        ekran().put(6, 21, core::pad_right(T(" VEDUV │ ZAMÓWIONO"_mz), 39), kol("GR+/B"));
        core::PODPO(T("F8:Korekta zamówionej ilości w tym sklepie :F10:Koniec i powrót na listę towarów"_mz));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            if (k == key::F8) {
                klawisz = k;
                return int(ch::Select);
            }
            return int(ch::GoOn);
        };
        const int v = console::list_chooser({8, 21, 19, 59}, linie, lo);
        if (v == 0) break;
        start = v;
        // Enter only keeps the list open; only F8 edits.
        if (klawisz != key::F8) continue;
        const std::size_t i = static_cast<std::size_t>(v - 1);
        core::PODPO(T("Możliwość skorygowania zamówionej ilości tego towaru"_mz));
        Decimal nowa = t.sklepy[i].second;
        // The field goes on the chosen line, clamped to the window's last line (row 19).
        if (!wpisz_ilosc(8 + std::min(v - 1, 11), 30, nowa)) continue;
        // The shop's own ZAMOW record is found through the record number kept by zamowienia_dnia.
        zamow.go(t.rekordy[i]);
        core::obszary().select("ZAMOW");
        // If the record lock fails, the quantity stays as it was both on disk and in t.
        if (!core::CHRON_REK(5)) continue;
        wpisz(zamow, "ILOSC", nowa);
        core::ODBLOK("ZAMOW");
        // The goods total moves by the difference, so it stays the sum of its shops.
        t.razem += nowa - t.sklepy[i].second;
        t.sklepy[i].second = nowa;
    }
    core::REST_EK(z);
}

// The summary's list; F5 prints, F10 ends. The list as it was left.
std::vector<ZamowienieTowaru> podsumowanie(const std::string& dostawca, const std::string& skrot_2, const sys::Date& data,
                                           const std::vector<std::string>& pominiete) {
    // Returns the goods as last sorted and corrected, because plik_zamowien writes the file from
    // this list rather than rereading ZAMOW.
    auto& o = core::obszary();
    xbase::Table& zamow = *o.table("ZAMOW");
    std::vector<ZamowienieTowaru> towary = zamowienia_dnia(zamow, data.text(), skrot_2);
    // The list starts sorted by total quantity, largest first.
    int kolumna = 2;
    sortuj(towary, kolumna);
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" ZAMÓWIENIE NA DZIEŃ "_mz) + data_pokaz(data) + " - " + core::ALLTRIM(dostawca) + " ");
    if (!pominiete.empty()) {
        std::string t = T(" Bez zamówienia (dostawca zajęty): "_mz);
        for (std::size_t i = 0; i < pominiete.size(); ++i) t += (i ? ", " : "") + core::ALLTRIM(pominiete[i]);
        ekran().put(22, 0, core::pad_right(T(t), 80), kol("GR+/N"));
    }
    // With no positive orders there is nothing to show, and the empty list stops the order file
    // from being written.
    if (towary.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(calosc);
        return towary;
    }
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    int start = 1;
    for (;;) {
        core::RAMKA(3, 0, 21, 58, ro);
        // The header of the current sort column is drawn in the highlight colour.
        const std::string kolumny[3] = {" KOD          ", kKreska + " NAZWA                        ", kKreska + T(" ILOŚĆ    "_mz)};
        int c = 1;
        for (int i = 0; i < 3; ++i) {
            ekran().put(4, c, kolumny[i], i == kolumna ? kol("GR+/R") : kol("GR+/B"));
            // The next header starts at the current one's width. That width is its UTF-8 length,
            // less 2 for the rule character, which takes three bytes in UTF-8 but one screen
            // column.
            c += static_cast<int>(text::mazovia_to_utf8(kolumny[i]).size() - (i ? 2 : 0));
        }
        core::RAMKA(3, 59, 10, 79, ro);
        ekran().put(4, 60, core::pad_right(T("VEDUV│ ZAMÓWIONO"_mz), 19), kol("GR+/B"));
        core::PODPO(T("ENTER:Przejście na okno sklepów    :F5:Wydruk zamówienia    :F10:Koniec i powrót"_mz));
        std::vector<std::string> linie;
        for (const auto& t : towary)
            linie.push_back(core::pad_right(t.kod, 13) + kKreska + core::pad_right(t.nazwa, 30) + kKreska + ilosc_zamowienia(t.razem));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = std::clamp(start, 1, static_cast<int>(linie.size()));
        // While moving through the list, the side window shows the first four shops of the
        // highlighted goods, and blanks the unused lines.
        lo.handler_fn = [&](int tryb, int poz, int) {
            if (poz >= 1 && poz <= static_cast<int>(towary.size())) {
                const auto& t = towary[static_cast<std::size_t>(poz - 1)];
                for (int i = 0; i < 4; ++i) {
                    std::string s;
                    if (static_cast<std::size_t>(i) < t.sklepy.size())
                        s = core::pad_right(t.sklepy[static_cast<std::size_t>(i)].first, 5) + kKreska +
                            ilosc_zamowienia(t.sklepy[static_cast<std::size_t>(i)].second);
                    ekran().put(6 + i, 60, core::pad_right(s, 19), kol("W+/B"));
                }
            }
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            if (k == key::Enter || k == key::F5 || k == key::Right || k == key::Left) {
                klawisz = k;
                return int(ch::Select);
            }
            return int(ch::GoOn);
        };
        const int v = console::list_chooser({6, 1, 20, 57}, linie, lo);
        if (v == 0) break;
        start = v;
        if (klawisz == key::Right || klawisz == key::Left) {
            // Right moves the sort one column on, and Left moves it back (adding 2 modulo 3).
            // Example: from column 0, Left gives 2.
            kolumna = (kolumna + (klawisz == key::Right ? 1 : 2)) % 3;
            sortuj(towary, kolumna);
            start = 1;
        } else if (klawisz == key::F5) {
            drukuj(towary, dostawca, data);
        } else {
            // Enter opens the shops window; its corrections change towary in place.
            sklepy_towaru(towary[static_cast<std::size_t>(v - 1)], zamow);
        }
    }
    core::REST_EK(calosc);
    return towary;
}

// The order file in the working directory, named and coded by ZAMOW.QL.
void plik_zamowien(const std::vector<ZamowienieTowaru>& towary, const sys::Date& data) {
    // The settings are read again, so any name saved by KONF_ZAMOWIEN is used.
    const UstawieniaZamowien u = ZAMOW_QL();
    // A name that is not a bare file name is refused, and no file is written.
    if (!prosta_nazwa_pliku(u.plik)) {
        core::KOMUNIK({T("NIEPOPRAWNA NAZWA PLIKU ZAMÓWIEŃ"_mz), "\"" + u.plik + "\"", T("Plik zamówień nie został utworzony"_mz)});
        return;
    }
    // The file always goes into the working directory under the plain name.
    const std::filesystem::path p = sys::resolve_path(u.plik);
    if (!core::zapisz_plik(p, tresc_pliku_zamowien(data_pokaz(data), core::rs().FIRMA, towary, u.strona)))
        core::KOMUNIK({T("BŁĄD TWORZENIA PLIKU "_mz) + "\"" + u.plik + "\""});
}

// The shops with communication configured, with their marks; F5 goes on.
std::optional<std::vector<core::SklepTab>> wybierz_sklepy(const std::string& nazwa, const sys::Date& data,
                                                          const std::string& skrot_2) {
    // Lets the user mark which active shops to order for. It returns the marked shops on F5
    // (possibly none) and nothing on Esc or F10.
    auto& r = core::rs();
    xbase::Table& zamow = *core::obszary().table("ZAMOW");
    // The shops come from the run state's CZYNNE_ZIREZU list.
    const std::vector<core::SklepTab> sklepy = r.CZYNNE_ZIREZU;
    if (sklepy.empty()) {
        core::KOMUNIK({"Brak danych"});
        return std::nullopt;
    }
    std::vector<bool> znak(sklepy.size(), false);
    // Shops that already have an order for this date and supplier start marked. The SKLEPAMI key
    // is date, supplier (5) and shop code (5).
    zamow.set_order("SKLEPAMI");
    for (std::size_t i = 0; i < sklepy.size(); ++i)
        znak[i] = zamow.seek(xbase::Value::of_text(data.text() + core::pad_right(skrot_2, 5) + core::pad_right(sklepy[i].skrot, 5)),
                             false, true);
    core::TYT(1, T(" ZAMÓWIENIA - "_mz) + core::ALLTRIM(nazwa) + " ");
    core::SavedArea z = core::SAVE_EK(3, 10, 22, 70);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 10, 21, 40, ro);
    ekran().put(4, 11, core::pad_right(" VEDUV", 29), kol("GR+/B"));
    const std::pair<std::string_view, std::string_view> klawisze[] = {
        {" F2 ", "Komplet sklepów"_mz}, {" ENTER ", "   Tak / nie"}, {" ESC ", "  Rezygnacja"}, {" F5 ", "  Zamówienia"_mz}};
    for (int i = 0; i < 4; ++i) {
        ekran().put(5 + 2 * i, 43, T(klawisze[i].first), kol("N/W"));
        ekran().put(5 + 2 * i, 51, T(klawisze[i].second), kol("W+/N"));
    }
    int start = 1;
    std::optional<std::vector<core::SklepTab>> wynik;
    for (;;) {
        std::vector<std::string> linie;
        for (std::size_t i = 0; i < sklepy.size(); ++i)
            linie.push_back((znak[i] ? "*" : " ") + core::pad_right(" " + sklepy[i].nazwa, 27));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            if (k == key::Enter || k == key::F2 || k == key::F5) {
                klawisz = k;
                return int(ch::Select);
            }
            return int(ch::GoOn);
        };
        const int v = console::list_chooser({6, 11, 20, 39}, linie, lo);
        if (v == 0) break;
        start = v;
        // F2 marks every shop and Enter toggles the highlighted one.
        if (klawisz == key::F2) std::fill(znak.begin(), znak.end(), true);
        else if (klawisz == key::Enter) znak[static_cast<std::size_t>(v - 1)] = !znak[static_cast<std::size_t>(v - 1)];
        else {
            // F5 returns the marked shops in list order; the vector is empty when none is marked.
            wynik.emplace();
            for (std::size_t i = 0; i < sklepy.size(); ++i)
                if (znak[i]) wynik->push_back(sklepy[i]);
            break;
        }
    }
    core::REST_EK(z);
    return wynik;
}

// The proposal of one shop run, corrected and written to ZAMOW. False when
// the shop was passed over (a table missing, the supplier held elsewhere).
bool zamow_w_sklepie(const core::SklepTab& s, const DanePropozycji& wspolne, bool& zajety) {
    // Switches to the shop with core::ZMIENNE and gives up when that fails. zajety is set only
    // when another station holds the supplier, so the caller can tell a busy supplier from a
    // missing table.
    auto& r = core::rs();
    auto& o = core::obszary();
    zajety = false;
    if (!core::ZMIENNE(s.numer)) return false;
    // The shop's tables are closed however the shop ends.
    struct Zamknij {
        // Runs on every return after the switch and closes the shop's tables by alias; ZAMOW and
        // KTO stay open.
        ~Zamknij() {
            auto& oo = core::obszary();
            for (const std::string& a : {std::string("DOST_Z"), std::string("OD_KOGO"), std::string("OBROT"),
                                         std::string("MAGA"), std::string("KODY"), core::rs().KARTOTEKA})
                if (oo.select(a)) oo.close_logged(oo.selected());
        }
    } zamknij;
    // A copy is taken so the shop's VEDUV does not leak into the next shop's proposal.
    DanePropozycji d = wspolne;
    // A computerised shop uses its own DOSTAWCA table; other shops use the one in the working
    // directory.
    const bool wlasni = s.skomputeryzowany;
    // The tables open in the order PROPOZYCJA needs; any failure passes the shop over without
    // setting zajety.
    if (!otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA.c_str(), nullptr) || !otworz(r.SCIEZKA + "KODY", "KODY", "KOD_K") ||
        !otworz(r.SCIEZKA + r.MAGA, "MAGA", nullptr, false) || !otworz(r.SCIEZKA + r.OBROT, "OBROT", r.OBROT.c_str()) ||
        !otworz("OD_KOGO", "OD_KOGO", "DOSTAWCA") ||
        !otworz(wlasni ? r.SCIEZKA + "DOSTAWCA" : std::string("DOSTAWCA"), "DOST_Z", "SKROT_2"))
        return false;
    xbase::Table& maga = *o.table("MAGA");
    maga.go_top();
    // The shop's VEDUV is the first MAGA record's SKROT, or the shop's own code when MAGA is
    // empty.
    d.veduv = maga.eof() ? s.skrot : core::pad_right(pole(maga, "SKROT"), 5);
    xbase::Table& dost = *o.table("DOST_Z");
    // A supplier missing from this shop's DOSTAWCA table passes the shop over.
    if (!dost.seek(xbase::Value::of_text(core::pad_right(d.skrot_2, 5)), false, true)) return false;
    // The supplier's record is held for the whole proposal: one station at a
    // time orders from one supplier.
    o.select("DOST_Z");
    // The lock taken here is released only at the end, after the orders are written.
    if (!core::CHRON_REK(1, true)) {
        zajety = true;
        core::KOMUNIK({"Na innym stanowisku", T("wykonywane jest zamówienie"_mz), "dla tego samego dostawcy", s.nazwa});
        return false;
    }
    core::TYT(1, " DOSTAWA " + data_pokaz(d.dostawa) + " / " + s.nazwa + " ");
    core::SavedArea okno = core::SAVE_EK(3, 0, 22, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(3, 0, 16, 79, ro);
    ekran().put(4, 1, core::pad_right(" NAZWA TOWARU", 78), kol("GR+/B"));
    std::vector<std::string> ostatnie;
    std::size_t n = 0;
    // Counts this supplier's offer rows for the progress bar.
    const std::size_t wszystkie = [&] {
        xbase::Table& of = *o.table("OD_KOGO");
        std::size_t k = 0;
        const std::string kod = core::pad_right(d.oferta, 5);
        for (of.seek(xbase::Value::of_text(kod), true); !of.eof() && pole(of, "DOSTAWCA") == kod; of.skip()) ++k;
        return k;
    }();
    // Shows the last 10 rows made and a bar of up to 12 blocks.
    auto postep = [&](const WierszZamowienia& w) {
        ++n;
        ostatnie.push_back(" " + core::pad_right(w.nazwa, 30) + " " + dopasuj(w.stan, 9, 3).str(9, 3) + " " +
                           dopasuj(w.sprzedaz, 9, 3).str(9, 3) + " " + core::pad_left(std::to_string(w.ile_dni), 3) + " " +
                           dopasuj(w.zamow, 9, 3).str(9, 3));
        if (ostatnie.size() > 10) ostatnie.erase(ostatnie.begin());
        for (std::size_t i = 0; i < ostatnie.size(); ++i) ekran().put(5 + static_cast<int>(i), 1, core::pad_right(ostatnie[i], 78), kol("W+/B"));
        // Example: 30 rows done of 120 gives 30 * 12 / 120 = 3 blocks. With no offers the bar is
        // drawn full.
        const std::size_t dl = wszystkie == 0 ? 12 : std::min<std::size_t>(n * 12 / wszystkie, 12);
        std::string p;
        for (std::size_t i = 0; i < dl; ++i) p += T("█"_mz);
        ekran().put(16, 34, core::pad_right(p, 12), kol("W+/B"));
        console::console().refresh();
    };
    // PROPOZYCJA looks up kept orders by the ZAMOW tag, so the order must be set before it runs.
    o.table("ZAMOW")->set_order("ZAMOW");
    std::vector<WierszZamowienia> wiersze = PROPOZYCJA(d, postep);
    core::REST_EK(okno);
    zaloz_zamow();
    // The work table is built from the proposal, edited together with it, and then closed and
    // deleted. The in-memory rows remain the source for ZAMOW.
    auto tab = robocza(wiersze, d);
    lista_propozycji(wiersze, d, *tab);
    tab->close();
    tab.reset();
    usun_robocza();
    // Every row with an order (not a collective row) goes to ZAMOW; a row
    // whose kept order was taken back to 0 keeps 0 there.
    xbase::Table& zamow = *o.table("ZAMOW");
    zamow.set_order("ZAMOW");
    for (const auto& w : wiersze) {
        // Collective rows are never written. A zero row is written only when it had a kept order,
        // so a kept order set back to 0 is stored as 0.
        if (w.laczone == '*' || (w.zamow.is_zero() && !w.bylo_zamowienie)) continue;
        const std::string k = d.dostawa.text() + core::pad_right(d.skrot_2, 5) + w.kod + core::pad_right(d.veduv, 5);
        o.select("ZAMOW");
        // An existing record is updated under a record lock; when the lock fails, that row is
        // skipped.
        if (zamow.seek(xbase::Value::of_text(k), false, true)) {
            if (!core::CHRON_REK(5)) continue;
        } else {
            // A new record gets its key fields; when the append fails, the row is skipped.
            if (!core::APPEND_B(5)) continue;
            wpisz(zamow, "DATA", d.dostawa.text());
            wpisz(zamow, "SKROT_2", d.skrot_2);
            wpisz(zamow, "KOD", w.kod);
            wpisz(zamow, "VEDUV", d.veduv);
        }
        // The quantity is fitted to the 9,3 column, and the name is rewritten on each write.
        wpisz(zamow, "ILOSC", dopasuj(w.zamow, 9, 3));
        wpisz(zamow, "NAZWA", w.nazwa);
        core::ODBLOK("ZAMOW");
    }
    // The supplier lock is released for other stations.
    o.select("DOST_Z");
    core::ODBLOK("DOST_Z");
    return true;
}

}  // namespace

// The order run: delivery date, supplier, shops, then a proposal for each shop, the summary and
// the order file.
void ZAMOWIENIA() {
    auto& r = core::rs();
    auto& o = core::obszary();
    // On every exit, this closes all work areas, switches back to the shop current at entry
    // (r.NRMAG, when above 0) and removes the station's work table.
    struct Zamknij {
        int sklep;
        ~Zamknij() {
            core::obszary().close_all_logged();
            if (sklep > 0) core::ZMIENNE(sklep);
            std::error_code ec;
            sys::remove_file(plik_roboczy(), ec);
        }
    } zamknij{r.NRMAG};
    // Without KTO.DBF there is no supplier list.
    if (!std::filesystem::exists(sys::resolve_path("KTO.DBF"))) {
        core::KOMUNIK({"Brakuje danych z systemu", "OFERTY"});
        return;
    }
    // ZAMOW.QL supplies the day window (dni) used for every shop.
    const UstawieniaZamowien u = ZAMOW_QL();
    // Today's date is offered as the default delivery date; cancelling the dialog ends the run.
    core::Date dzien = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(dzien, T(" DOSTAWA TOWARÓW "_mz), true)) return;
    const sys::Date dostawa = *sys::Date::parse(core::DTOS(dzien));
    zaloz_zamow();
    // ZAMOW is opened by SKLEPAMI for the shop marks; zamow_w_sklepie and zamowienia_dnia switch
    // it to ZAMOW later.
    if (!otworz("ZAMOW", "ZAMOW", "SKLEPAMI") || !otworz("KTO", "KTO", nullptr)) return;
    xbase::Table& kto = *o.table("KTO");
    struct Dostawca {
        std::string nazwa, skrot_2, oferta;
    };
    std::vector<Dostawca> dostawcy;
    // Suppliers are read in KTO's natural record order.
    kto.set_order(0);
    for (kto.go_top(); !kto.eof(); kto.skip())
        dostawcy.push_back({pole(kto, "NAZWA"), pole(kto, "SKROT_2"), pole(kto, "DOSTAWCA")});
    // Sorted only on the first five letters of the name, so ties keep the record order.
    std::stable_sort(dostawcy.begin(), dostawcy.end(),
                     [](const Dostawca& a, const Dostawca& b) { return a.nazwa.substr(0, 5) < b.nazwa.substr(0, 5); });
    if (dostawcy.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> linie;
    for (const auto& d : dostawcy) linie.push_back(" " + core::pad_right(d.nazwa, 20) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 28, 21, 51, ro);
    ekran().put(4, 29, core::pad_right(" DOSTAWCA", 22), kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    const int v = console::list_chooser({6, 29, 20, 50}, linie, lo);
    core::REST_EK(calosc);
    if (v == 0) return;
    const Dostawca dost = dostawcy[static_cast<std::size_t>(v - 1)];
    // Esc in the shop choice ends the run. An empty choice runs no shop and shows nothing.
    auto sklepy = wybierz_sklepy(dost.nazwa, dostawa, dost.skrot_2);
    if (!sklepy) {
        core::REST_EK(calosc);
        return;
    }
    DanePropozycji d;
    d.dostawa = dostawa;
    d.dni = u.dni;
    d.oferta = dost.oferta;
    d.skrot_2 = dost.skrot_2;
    bool zrobiony = false;
    std::vector<std::string> pominiete;
    for (const auto& s : *sklepy) {
        bool zajety = false;
        // A shop passed over for a missing table is neither counted as done nor named.
        if (zamow_w_sklepie(s, d, zajety)) zrobiony = true;
        else if (zajety) pominiete.push_back(s.nazwa);
    }
    // The summary and file follow only when at least one shop's orders were written.
    if (zrobiony) {
        const auto towary = podsumowanie(dost.nazwa, dost.skrot_2, dostawa, pominiete);
        // No file is written when the summary had no positive orders.
        if (!towary.empty()) plik_zamowien(towary, dostawa);
    } else if (!pominiete.empty()) {
        std::vector<std::string> l{T("Zamówienie nie zostało wykonane"_mz)};
        for (const auto& p : pominiete) l.push_back(p);
        core::KOMUNIK(l);
    }
    core::REST_EK(calosc);
}

// Edits the three order-file settings in turn; nothing is saved unless all three are confirmed.
void KONF_ZAMOWIEN() {
    UstawieniaZamowien u = ZAMOW_QL();
    core::SavedArea z = core::SAVE_EK(5, 20, 20, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(5, 25, 13, 50, ro);
    ekran().put(6, 26, core::pad_right(" POLSKIE ZNAKI", 24), kol("GR+/B"));
    ekran().put(7, 26, core::pad_right(T(" W PLIKU ZAMÓWIEŃ ? "_mz), 24), kol("GR+/B"));
    const std::vector<std::string> strony = {T(" BEZ POLSKICH ZNAKÓW "_mz), " MAZOWIA             ", " LATIN II            ",
                                             " ISO 8859 - 2 (PN)   ", " WINDOWS CP 1250     "};
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // The code page is the 1-based position in this list, which opens on the saved choice.
    lo.start = u.strona;
    const int v = console::list_chooser({8, 27, 12, 48}, strony, lo);
    if (v == 0) {
        core::REST_EK(z);
        return;
    }
    // The chosen position is stored as the code page number.
    u.strona = v;
    // The name is padded to 21, the width of both the field and the ZAMOW.QL column.
    std::string nazwa = core::pad_right(u.plik, 21);
    for (;;) {
        ekran().put(15, 22, "NAZWA PLIKU:", kol("W+/B"));
        std::vector<console::Field> f{console::Field::character(15, 35, nazwa, "@K!")};
        // Esc or a blank name abandons the settings without saving.
        if (!console::read_form(f).saved || core::ALLTRIM(nazwa).empty()) {
            core::REST_EK(z);
            return;
        }
        // Only a bare file name is accepted; otherwise the field is asked again after a hint.
        if (prosta_nazwa_pliku(nazwa)) break;
        core::KOMUNIK({T("Nazwa pliku bez katalogu i bez \"..\""_mz)});
    }
    u.plik = core::ALLTRIM(nazwa);
    // The day window must be 7 to 60; other values beep and are asked again.
    std::int64_t dni = u.dni;
    for (;;) {
        ekran().put(17, 22, T("Ilość dni rotacji przy wykonywaniu zamówień: "_mz), kol("W+/B"));
        std::vector<console::Field> f{console::Field::numeric(17, 67, dni, 0, "99")};
        if (!console::read_form(f).saved) {
            core::REST_EK(z);
            return;
        }
        if (dni >= 7 && dni <= 60) break;
        core::TON();
    }
    u.dni = static_cast<int>(dni);
    // Everything is saved together as the single line of ZAMOW.QL in the working directory.
    core::zapisz_plik(sys::resolve_path("ZAMOW.QL"), linia_zamow_ql(u));
    core::REST_EK(z);
}

}  // namespace torva::purchasing
