/*
 * Counts one day's goods sales into rows of register code and price, and shows them in framed
 * lists. The count comes from the day's posted turnover rows when there are any, else from
 * HISTORIA's receipt lines. TowaryStacji gathers the rows in memory, names each from its goods
 * card and adds its value to a statistical group's total. Before listing, the rows are written to
 * a station work table opened as TOWARY_DNIA, which is deleted again with the object. From the
 * list the operator turns the sort order, opens the group and department view, or shows an item's
 * receipts or its card's turnover.
 */
#include "sales/goods_sold.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "sales/framed_list.h"
#include "sales/goods_lookup.h"
#include "sales/receipt_lists.h"
#include "sales/statistics_hooks.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace torva::sales {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::liczba;
using core::pad_left;
using core::pad_right;
using core::pole;

namespace {

// Turns an _mz literal, which is a string_view, into a std::string so it can be joined with +.
std::string S(std::string_view v) { return std::string(v); }

// The row key, which the work table's KOD tag repeats: the code trimmed and padded to 13, then the
// price as 9 characters with 2 decimals, such as "     4.50" for 4.5.
std::string klucz(const std::string& kod, Decimal cena) { return pad_right(ALLTRIM(kod), 13) + cena.str(9, 2); }

// True only when the TAB_S entry whose number equals NRMAG written in decimal says so; false when
// no entry matches.
bool skomputeryzowany() {
    const auto& r = core::rs();
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) return s.skomputeryzowany;
    return false;
}

// The station's work table in the shop directory.
fs::path plik_stacji() {
    const auto& r = core::rs();
    // STACJA when set, else XSTACJA, trimmed and put under SCIEZKA. zapisz reopens the same name
    // without the extension.
    return sys::resolve_path(r.SCIEZKA + ALLTRIM(r.STACJA.empty() ? r.XSTACJA : r.STACJA) + ".DBF");
}

void usun_plik_stacji() {
    // Errors go into the code and are dropped, so a missing table or index is no failure.
    std::error_code ec;
    fs::path p = plik_stacji();
    sys::remove_file(p, ec);
    sys::remove_file(p.replace_extension(".CDX"), ec);
}

}  // namespace

// The tables the counting reads: those the shop sales routine left open are
// used as they are, the others opened shared here and closed at the end.
struct TowaryStacji::Otwarte {
    int bylo = core::obszary().selected();
    std::vector<int> nasze;

    xbase::Table* otworz(const std::string& plik, const std::string& alias) {
        auto& wa = core::obszary();
        // A table already open under the alias is used as it is and is not added to nasze, so the
        // destructor leaves it open.
        if (xbase::Table* t = wa.table(alias)) return t;
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return nullptr;
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        if (!core::OTWORZ_DBF(plik, true, 5, o)) return nullptr;
        nasze.push_back(wa.selected());
        return wa.table();
    }
    ~Otwarte() {
        auto& wa = core::obszary();
        for (int n : nasze) wa.close_logged(n);
        wa.select(bylo);
    }
};

struct TowaryStacji::Karta {
    bool jest = false;
    std::string kod_kasa, nazwa, kod_z, numer;
};

TowaryStacji::TowaryStacji(std::string data) : data_(std::move(data)), otwarte_(std::make_unique<Otwarte>()) {
    const auto& r = core::rs();
    otwarte_->otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    // Uses the shop directory's code table when it has one, else KODY by its bare name.
    otwarte_->otworz(sys::file_exists(sys::resolve_path(r.SCIEZKA + "KODY.DBF")) ? r.SCIEZKA + "KODY" : "KODY",
                     "KODY");
    // The statistical groups: the shop's own for a computerised shop.
    const std::string gr = skomputeryzowany() && sys::file_exists(sys::resolve_path(r.SCIEZKA + "GRUPY.DBF"))
                               ? r.SCIEZKA + "GRUPY"
                               : std::string("GRUPY");
    // When the groups are absent or cannot be opened, grupy_ stays empty and every row is marked
    // as without a group.
    if (xbase::Table* g = otwarte_->otworz(gr, "GRUPY_TOW")) {
        const int o = g->order();
        g->set_order(0);
        for (g->go_top(); !g->eof(); g->skip()) {
            if (g->deleted()) continue;
            const std::string n = ALLTRIM(pole(*g, "NUMER"));
            if (n.empty()) continue;
            std::string nazwa = ALLTRIM(pole(*g, "PELNA_NAZ"));
            if (nazwa.empty()) nazwa = ALLTRIM(pole(*g, "NAZWA"));
            // Deleted records and blank numbers are skipped. The number is keyed in the width-3
            // form that z_karty also stores in a row, and try_emplace keeps the first record of a
            // number.
            grupy_.try_emplace(core::klucz_numeru(n, 3), GrupaStat{nazwa, ALLTRIM(pole(*g, "DZIAL"))});
        }
        g->set_order(o);
    }
}

TowaryStacji::~TowaryStacji() {
    // Only after zapisz has run: the work table is closed before its files are deleted.
    if (plik_) {
        auto& wa = core::obszary();
        if (int n = wa.area_of("TOWARY_DNIA")) wa.close_logged(n);
        usun_plik_stacji();
    }
}

TowaryStacji::Karta TowaryStacji::karta_kasy(const std::string& kod) {
    auto it = karty_.find("K" + kod);
    if (it != karty_.end()) return it->second;
    Karta k;
    if (xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA); ma && SZUKAJ_W_MA(kod)) {
        k.jest = true;
        k.kod_kasa = pole(*ma, "KOD_KASA");
        k.nazwa = pole(*ma, "NAZWA");
        k.kod_z = pole(*ma, "KOD");
        k.numer = pole(*ma, "NUMER");
    }
    // A code with no card is cached too, with jest false, so each code is looked up once. The K
    // and Z prefixes keep register codes apart from internal codes. A lookup can move the card
    // table's record.
    return karty_["K" + kod] = k;
}

TowaryStacji::Karta TowaryStacji::karta_kodu(const std::string& kod_z) {
    auto it = karty_.find("Z" + kod_z);
    if (it != karty_.end()) return it->second;
    Karta k;
    if (xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA); ma && WG_PLU(kod_z)) {
        k.jest = true;
        k.kod_kasa = pole(*ma, "KOD_KASA");
        k.nazwa = pole(*ma, "NAZWA");
        k.kod_z = pole(*ma, "KOD");
        k.numer = pole(*ma, "NUMER");
    }
    return karty_["Z" + kod_z] = k;
}

TowarDnia& TowaryStacji::wiersz(const std::string& kod, Decimal cena) {
    // One row per code and price; a new row takes the price rounded to 2 decimals and the counted
    // date.
    const std::string k = klucz(kod, cena);
    auto [it, nowy] = wiersze_.try_emplace(k);
    if (nowy) {
        it->second.kod = pad_right(ALLTRIM(kod), 13);
        it->second.cena = cena.rounded(2);
        it->second.data = data_;
    }
    // Any count marks the work table stale, so SPRZEDAZ_BIEZACA writes it again before listing.
    zapisana_ = false;
    return it->second;
}

void TowaryStacji::z_karty(TowarDnia& w, const Karta& k) {
    // Only the first card found fills a row. Later lines of the row leave its name, code and group
    // as they are.
    if (!k.jest || !w.nazwa.empty() || !w.kod_z.empty()) return;
    w.nazwa = k.nazwa;
    w.kod_z = k.kod_z;
    const std::string n = ALLTRIM(k.numer);
    // A card without a number gets three spaces and is always marked without a group; any other
    // number takes the form grupy_ is keyed by.
    w.numer = n.empty() ? pad_left(n, 3) : core::klucz_numeru(n, 3);
    w.bez_grupy = n.empty() || !grupy_.count(w.numer);
}

// A receipt line gives a row by its register code and price and a card by its register code. The
// line's own value, not price times quantity, goes to the row and to its group's total.
void TowaryStacji::ZLICZAJ_TOWARY(const xbase::Table& h) {
    const std::string kod = pole(h, "KOD");
    TowarDnia& w = wiersz(kod, liczba(h, "CENA"));
    z_karty(w, karta_kasy(kod));
    const Decimal wartosc = liczba(h, "WARTOSC");
    w.ilosc += liczba(h, "ILOSC");
    w.wartosc += wartosc;
    sumy_[w.numer] += wartosc;
}

// Works as ZLICZAJ_TOWARY, except that every line of a code goes to the price-0 row, so the
// different prices of one code merge into one row.
void TowaryStacji::zlicz_kod(const xbase::Table& h) {
    const std::string kod = pole(h, "KOD");
    TowarDnia& w = wiersz(kod, Decimal(0, 2));
    z_karty(w, karta_kasy(kod));
    const Decimal wartosc = liczba(h, "WARTOSC");
    w.ilosc += liczba(h, "ILOSC");
    w.wartosc += wartosc;
    sumy_[w.numer] += wartosc;
}

void TowaryStacji::ZLICZAJ_OBROT(const xbase::Table& ob) {
    // A turnover row holds the internal code. The row is keyed by the card's register code, else
    // by the turnover row's KOD_K, else by the internal code itself.
    const Karta k = karta_kodu(pole(ob, "KOD"));
    std::string kod = k.jest ? k.kod_kasa : pole(ob, "KOD_K");
    if (ALLTRIM(kod).empty()) kod = ALLTRIM(pole(ob, "KOD"));
    const Decimal cena = liczba(ob, "CENA_D"), ilosc = liczba(ob, "ILOSC");
    TowarDnia& w = wiersz(kod, cena);
    z_karty(w, k);
    // Price times quantity rounded to 2 decimals, plus ROZNICA: 2.99 times 3 gives 8.97, and a
    // ROZNICA of -0.02 makes it 8.95.
    const Decimal wartosc = (cena * ilosc).rounded(2) + liczba(ob, "ROZNICA");
    w.ilosc += ilosc;
    w.wartosc += wartosc;
    sumy_[w.numer] += wartosc;
}

std::vector<TowarDnia> TowaryStacji::wiersze() const {
    std::vector<TowarDnia> out;
    out.reserve(wiersze_.size());
    for (const auto& [k, w] : wiersze_) out.push_back(w);
    return out;
}

bool TowaryStacji::zapisz() {
    auto& wa = core::obszary();
    if (int n = wa.area_of("TOWARY_DNIA")) wa.close(n);
    usun_plik_stacji();
    const fs::path p = plik_stacji();
    // Set before the table is created, so the destructor removes the files even when creation or
    // reopening fails.
    plik_ = true;
    {
        auto t = xbase::Table::create(p, {{"NAZWA", 'C', 30, 0},
                                          {"KOD", 'C', 13, 0},
                                          {"ILOSC", 'N', 10, 3},
                                          {"CENA", 'N', 9, 2},
                                          {"WARTOSC", 'N', 12, 2},
                                          {"DATA", 'C', 8, 0},
                                          {"NUMER", 'C', 3, 0},
                                          {"KOD_Z", 'C', 5, 0},
                                          {"STER", 'C', 1, 0}});
        if (!t.table) return false;
        xbase::Table& x = *t.table;
        const int f_nazwa = x.field_index("NAZWA"), f_kod = x.field_index("KOD"), f_ilosc = x.field_index("ILOSC"),
                  f_cena = x.field_index("CENA"), f_wartosc = x.field_index("WARTOSC"), f_data = x.field_index("DATA"),
                  f_numer = x.field_index("NUMER"), f_kod_z = x.field_index("KOD_Z"), f_ster = x.field_index("STER");
        // Each row becomes a record. STER holds "*" for a row without a group, and z_tabeli reads
        // it back.
        for (const auto& [k, w] : wiersze_) {
            x.append_blank();
            x.set_text(f_nazwa, w.nazwa);
            x.set_text(f_kod, w.kod);
            w.ilosc.to_field(x, f_ilosc);
            w.cena.to_field(x, f_cena);
            w.wartosc.to_field(x, f_wartosc);
            x.set_text(f_data, w.data);
            x.set_text(f_numer, w.numer);
            x.set_text(f_kod_z, w.kod_z);
            x.set_text(f_ster, w.bez_grupy ? "*" : "");
        }
        x.commit();
        // The tags are built after the commit. The two group tags order by quantity or value
        // within a group number, which w_porzadku then filters.
        x.create_tag("KOD", "KOD + STR(CENA,9,2)");
        x.create_tag("ILOSC", "STR(ILOSC,10,3)");
        x.create_tag("NAZWA", "NAZWA");
        x.create_tag("WARTOSC", "STR(WARTOSC,12,2)");
        x.create_tag("NUMER", "NUMER + NAZWA");
        x.create_tag("GRUPA_I", "NUMER + STR(ILOSC,10,3)");
        x.create_tag("GRUPA_W", "NUMER + STR(WARTOSC,12,2)");
        x.close();
    }
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "TOWARY_DNIA";
    if (!core::OTWORZ_DBF(core::rs().SCIEZKA + ALLTRIM(core::rs().STACJA.empty() ? core::rs().XSTACJA : core::rs().STACJA),
                          false, 5, o))
        return false;
    zapisana_ = true;
    return true;
}

namespace {

const std::string kKreska = S("│"_mz);

// A list row of 65 characters: code 13, a space, name 30, quantity 10 with 3 decimals, value 11
// with 2. The price is not shown.
std::string wiersz_listy(const TowarDnia& w) {
    return pad_right(ALLTRIM(w.kod), 13) + " " + pad_right(ALLTRIM(w.nazwa), 30) + w.ilosc.str(10, 3) +
           w.wartosc.str(11, 2);
}

// Reads back what zapisz wrote, including the group mark.
TowarDnia z_tabeli(xbase::Table& t) {
    TowarDnia w;
    w.kod = pole(t, "KOD");
    w.nazwa = pole(t, "NAZWA");
    w.kod_z = pole(t, "KOD_Z");
    w.numer = pole(t, "NUMER");
    w.data = pole(t, "DATA");
    w.bez_grupy = pole(t, "STER") == "*";
    w.ilosc = liczba(t, "ILOSC");
    w.cena = liczba(t, "CENA");
    w.wartosc = liczba(t, "WARTOSC");
    return w;
}

// The rows of the work table in one of its orders (descending from its end
// for the quantity and value orders: the most first), optionally those of one
// group only.
std::vector<TowarDnia> w_porzadku(xbase::Table& t, const std::string& tag, bool malejaco,
                                  const std::optional<std::string>& grupa = std::nullopt) {
    std::vector<TowarDnia> out;
    t.set_order(tag);
    // The quantity and value orders walk backwards from the last key, so the largest come first. A
    // group filter compares the raw NUMER field with the group number.
    if (malejaco) {
        for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) {
            if (!grupa || pole(t, "NUMER") == *grupa) out.push_back(z_tabeli(t));
            if (t.bof()) break;
        }
    } else {
        for (t.go_top(); !t.eof(); t.skip())
            if (!grupa || pole(t, "NUMER") == *grupa) out.push_back(z_tabeli(t));
    }
    return out;
}

struct Porzadek {
    const char* tag;
    bool malejaco;
    std::string_view opis;
};
// Right steps forwards through these orders and Left backwards, wrapping round: Left from KOD
// gives (0 + 4 - 1) mod 4 = 3, which is WARTOSC.
const Porzadek kPorzadki[] = {
    {"KOD", false, "KOD"},
    {"NAZWA", false, "NAZWA"},
    {"ILOSC", true, "ILOŚĆ"_mz},
    {"WARTOSC", true, "WARTOŚĆ"_mz},
};
// Within one group the NUMER tag (number, then name) sorts by name, hence its description.
const Porzadek kPorzadkiGrupy[] = {
    {"NUMER", false, "NAZWA"},
    {"GRUPA_I", true, "ILOŚĆ"_mz},
    {"GRUPA_W", true, "WARTOŚĆ"_mz},
};

console::Attr kolor(std::string_view c) { return console::parse_colour(c); }

std::string strzalka(bool prawo) { return core::XCHR(prawo ? 26 : 27); }

const std::string& naglowek_listy() {
    static const std::string n = S(" Kod              Nazwa towaru             Ilość    Wartość "_mz);
    return n;
}

// The receipts of the date holding the row's goods item.
void pokaz_paragony(const std::string& data, const TowarDnia& w) { TOWAR_PARAGON(data, w.kod); }

// Prints the rows with their prices. The totals row adds the quantities with 3 decimals and the
// values with 2.
void drukuj_liste(const std::string& tytul, const std::vector<TowarDnia>& wiersze) {
    core::TabelaDoDruku t;
    t.tytul = tytul;
    Decimal ilosc(0, 3), wartosc(0, 2);
    for (const TowarDnia& w : wiersze) {
        t.wiersze.push_back(pad_right(ALLTRIM(w.kod), 13) + kKreska + pad_right(ALLTRIM(w.nazwa), 30) + kKreska +
                            w.ilosc.str(10, 3) + kKreska + w.cena.str(9, 2) + kKreska + w.wartosc.str(11, 2));
        ilosc += w.ilosc;
        wartosc += w.wartosc;
    }
    t.tytuly_kolumn = {{"KOD"}, {"NAZWA TOWARU"}, {S("ILOŚĆ"_mz)}, {"CENA"}, {S("WARTOŚĆ"_mz)}};
    t.sumy = {{"RAZEM", ilosc.str(10, 3), "", wartosc.str(11, 2)}};
    t.naglowek = {{"F"}, {"Z"}};
    core::DRUKUJ_TAB(t);
}

// SPRZEDAZ_W_GRUPIE: the goods of one group, sorted by name, quantity or value.
void SPRZEDAZ_W_GRUPIE(xbase::Table& t, const std::string& data, const std::string& numer, const std::string& nazwa) {
    // The whole screen is saved here and put back when the group view ends.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const std::string podpowiedz = "ENTER:Paragony :" + strzalka(true) + S(":Przesuń w prawo :"_mz) + strzalka(false) +
                                   S(":Przesuń w lewo :F5:Wydruk zest.:F10:Koniec"_mz);
    std::size_t p = 0;
    int start = 1;
    // Each pass reads the group's rows again in the current order. The highlighted item is kept,
    // except that a new order starts at item 1; Esc or F10 ends the loop.
    while (true) {
        const Porzadek& por = kPorzadkiGrupy[p];
        const std::vector<TowarDnia> w = w_porzadku(t, por.tag, por.malejaco, numer);
        std::vector<std::string> rzedy;
        Decimal razem(0, 2);
        for (const TowarDnia& x : w) {
            rzedy.push_back(wiersz_listy(x));
            razem += x.wartosc;
        }
        core::SROD(0, " " + ALLTRIM(numer) + " " + nazwa + " - " + core::data_tekst(*core::STOD(data)) + " ");
        const Wybor wy = pokaz_liste(
            {.gora = 2, .lewa = 4, .dol = 22, .prawa = 75, .naglowek = naglowek_listy(), .wiersze = rzedy,
             .podpowiedz = podpowiedz,
             .stopka = pad_right(S(" RAZEM  (wg "_mz) + std::string(por.opis) + ")", 55) + razem.str(11, 2),
             .klawisze = {key::Left, key::Right, key::F5}, .start = start});
        if (wy.klawisz == key::Esc) break;
        start = wy.pozycja;
        if (wy.klawisz == key::Right) p = (p + 1) % std::size(kPorzadkiGrupy), start = 1;
        else if (wy.klawisz == key::Left) p = (p + std::size(kPorzadkiGrupy) - 1) % std::size(kPorzadkiGrupy), start = 1;
        else if (wy.klawisz == key::F5) drukuj_liste(S(" SPRZEDAŻ W GRUPIE "_mz) + ALLTRIM(numer) + " " + nazwa + " " +
                                                         core::data_tekst(*core::STOD(data)),
                                                     w);
        else if (wy.klawisz == key::Enter && wy.pozycja > 0) pokaz_paragony(data, w[static_cast<std::size_t>(wy.pozycja - 1)]);
    }
    core::REST_EK(zapis);
}

}  // namespace

namespace {

// Maps a department sign to its name by reading through the shop's DZIALY table, which is opened
// on each call. Returns the sign itself when the table or the sign is missing.
std::string nazwa_dzialu(const std::string& znak) {
    const auto& r = core::rs();
    const fs::path p = sys::resolve_path(r.SCIEZKA + "DZIALY.DBF");
    if (!sys::file_exists(p)) return znak;
    auto t = xbase::Table::open(p, {true, true});
    if (!t.table) return znak;
    for (t.table->go_top(); !t.table->eof(); t.table->skip())
        if (ALLTRIM(pole(*t.table, "ZNAK")) == znak) return ALLTRIM(pole(*t.table, "NAZWA"));
    return znak;
}

// DZIALY_GRUPY: the sales of the groups added up per department, where the
// groups name one.
std::map<std::string, Decimal> DZIALY_GRUPY(TowaryStacji& ts) {
    // Groups without a grupy_ entry or without a department are left out, so the departments can
    // add up to less than the total.
    std::map<std::string, Decimal> dzialy;
    for (const auto& [n, w] : ts.sumy_grup()) {
        auto it = ts.grupy().find(n);
        if (it != ts.grupy().end() && !it->second.dzial.empty()) dzialy[it->second.dzial] += w;
    }
    return dzialy;
}

// TOWARY_W_DZIALACH: the departments' sales in a frame beside the groups.
void TOWARY_W_DZIALACH(const std::map<std::string, Decimal>& dzialy) {
    // Without departments no frame is drawn, and JAK_W_GRUPACH gives the list the wider layout.
    if (dzialy.empty()) return;
    auto& s = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/RB";
    ro.shadow = true;
    // The frame grows with the departments up to row 22: 3 departments give bottom row 7 and fill
    // rows 3 to 5. From 19 departments on, rows 3 to 21 show 19 of them.
    const int dol = std::min(22, 4 + static_cast<int>(dzialy.size()));
    core::RAMKA(1, 49, dol, 79, ro);
    s.put(2, 50, S("       DZIAŁ            KWOTA"_mz), kolor("GR+/RB"));
    int r = 3;
    for (const auto& [znak, w] : dzialy) {
        if (r >= dol) break;
        s.put(r++, 50, pad_right(nazwa_dzialu(znak), 18) + w.str(11, 2), kolor("W+/RB"));
    }
}

// JAK_W_GRUPACH: the sales per statistical group with its share, and per
// department; Enter on a group lists its goods.
void JAK_W_GRUPACH(TowaryStacji& ts, xbase::Table& t) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    Decimal razem(0, 2);
    for (const auto& [n, w] : ts.sumy_grup()) razem += w;
    struct Grupa {
        std::string numer, nazwa;
        Decimal wartosc;
    };
    std::vector<Grupa> grupy;
    for (const auto& [n, w] : ts.sumy_grup()) {
        auto it = ts.grupy().find(n);
        // A number with no grupy_ entry is shown as BEZ GRUPY.
        std::string nazwa = it != ts.grupy().end() ? it->second.nazwa : std::string("BEZ GRUPY");
        grupy.push_back({n, nazwa, w});
    }
    const std::map<std::string, Decimal> dzialy = DZIALY_GRUPY(ts);
    // Largest value first; the sort is stable, so equal groups keep the order sumy_grup gives.
    std::stable_sort(grupy.begin(), grupy.end(), [](const Grupa& a, const Grupa& b) { return a.wartosc > b.wartosc; });
    std::vector<std::string> rzedy;
    for (const Grupa& g : grupy)
        rzedy.push_back(pad_left(ALLTRIM(g.numer), 3) + " " + pad_right(g.nazwa, 22) + g.wartosc.str(11, 2) +
                        Decimal::divide(g.wartosc * Decimal(10000, 2), razem, 2).str(8, 2) + " %");
    int start = 1;
    while (true) {
        console::console().screen().fill({0, 0, 23, 79}, ' ', kolor("W/N"));
        core::SROD(0, S(" SPRZEDAŻ W GRUPACH STATYSTYCZNYCH "_mz) + core::data_tekst(*core::STOD(ts.data())) + " ");
        TOWARY_W_DZIALACH(dzialy);
        // With departments the list narrows to columns 0 to 48, leaving columns 49 to 79 to their
        // frame.
        const Wybor wy = pokaz_liste({.gora = 2, .lewa = dzialy.empty() ? 4 : 0, .dol = 22, .prawa = dzialy.empty() ? 75 : 48,
                                      .naglowek = S("      NAZWA GRUPY           OBRÓT     UDZIAŁ"_mz), .wiersze = rzedy,
                                      .podpowiedz = S("ENTER - Towary w tej grupie, F10 - Rezygnacja i powrót"_mz),
                                      .stopka = pad_right(" RAZEM", 26) + razem.str(11, 2), .start = start});
        // BIEZACE_W_GRUPACH: the group list's keys (Enter: the group's goods).
        if (wy.klawisz != key::Enter || wy.pozycja == 0) break;
        // Any other ending, or an empty list, leaves the view. Enter opens the chosen group's
        // goods and comes back to the same item.
        start = wy.pozycja;
        const Grupa& g = grupy[static_cast<std::size_t>(wy.pozycja - 1)];
        SPRZEDAZ_W_GRUPIE(t, ts.data(), g.numer, g.nazwa);
    }
    core::REST_EK(zapis);
}

}  // namespace

namespace {

// F9: the short turnover view of the row's goods card, the shop's turnover
// opened for it when the caller has not.
void kartoteka(TowaryStacji& ts, const TowarDnia& x) {
    // The view is an optional hook; without it the operator gets the unavailable notice.
    const auto& widok = widoki_statystyk().obrot_skrocony;
    if (!widok) {
        core::FUNKCJA_NIEDOSTEPNA();
        return;
    }
    const auto& r = core::rs();
    // Nothing happens for a row without an internal code, or when its card is not found.
    if (ALLTRIM(x.kod_z).empty() || !core::obszary().table(r.KARTOTEKA) || !WG_PLU(x.kod_z)) return;
    // Opened through ts, so a turnover table opened here is closed with the counting's tables.
    if (!ts.otworz(r.SCIEZKA + r.OBROT, r.OBROT)) return;
    widok();
}

}  // namespace

void TowaryStacji::SPRZEDAZ_BIEZACA(const std::string& tytul) {
    // An empty count shows nothing. The work table is written only when a count has changed it
    // since the last write, and a failed write shows nothing.
    if (wiersze_.empty()) return;
    if (!zapisana_ && !zapisz()) return;
    xbase::Table* t = core::obszary().table("TOWARY_DNIA");
    if (!t) return;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const std::string podpowiedz = "ENTER:Paragony :" + strzalka(true) + ":W prawo   :" + strzalka(false) +
                                   ":W lewo   :F7:Grupy stat.:F9:Kartoteka :F10:Koniec";
    std::size_t p = 0;
    int start = 1;
    const std::string naglowek = tytul.empty() ? S(" SPRZEDAŻ TOWARÓW "_mz) + core::data_tekst(*core::STOD(data_)) + " " : tytul;
    while (true) {
        const Porzadek& por = kPorzadki[p];
        const std::vector<TowarDnia> w = w_porzadku(*t, por.tag, por.malejaco);
        std::vector<std::string> rzedy;
        Decimal razem(0, 2);
        for (const TowarDnia& x : w) {
            rzedy.push_back(wiersz_listy(x));
            razem += x.wartosc;
        }
        console::console().screen().fill({0, 0, 23, 79}, ' ', kolor("W/N"));
        core::SROD(0, naglowek);
        const Wybor wy = pokaz_liste(
            {.gora = 2, .lewa = 4, .dol = 22, .prawa = 75, .naglowek = naglowek_listy(), .wiersze = rzedy,
             .podpowiedz = podpowiedz,
             .stopka = pad_right(S(" RAZEM  (wg "_mz) + std::string(por.opis) + ")", 55) + razem.str(11, 2),
             .klawisze = {key::Left, key::Right, key::F7, key::F9}, .start = start});
        if (wy.klawisz == key::Esc) break;
        // As in SPRZEDAZ_W_GRUPIE, the item is kept across passes and a new order starts at item
        // 1. F7, F9 and Enter all come back to the same list.
        start = wy.pozycja;
        if (wy.klawisz == key::Right) p = (p + 1) % std::size(kPorzadki), start = 1;
        else if (wy.klawisz == key::Left) p = (p + std::size(kPorzadki) - 1) % std::size(kPorzadki), start = 1;
        else if (wy.klawisz == key::F7) JAK_W_GRUPACH(*this, *t);
        else if (wy.klawisz == key::F9 && wy.pozycja > 0) kartoteka(*this, w[static_cast<std::size_t>(wy.pozycja - 1)]);
        else if (wy.klawisz == key::Enter && wy.pozycja > 0) pokaz_paragony(data_, w[static_cast<std::size_t>(wy.pozycja - 1)]);
    }
    core::REST_EK(zapis);
}

namespace {

// The progress bar of the count: 24 cells on rows 21 and 22, moved every
// 1/24 of the lines.
class Pasek {
public:
    // No window is saved or drawn when tekst is empty or there is no console; krok then only
    // counts. A register number replaces the text with that register's title.
    Pasek(std::string_view tekst, std::string_view kasa, std::size_t razem) : razem_(razem) {
        if (tekst.empty() || !console::has_console()) return;
        zapis_ = core::SAVE_EK(19, 26, 23, 53);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(19, 26, 23, 53, ro);
        auto& s = console::console().screen();
        const std::string t = kasa.empty() ? std::string(tekst) : S("SPRZEDAŻ KASY NR "_mz) + std::string(kasa);
        s.put(20, 27, pad_right(t, 26), kolor("GR+/B"));
        s.put(21, 28, std::string(24, '\xb0'), kolor("W/B"));
        s.put(22, 28, std::string(24, '\xb0'), kolor("W/B"));
    }
    ~Pasek() {
        if (zapis_) core::REST_EK(*zapis_);
    }
    void krok() {
        ++zrobione_;
        if (!zapis_ || razem_ == 0) return;
        // The filled cells grow with the share done: for 100 lines, 50 done gives 12 cells. The
        // min keeps the count at most 24.
        const std::size_t n = std::min<std::size_t>(24, zrobione_ * 24 / razem_);
        // The screen is written only when the number of cells changes.
        if (n == pokazane_) return;
        pokazane_ = n;
        auto& s = console::console().screen();
        s.put(21, 28, std::string(n, '\xdb'), kolor("W+/B"));
        s.put(22, 28, std::string(n, '\xdb'), kolor("W+/B"));
    }

private:
    std::optional<core::SavedArea> zapis_;
    std::size_t razem_, zrobione_ = 0, pokazane_ = 0;
};

// The first record of a key prefix in the order `tag` (soft seek); false when
// the order is missing.
bool od_klucza(xbase::Table& t, std::string_view tag, const std::string& k) {
    // A soft seek stands on the first key not less than k, so the caller's test decides where the
    // key prefix ends.
    if (!t.set_order(tag)) return false;
    t.seek(k, true);
    return true;
}

// The records of `t` in the order `tag` from the key `k` while `dalej` holds,
// or, without the order, every record for which `dalej` holds.
template <typename Dalej>
std::vector<std::uint32_t> rekordy(xbase::Table& t, std::string_view tag, const std::string& k, Dalej dalej) {
    // Deleted records are skipped on both paths. The order is put back but the record is not, so
    // callers put the record back themselves.
    std::vector<std::uint32_t> out;
    const int byl = t.order();
    if (od_klucza(t, tag, k)) {
        // The walk stops at the first record failing dalej, so dalej must test the key that the
        // order sorts by.
        for (; !t.eof() && dalej(); t.skip())
            if (!t.deleted()) out.push_back(t.recno());
    } else {
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted() && dalej()) out.push_back(t.recno());
    }
    t.set_order(byl);
    return out;
}

}  // namespace

xbase::Table* TowaryStacji::otworz(const std::string& plik, const std::string& alias) {
    return otwarte_->otworz(plik, alias);
}

// Returns false, with no list, when nothing was counted; otherwise shows the goods list and
// returns true after it is left.
bool DZIENNE_TOWARY(const std::string& data, std::string_view postep, std::string_view kasa) {
    const auto& r = core::rs();
    const std::string k = ALLTRIM(kasa);
    TowaryStacji ts(data);
    xbase::Table* h = ts.otworz(r.SCIEZKA + "HISTORIA", "HISTORIA");
    // A posted day: its "VEDUV" turnover rows.
    std::vector<std::uint32_t> wiersze_obrotu;
    // Turnover is read only for the whole shop; with a register number the count always comes from
    // HISTORIA.
    xbase::Table* ob = k.empty() ? ts.otworz(r.SCIEZKA + r.OBROT, r.OBROT) : nullptr;
    if (ob) {
        const std::uint32_t byl = ob->recno();
        const int f_tresc = ob->field_or_throw("TRESC"), f_data = ob->field_or_throw("DATA"),
                  f_ro = ob->field_or_throw("RO");
        // Takes the VEDUV rows of the date and keeps only those whose RO is "r" or "R"; their
        // presence is what marks the day as posted.
        wiersze_obrotu = rekordy(*ob, r.SS, "VEDUV" + data,
                                 [&] { return ob->raw(f_tresc) == "VEDUV" && ob->raw(f_data) == data; });
        // The filter moves the turnover record, which is put back just below when there was one.
        std::erase_if(wiersze_obrotu, [&](std::uint32_t n) {
            ob->go(n);
            return ob->raw(f_ro) != "r" && ob->raw(f_ro) != "R";
        });
        if (byl) ob->go(byl);
    }
    if (!wiersze_obrotu.empty()) {
        Pasek pasek(postep, k, wiersze_obrotu.size());
        const std::uint32_t byl = ob->recno();
        for (std::uint32_t n : wiersze_obrotu) {
            ob->go(n);
            ts.ZLICZAJ_OBROT(*ob);
            pasek.krok();
        }
        if (byl) ob->go(byl);
    } else if (h) {
        const std::uint32_t byl = h->recno();
        const int f_data = h->field_or_throw("DATA"), f_kasa = h->field_or_throw("KASA");
        const bool dzis = k.empty() && data == sys::today().text();
        // Today, not yet posted: by register code at price 0; otherwise each
        // line at its price (with `kasa` that register's lines alone).
        const std::vector<std::uint32_t> linie =
            dzis ? rekordy(*h, "H_10", data, [&] { return h->raw(f_data) == data; })
                 : rekordy(*h, "HISTORIA", data + k, [&] {
                       return h->raw(f_data) == data && (k.empty() || h->raw(f_kasa) == k);
                   });
        Pasek pasek(postep, k, linie.size());
        for (std::uint32_t n : linie) {
            h->go(n);
            if (dzis) ts.zlicz_kod(*h);
            else ts.ZLICZAJ_TOWARY(*h);
            pasek.krok();
        }
        if (byl) h->go(byl);
    }
    // An empty count returns false before any list or work table is made.
    if (ts.puste()) return false;
    ts.SPRZEDAZ_BIEZACA();
    return true;
}

// Counts the whole receipts whose first lines are given as record numbers, then lists them.
// Returns false when HISTORIA is missing or nothing was counted.
bool TOWARY_W_PRZEDZIALACH(const std::string& data, const std::vector<std::uint32_t>& pierwsze_linie) {
    const auto& r = core::rs();
    TowaryStacji ts(data);
    xbase::Table* h = ts.otworz(r.SCIEZKA + "HISTORIA", "HISTORIA");
    if (!h) return false;
    const std::uint32_t byl = h->recno();
    const int porzadek = h->order();
    const int f_data = h->field_or_throw("DATA"), f_kasa = h->field_or_throw("KASA"),
              f_par = h->field_or_throw("PARAGON"), f_godz = h->field_or_throw("GODZINA"),
              f_fisk = h->field_or_throw("FISKALNY"), f_ster = h->field_or_throw("STER");
    for (std::uint32_t n : pierwsze_linie) {
        // rekordy leaves the order as it found it, so each pass starts in natural order, and
        // HISTORIA's own order comes back only after the loop.
        h->set_order(0);
        h->go(n);
        if (h->eof()) continue;
        const std::string d = h->text(f_data), kasa = h->text(f_kasa), par = h->text(f_par), godz = h->text(f_godz),
                          fisk = h->text(f_fisk);
        // Gathers every line with the same date, register, receipt number and time through the
        // HISTORIA order. A receipt given twice is counted twice.
        const std::vector<std::uint32_t> linie = rekordy(*h, "HISTORIA", d + kasa + par + godz, [&] {
            return h->raw(f_data) == d && h->raw(f_kasa) == kasa && h->raw(f_par) == par && h->raw(f_godz) == godz;
        });
        for (std::uint32_t l : linie) {
            h->go(l);
            // Lines whose FISKALNY differs from the first line's, and lines whose STER is "O", are
            // left out of the count.
            if (h->raw(f_fisk) != fisk || h->raw(f_ster) == "O") continue;
            ts.ZLICZAJ_TOWARY(*h);
        }
    }
    h->set_order(porzadek);
    if (byl) h->go(byl);
    if (ts.puste()) return false;
    ts.SPRZEDAZ_BIEZACA();
    return true;
}

}  // namespace torva::sales
