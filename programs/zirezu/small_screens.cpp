/*
 * Draws the small list screens that the menus open: cooperating-system locations, shop short
 * codes, stocktaking dates, the indexing journals, a progress box and the margin-basis choice.
 * Each list screen first collects its rows into a local vector. It then draws a framed window with
 * column headings through okno_z_naglowkami and hands row drawing and key handling to the shared
 * loop przegladaj, which owns the cursor and scrolling. Edits happen inside the key callback
 * through a one-field form. Changes reach tables through the open work areas under record locks.
 * Most screens save the whole screen first, restore it when left, and close the areas they opened
 * with close_all.
 */
#include "programs/zirezu/small_screens.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "programs/zirezu/menus.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
using core::ALLTRIM;
using core::pad_right;
using core::rs;

namespace {

// The column separator takes one cell, which is the +1 per column counted in okno_z_naglowkami and
// the offsets of the rows below.
const std::string kKreska = std::string("│"_mz);

// Turns a colour spec such as "W+/B" (text/background) into a screen attribute.
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// A beep that leaves the keys typed ahead where they are.
void pisk() { core::SOUND(1000, 1); }

// A list in a window: `rysuj` draws item `nr` (from 1) on a window row, the
// arrows and pages move the cursor, any other key goes to `klawisz`, which
// answers true to end the list. The count is asked anew after every key (a
// key may sort or change the rows).
using Rysuj = std::function<void(int nr, int wiersz, bool biezacy)>;
using Klawisz = std::function<bool(int k, int& nr)>;

// On each pass the cursor nr is clamped to 1..n, or to 0 for an empty list, and the top row gora
// follows it so it stays visible. Rows past the end are blanked in the attribute of the window's
// top-left cell. Navigation keys are handled here and never reach klawisz; every other key does,
// and a change klawisz makes to nr is clamped on the next pass.
void przegladaj(console::Region okno, const std::function<int()>& ile, int& nr, const Rysuj& rysuj,
                const Klawisz& klawisz) {
    auto& con = console::console();
    auto& s = con.screen();
    const int wysokosc = okno.height();
    int gora = 1;
    while (true) {
        const int n = ile();
        // An empty list gives nr 0 and no rysuj calls, which is why the key callbacks check nr < 1
        // before indexing.
        nr = n == 0 ? 0 : std::clamp(nr, 1, n);
        if (nr > 0) {
            if (nr < gora) gora = nr;
            // Example: a 10-row window, 25 rows and nr moved to 15 give gora 6 (rows 6-15). The
            // clamp keeps gora at most 16 so the last page is full, and at 1 when the list is
            // shorter than the window.
            if (nr >= gora + wysokosc) gora = nr - wysokosc + 1;
            gora = std::clamp(gora, 1, std::max(1, n - wysokosc + 1));
        }
        s.begin_update();
        for (int w = 0; w < wysokosc; ++w) {
            if (gora + w <= n) rysuj(gora + w, okno.top + w, gora + w == nr);
            else s.fill({okno.top + w, okno.left, okno.top + w, okno.right}, ' ', s.at(okno.top, okno.left).attr);
        }
        s.end_update();
        int k = con.wait_key(-1);
        switch (k) {
            // Up and Down beep at the ends instead of wrapping. PgUp and PgDn move by one window
            // height and stop at 1 and n. On an empty list End and PgDn set nr to 0, and the clamp
            // keeps it there.
            case key::Up: if (nr > 1) --nr; else pisk(); continue;
            case key::Down: if (nr < n) ++nr; else pisk(); continue;
            case key::PgUp: nr = std::max(1, nr - wysokosc); continue;
            case key::PgDn: nr = std::min(n, nr + wysokosc); continue;
            case key::Home: nr = 1; continue;
            case key::End: nr = n; continue;
            default: break;
        }
        if (klawisz(k, nr)) return;
    }
}

// Only leaving: Esc and F10.
bool tylko_wyjscie(int k, int&) { return k == key::Esc || k == key::F10; }

// A framed window with headings over its columns; `kolumny` are the widths of
// the columns of the rows, the headings are written over them.
struct Okno {
    console::Region lista;  // rows of the list
    // Column of the frame's left edge, used to place footer text relative to the frame.
    int lewa = 0;
};

// Centres the frame on an 80-column screen: szer is the inner width and the frame adds two border
// columns. Example: columns {17, 32, 3} give szer 54 and lewa (80-54-2)/2 = 12, a frame from
// column 12 to 67. Headings go on row gora+1 and the list begins on gora+3, below the heading
// rule.
Okno okno_z_naglowkami(int gora, int dol, const std::vector<int>& kolumny, const std::vector<std::string>& naglowki,
                       std::string_view kolor, int wiersze_stopki = 0) {
    // Starts at -1 so that n columns add only n-1 separators.
    int szer = -1;
    for (int k : kolumny) szer += k + 1;
    const int lewa = (80 - szer - 2) / 2;
    core::RamkaOptions o;
    o.colour = std::string(kolor);
    o.shadow = true;
    o.header_rule = 2;
    o.footer_rule = wiersze_stopki ? wiersze_stopki + 1 : 0;
    core::RAMKA(gora, lewa, dol, lewa + szer + 1, o);
    auto a = kol(kolor);
    auto& s = console::console().screen();
    int x = lewa + 1;
    for (std::size_t i = 0; i < kolumny.size(); ++i) {
        // Headings beyond the number of columns are ignored, and a column without a heading stays
        // blank.
        if (i < naglowki.size()) s.put(gora + 1, x, pad_right(naglowki[i], static_cast<std::size_t>(kolumny[i])), a);
        x += kolumny[i];
        if (i + 1 < kolumny.size()) s.put(gora + 1, x++, kKreska, a);
    }
    // The list ends above the footer and its rule. For dol 17 and one footer row it ends on row
    // 14, leaving row 15 for the rule and row 16 for the footer, where LOKALIZUJ writes its keys.
    int ostatni = dol - 1 - (wiersze_stopki ? wiersze_stopki + 1 : 0);
    return {{gora + 3, lewa + 1, ostatni, lewa + szer}, lewa};
}

// Right-aligns t in n cells and cuts it to its first n characters; "42" in 8 cells gives six
// blanks, then 42.
std::string do_prawej(std::string_view t, std::size_t n) {
    std::string s(t.substr(0, n));
    return std::string(n - s.size(), ' ') + s;
}

// A date field "yyyymmdd" as the station shows dates; blanks for no date.
std::string data_pola(std::string_view yyyymmdd) {
    auto d = core::STOD(ALLTRIM(yyyymmdd));
    // An empty or unreadable date gives ten blanks, the width of the date columns here.
    return d ? core::data_tekst(*d) : std::string(10, ' ');
}

// Opens a table quietly when its file is there; false otherwise.
bool otworz(const std::string& plik, std::string_view alias = {}) {
    // The .DBF is checked before opening, so a missing shop table or journal is skipped without
    // any message; the open itself is also quiet and not interactive.
    if (!sys::file_exists(plik + ".DBF")) return false;
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = std::string(alias);
    o.cicho = true;
    o.interaktywnie = false;
    return core::OTWORZ_DBF(plik, true, 5, o);
}

// Raw, untrimmed field text by name; an absent field reads as an empty string instead of failing.
std::string pole(const xbase::Table& t, const char* nazwa) {
    int i = t.field_index(nazwa);
    return i < 0 ? std::string() : std::string(t.raw(i));
}

// --- LOKALIZUJ ------------------------------------------------------------------

struct SystemWspolpracujacy {
    const char* nazwa;                 // as the screen names it
    const char* pole;                  // field of POLSKA.DBF
    // RunState member set when the location is changed, so the new path holds for the rest of this
    // run.
    std::string core::RunState::*katalog;
    std::vector<const char*> pliki;    // what must be in the location
};

// Built once on first use; its order is the row order of LOKALIZUJ.
const std::vector<SystemWspolpracujacy>& systemy() {
    static const std::vector<SystemWspolpracujacy> s = {
        {"FAKTURY", "FAKTURY", &core::RunState::DO_FAKTUR, {"FAKTURY.EXE", "FAKTURY.DBF"}},
        {"RAPORT", "RAPORT", &core::RunState::DO_RAPORTU, {"Q.EXE", "FINANSE.CDX"}},
        {"KARTA KLIENTA", "KADRY", &core::RunState::DO_KARTY, {"_KARTA.DBF"}},
        {"KADRY", "SPRZEDAZ", &core::RunState::DO_KADR, {"_KADRY.DBF"}},
    };
    return s;
}

// Called for every redraw of a row, so a newly typed location is marked at once. It is usable only
// when it is not blank, sciezka_dysku accepts it and every listed file exists there; one missing
// file gives "-".
bool uzyteczna(const SystemWspolpracujacy& sys_, std::string_view lokalizacja) {
    if (ALLTRIM(lokalizacja).empty()) return false;
    auto katalog = core::sciezka_dysku(ALLTRIM(lokalizacja));
    if (!katalog) return false;
    for (const char* p : sys_.pliki)
        if (!sys::file_exists(*katalog / p)) return false;
    return true;
}

// The station's record of POLSKA.DBF, found or appended, and locked.
xbase::Table* rekord_stacji() {
    core::obszary().select(0);
    if (!core::OTWORZ_DBF("POLSKA", true, 5)) return nullptr;
    xbase::Table* t = core::obszary().table();
    const std::string wlasna = pad_right(core::mz_upper(rs().XSTACJA), 8);
    int f = t->field_index("STANOWISKO");
    if (f < 0) return nullptr;
    for (t->go_top(); !t->eof(); t->skip())
        if (core::mz_upper(t->raw(f)) == wlasna) return core::CHRON_REK(5) ? t : nullptr;
    if (!core::APPEND_B(5)) return nullptr;
    t->set_text(f, wlasna);
    return t;
}

}  // namespace

// Reads the four locations from the station's record and lets Enter edit one in place. Each
// accepted change is written at once to POLSKA.DBF and to its RunState member. Esc or F10 unlocks
// the record, closes all areas and restores the screen. When the record cannot be had, the areas
// are closed and nothing is shown.
void LOKALIZUJ() {
    auto& s = console::console().screen();
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    xbase::Table* t = rekord_stacji();
    if (!t) {
        core::obszary().close_all();
        return;
    }
    // Alias of the POLSKA area, needed to reselect it before writing and to unlock it at the end.
    const std::string alias = core::obszary().alias();
    const auto& lista = systemy();
    std::vector<std::string> lokalizacje;
    for (const auto& sy : lista) lokalizacje.push_back(ALLTRIM(pole(*t, sy.pole)));

    Okno o = okno_z_naglowkami(7, 17, {17, 32, 3}, {" SYSTEM", " LOKALIZACJA", " ?"}, "W+/B", 1);
    auto a = kol("W+/B");
    s.put(16, o.lewa + 2, " ENTER ", kol("N/W"));
    s.put(16, o.lewa + 9, " Rejestracja/korekta", a);
    s.put(16, o.lewa + 33, " F10 ", kol("N/W"));
    s.put(16, o.lewa + 38, " Koniec i powrót"_mz, a);
    // Offsets follow the widths {17, 32, 3}: the location starts after 17 cells and a separator,
    // and the mark starts after 17+1+32+1 = 51.
    const int x_lok = o.lista.left + 18, x_znak = o.lista.left + 51;
    auto rysuj = [&](int nr, int w, bool biezacy) {
        const auto& sy = lista[static_cast<std::size_t>(nr - 1)];
        auto kolor = biezacy ? kol("N/W") : a;
        std::string nazwa = " " + pad_right("\"" + std::string(sy.nazwa) + "\"", 16);
        s.put(w, o.lista.left, nazwa, kolor);
        s.put(w, x_lok - 1, kKreska, a);
        s.put(w, x_lok, " " + pad_right(lokalizacje[static_cast<std::size_t>(nr - 1)], 30) + " ", kolor);
        s.put(w, x_znak - 1, kKreska, a);
        bool ok = uzyteczna(sy, lokalizacje[static_cast<std::size_t>(nr - 1)]);
        s.put(w, x_znak, ok ? std::string(" ■ "_mz) : std::string(" - "), ok ? a : kol("R+/B"));
    };
    auto klawisz = [&](int k, int& nr) {
        if (k == key::Esc || k == key::F10) return true;
        if (k != key::Enter || nr < 1) return false;
        const auto& sy = lista[static_cast<std::size_t>(nr - 1)];
        // The edit field is at least 30 wide and never shorter than the stored text, so a longer
        // location is not cut.
        std::string tekst = pad_right(lokalizacje[static_cast<std::size_t>(nr - 1)],
                                      std::max<std::size_t>(30, lokalizacje[static_cast<std::size_t>(nr - 1)].size()));
        core::SavedArea podpowiedz = core::PODPO(
            std::string("Wpisz / skoryguj lokalizację systemu \""_mz) + sy.nazwa + "\"", true, true);
        // The field sits on the item's own row: four systems fit in the five list rows (10-14), so
        // this list never scrolls.
        std::vector<console::Field> pola{console::Field::character(o.lista.top + nr - 1, x_lok + 1, tekst, "@!")};
        auto wynik = console::read_form(pola);
        core::REST_EK(podpowiedz);
        // Leaving the form without saving keeps the old location.
        if (!wynik.saved) return false;
        std::string nowa = ALLTRIM(tekst);
        if (core::wychodzi_poza_dysk(nowa)) {  // refused; sciezka_dysku tells the operator why
            core::sciezka_dysku(nowa, std::string(sy.pole) + " (POLSKA.DBF)");
            return false;
        }
        // The record is written through its alias. The cached text, redrawn on the next pass, and
        // the RunState member are updated with it.
        core::obszary().select(alias);
        xbase::Table* tab = core::obszary().table();
        tab->set_text(tab->field_index(sy.pole), nowa);
        lokalizacje[static_cast<std::size_t>(nr - 1)] = nowa;
        rs().*sy.katalog = nowa;
        return false;
    };
    int nr = 1;
    przegladaj(o.lista, [&] { return static_cast<int>(lista.size()); }, nr, rysuj, klawisz);
    // The station record is unlocked before the areas are closed.
    core::ODBLOK(alias);
    core::obszary().close_all();
    core::REST_EK(ekran);
}

// Opens each shop's header table XX<numer> under alias A_<numer> and keeps the trimmed SKROT of
// its first record; shops whose table will not open are left out. F8 edits a code in memory only.
// When the list is left, each changed code is written to its header under a record lock and copied
// into TAB_S.
void JAKIE_SKROTY() {
    auto& r = rs();
    auto& s = console::console().screen();
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    struct Skrot {
        std::size_t sklep;  // index into TAB_S
        std::string alias, skrot;
        // Set only by an accepted edit that differs from the code read; only these shops are
        // written back.
        bool zmieniony = false;
    };
    std::vector<Skrot> sklepy;
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const auto& sk = r.TAB_S[i];
        std::string alias = "A_" + sk.numer;
        core::obszary().select(0);
        core::OpcjeOtwarcia oo;
        oo.alias = alias;
        // Each table stays open under its alias until the end, so the write-back can reselect it.
        if (!core::OTWORZ_DBF(sk.katalog + "XX" + sk.numer, true, 5, oo)) continue;
        xbase::Table* t = core::obszary().table();
        t->go_top();
        // An empty header table gives a blank code.
        sklepy.push_back({i, alias, t->eof() ? std::string() : ALLTRIM(pole(*t, "SKROT"))});
    }
    Okno o = okno_z_naglowkami(4, 21, {16, 7}, {" VEDUV", std::string(" SKRÓT"_mz)}, "W+/B");
    core::PODPO(core::XCHR(24) + core::XCHR(25) +
                std::string(":Zmiana wskazywanego sklepu :F8:Możliwość zmiany skrótu :F10:Koniec i powrót"_mz));
    auto a = kol("W+/B");
    auto rysuj = [&](int nr, int w, bool biezacy) {
        const auto& sk = sklepy[static_cast<std::size_t>(nr - 1)];
        // Row width matches the columns {16, 7}: one blank, 15 of name, then the separator, one
        // blank, 5 of code and one blank.
        std::string wiersz = " " + pad_right(r.TAB_S[sk.sklep].nazwa, 15) + kKreska + " " + pad_right(sk.skrot, 5) + " ";
        s.put(w, o.lista.left, wiersz, biezacy ? kol("N/W") : a);
    };
    // Window row of the cursor, taken from the last redraw.
    int wiersz_kursora = o.lista.top;
    auto klawisz = [&](int k, int& nr) {
        if (k == key::Esc || k == key::F10) return true;
        if (k != key::F8 || nr < 1) return false;
        auto& sk = sklepy[static_cast<std::size_t>(nr - 1)];
        std::string tekst = pad_right(sk.skrot, 5);
        core::SavedArea podpowiedz = core::PODPO(
            "Możliwość skorygowania skrótu określającego ten sklep w innych systemach"_mz, true, true);
        std::vector<console::Field> pola{console::Field::character(wiersz_kursora, o.lista.left + 18, tekst, "@!")};
        // The form refuses a blank code.
        pola[0].valid = [&tekst] { return !ALLTRIM(tekst).empty(); };
        auto wynik = console::read_form(pola);
        core::REST_EK(podpowiedz);
        std::string nowy = ALLTRIM(tekst);
        // A code typed the same as before marks nothing, so it is not written.
        if (wynik.saved && !nowy.empty() && nowy != sk.skrot) {
            sk.skrot = nowy;
            sk.zmieniony = true;
        }
        return false;
    };
    int nr = 1;
    // The list scrolls: the row of the edit is the cursor's row in the window.
    Rysuj rysuj_okno = [&](int n, int w, bool biezacy) {
        if (biezacy) wiersz_kursora = w;
        rysuj(n, w, biezacy);
    };
    przegladaj(o.lista, [&] { return static_cast<int>(sklepy.size()); }, nr, rysuj_okno, klawisz);
    for (const auto& sk : sklepy) {
        if (!sk.zmieniony) continue;
        core::obszary().select(sk.alias);
        xbase::Table* t = core::obszary().table();
        t->go_top();
        // A shop whose header is empty or cannot be locked keeps its old code, in the table and in
        // TAB_S alike.
        if (t->eof() || !core::CHRON_REK(5)) continue;
        t->set_text(t->field_index("SKROT"), sk.skrot);
        core::ODBLOK(sk.alias);
        r.TAB_S[sk.sklep].skrot = sk.skrot;
    }
    core::obszary().close_all();
    core::REST_EK(ekran);
}

// For each shop of LISTA_SKLEPOW reads DATAR and POPRZEDNI from the first record of S_<n>/XX<n>
// and closes that table at once; shops without the table are left out. The list is read-only.
void DATY_INWENTARYZACJI() {
    core::Pomoc pomoc(309, " DATY INWENTARYZACJI ");
    auto& r = rs();
    auto& s = console::console().screen();
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    struct Daty {
        // Position among the shops read: the tie-breaker, and the key that restores the shops' own
        // order.
        int kolejnosc;
        std::string nazwa, datar, poprzedni;  // dates "yyyymmdd" or blank
    };
    std::vector<Daty> sklepy;
    for (const auto& sk : r.LISTA_SKLEPOW) {
        const std::string n = std::to_string(sk.numer);
        if (!otworz("S_" + n + "/XX" + n)) continue;
        xbase::Table* t = core::obszary().table();
        t->go_top();
        Daty d{static_cast<int>(sklepy.size()), sk.nazwa, "", ""};
        if (!t->eof()) {
            d.datar = ALLTRIM(pole(*t, "DATAR"));
            // Without a last date, the previous date is left blank as well.
            if (!d.datar.empty()) d.poprzedni = ALLTRIM(pole(*t, "POPRZEDNI"));
        }
        core::obszary().close();
        sklepy.push_back(d);
    }
    core::obszary().close_all();
    Okno o = okno_z_naglowkami(4, 21, {20, 10, 10}, {std::string("PLACÓWKA"_mz), "OST.REMAN.", "POP.REMAN"}, "W+/B");
    auto a = kol("W+/B");
    auto rysuj = [&](int nr, int w, bool biezacy) {
        const auto& d = sklepy[static_cast<std::size_t>(nr - 1)];
        s.put(w, o.lista.left, pad_right(d.nazwa, 20) + kKreska + data_pola(d.datar) + kKreska + data_pola(d.poprzedni),
              biezacy ? kol("N/W") : a);
    };
    // Left and Right choose the order: the shops' own, the last date, the
    // previous date (the oldest first, shops without a date before them).
    int porzadek = 0;
    // Dates are "yyyymmdd" text, so text order is date order and a blank sorts before any date.
    // Equal dates fall back to kolejnosc, and porzadek 0 sorts by kolejnosc alone. The sort is
    // stable and runs again on each change of order.
    auto sortuj = [&] {
        std::stable_sort(sklepy.begin(), sklepy.end(), [&](const Daty& x, const Daty& y) {
            if (porzadek == 1 && x.datar != y.datar) return x.datar < y.datar;
            if (porzadek == 2 && x.poprzedni != y.poprzedni) return x.poprzedni < y.poprzedni;
            return x.kolejnosc < y.kolejnosc;
        });
    };
    auto klawisz = [&](int k, int& nr) {
        if (k == key::Esc || k == key::F10) return true;
        if (k == key::Left || k == key::Right) {
            // Right steps the order from 0 towards 2 and Left back, stopping at the ends. A key
            // that leaves the order as it was keeps the cursor; a new order puts it on the first
            // row.
            int nowy = std::clamp(porzadek + (k == key::Right ? 1 : -1), 0, 2);
            if (nowy != porzadek) {
                porzadek = nowy;
                sortuj();
                nr = 1;
            }
        }
        return false;
    };
    int nr = 1;
    przegladaj(o.lista, [&] { return static_cast<int>(sklepy.size()); }, nr, rysuj, klawisz);
    core::REST_EK(ekran);
}

namespace {

// --- the indexing history ---------------------------------------------------------

struct Wpis {
    // Trimmed field texts of one I_K.DBF record; data is "yyyymmdd" and rekordy the REKORD value
    // as text.
    std::string data, godzina, plik, rekordy, sciezka;
};

// The journal I_K.DBF of a directory ("" the root), its last 1000 entries;
// only those of one day ("yyyymmdd") when asked. Nothing when the journal is
// not there.
std::optional<std::vector<Wpis>> dziennik(const std::string& katalog, std::optional<std::string> dzien = {}) {
    if (!otworz(katalog + "I_K", "I_K_")) return std::nullopt;
    xbase::Table* t = core::obszary().table();
    std::deque<Wpis> wpisy;
    const int f_rek = t->field_index("REKORD");
    for (t->go_top(); !t->eof(); t->skip()) {
        Wpis w{ALLTRIM(pole(*t, "DATA")), ALLTRIM(pole(*t, "GODZINA")), ALLTRIM(pole(*t, "PLIK")),
               f_rek < 0 ? std::string() : std::to_string(t->scaled(f_rek)), ALLTRIM(pole(*t, "SCIEZKA"))};
        if (dzien && w.data != *dzien) continue;
        wpisy.push_back(std::move(w));
        if (wpisy.size() > 1000) wpisy.pop_front();
    }
    core::obszary().close();
    return std::vector<Wpis>(wpisy.begin(), wpisy.end());
}

// An empty journal gives only the message and no window. A LOKALIZACJA column is added only when
// some entry has a path. The cursor starts on the last entry, and the footer row 21 shows the
// weekday of the entry under the cursor.
void pokaz_dziennik(const std::vector<Wpis>& wpisy) {
    auto& s = console::console().screen();
    if (wpisy.empty()) {
        core::KOMUNIK({"Dawno nie indeksowano"});
        return;
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    bool sciezki = std::any_of(wpisy.begin(), wpisy.end(), [](const Wpis& w) { return !w.sciezka.empty(); });
    std::vector<int> kolumny{10, 5, 8, 8};
    std::vector<std::string> naglowki{"DATA", "GODZ.", std::string("ZBIÓR"_mz), "REKORDY"};
    if (sciezki) {
        kolumny.push_back(20);
        naglowki.push_back("LOKALIZACJA");
    }
    Okno o = okno_z_naglowkami(2, 22, kolumny, naglowki, "W+/B", 1);
    auto a = kol("W+/B");
    const int szer = o.lista.width();
    auto rysuj = [&](int nr, int w, bool biezacy) {
        const Wpis& e = wpisy[static_cast<std::size_t>(nr - 1)];
        std::string wiersz = data_pola(e.data) + kKreska + pad_right(e.godzina, 5) + kKreska + pad_right(e.plik, 8) +
                             kKreska + do_prawej(e.rekordy, 8);
        if (sciezki) wiersz += kKreska + pad_right(e.sciezka, 20);
        // A file named in an entry: that table's indexing did not end.
        bool problem = !e.plik.empty();
        s.put(w, o.lista.left, pad_right(wiersz, static_cast<std::size_t>(szer)),
              kol(biezacy ? (problem ? "GR+/R" : "N/W") : (problem ? "W+/R" : "W+/B")));
        if (biezacy) {
            std::string dzien;
            if (auto d = core::STOD(e.data))
                dzien = core::DNI_T()[unsigned(std::chrono::weekday{std::chrono::sys_days{*d}}.c_encoding())];
            s.put(21, o.lista.left, pad_right(" " + dzien, static_cast<std::size_t>(szer)), a);
        }
    };
    int nr = static_cast<int>(wpisy.size());
    przegladaj(o.lista, [&] { return static_cast<int>(wpisy.size()); }, nr, rysuj, tylko_wyjscie);
    core::REST_EK(ekran);
}

// One day of every computerised shop's journal: its entries and those that
// name a file; "+" and "-" change the day, Enter lists a day with problems.
void skomputeryzowane() {
    auto& r = rs();
    auto& s = console::console().screen();
    struct Sklep {
        std::string nazwa, katalog;
        bool jest = false;
        int ile = 0, problemy = 0;
    };
    std::vector<Sklep> sklepy;
    for (const auto& sk : r.TAB_S)
        if (sk.skomputeryzowany) sklepy.push_back({sk.nazwa, sk.katalog});
    // The day starts at today. dzis stays today and goes to krok_daty with every step; when
    // krok_daty gives no day, the key beeps.
    core::Date dzien = *core::STOD(sys::today().text());
    const core::Date dzis = dzien;
    // Re-reads every shop's journal for the current day, so each step of the day reopens them all.
    // jest tells whether I_K.DBF exists, ile counts that day's entries (capped at 1000 by
    // dziennik) and problemy counts those naming a file.
    auto policz = [&] {
        for (auto& sk : sklepy) {
            auto w = dziennik(sk.katalog, core::DTOS(dzien));
            sk.jest = w.has_value();
            sk.ile = w ? static_cast<int>(w->size()) : 0;
            sk.problemy = w ? static_cast<int>(std::count_if(w->begin(), w->end(), [](const Wpis& e) { return !e.plik.empty(); })) : 0;
        }
    };
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    Okno o = okno_z_naglowkami(3, 21, {20, 9, 6}, {std::string("PLACÓWKA"_mz), "ILE x IN.", "PROBL."}, "W+/B");
    auto a = kol("W+/B");
    auto data_u_gory = [&] {
        int wd = static_cast<int>(unsigned(std::chrono::weekday{std::chrono::sys_days{dzien}}.c_encoding()));
        // Sundays (weekday 0) and days that SWIETO reports are shown in W+/R, Saturdays in RB/GR.
        std::string_view k = (wd == 0 || core::SWIETO(dzien)) ? "W+/R" : (wd == 6 ? "RB/GR" : "W+/B");
        std::string t = " " + core::data_tekst(dzien) + " " + pad_right(core::DNI_T()[static_cast<std::size_t>(wd)], 12);
        // Written over the frame's top edge on row 3, so it is redrawn after every change of day.
        s.put(3, o.lista.left + 1, t, kol(k));
    };
    auto rysuj = [&](int nr, int w, bool biezacy) {
        const Sklep& sk = sklepy[static_cast<std::size_t>(nr - 1)];
        std::string wiersz = pad_right(sk.nazwa, 20) + kKreska;
        if (sk.jest) wiersz += do_prawej(std::to_string(sk.ile), 9) + kKreska + do_prawej(std::to_string(sk.problemy), 6);
        else wiersz += "Brak dan";
        s.put(w, o.lista.left, pad_right(wiersz, static_cast<std::size_t>(o.lista.width())), biezacy ? kol("N/W") : a);
    };
    auto klawisz = [&](int k, int& nr) {
        if (k == key::Esc || k == key::F10) return true;
        if (k == '+' || k == '-') {
            if (auto d = core::krok_daty(static_cast<char>(k), dzien, dzis, std::nullopt, false)) {
                dzien = *d;
                policz();
                data_u_gory();
            } else {
                pisk();
            }
        } else if (k == key::Enter && nr >= 1) {
            const Sklep& sk = sklepy[static_cast<std::size_t>(nr - 1)];
            // Enter opens the day's journal only for a shop with problems; the journal is read
            // again instead of being kept from policz.
            if (sk.problemy > 0) {
                if (auto w = dziennik(sk.katalog, core::DTOS(dzien))) pokaz_dziennik(*w);
            }
        }
        return false;
    };
    policz();
    data_u_gory();
    int nr = 1;
    przegladaj(o.lista, [&] { return static_cast<int>(sklepy.size()); }, nr, rysuj, klawisz);
    core::REST_EK(ekran);
}

}  // namespace

// Answer 1 shows the root journal, 2 the journal of a shop chosen from TAB_S, and 3 the per-day
// summary of computerised shops; any other answer shows nothing. A missing journal is shown as an
// empty one, which gives the message. The areas opened are closed at the end.
void PROCES_I() {
    std::vector<std::string> co{std::string(" INDEKSOWANIE \"TORVAU\" "), std::string(" INDEKSOWANIE \"SKLEPU\" "),
                                std::string(" INF. ZE SKLEPÓW SKOMP."_mz)};
    int w = core::maly_wybor(std::string("      CO POKAZAĆ"_mz), co);
    if (w == 1) {
        pokaz_dziennik(dziennik("").value_or(std::vector<Wpis>{}));
    } else if (w == 2) {
        int n = core::WYBIERZ_SKLEP(false, false, 4, 1);
        // The chooser numbers shops from 1; an answer outside TAB_S ends the step.
        if (n < 1 || n > static_cast<int>(rs().TAB_S.size())) return;
        pokaz_dziennik(dziennik(rs().TAB_S[static_cast<std::size_t>(n - 1)].katalog).value_or(std::vector<Wpis>{}));
    } else if (w == 3) {
        skomputeryzowane();
    }
    core::obszary().close_all();
}

// Only the call for i == 1 draws and clears the box, so later calls overwrite just the name and
// the bar. The name is centred in 24 cells: an 8-character name gets (24-8)/2 = 8 blanks before it
// and is padded to 24, and longer names are cut. The bar has i*22/n full cells; shop 3 of 4 gives
// 16 full and 6 empty.
void RYSUJ_ZIREZU(int i, const std::vector<std::string>& sklepy, bool u_gory) {
    const int n = static_cast<int>(sklepy.size());
    if (i < 1 || i > n) return;
    auto& s = console::console().screen();
    const int gora = u_gory ? 0 : 7;
    auto a = kol("GR+/GR");
    if (i == 1) {
        core::RamkaOptions o;
        o.colour = "GR+/GR";
        o.shadow = true;
        core::RAMKA(gora, 27, gora + 4, 52, o);
        s.fill({gora + 1, 28, gora + 3, 51}, ' ', a);
    }
    s.put(gora + 1, 28, core::pad_right(std::string(std::max(0, (24 - static_cast<int>(std::min<std::size_t>(sklepy[static_cast<std::size_t>(i - 1)].size(), 24))) / 2), ' ') +
                                            sklepy[static_cast<std::size_t>(i - 1)].substr(0, 24), 24), a);
    // The bar: 22 cells, filled to the share of the shops.
    const int pelne = i * 22 / n;
    s.put(gora + 3, 29, std::string(static_cast<std::size_t>(pelne), static_cast<char>("█"_mz[0])) +
                            std::string(static_cast<std::size_t>(22 - pelne), static_cast<char>("░"_mz[0])), a);
    // Refreshed on every call, so the progress shows while the work goes on.
    console::console().refresh();
}

// The menu starts on the basis in force (2 when C_ZAKUP.DBF exists), and the file is made to agree
// with the answer. Choosing the purchase price creates it; choosing the retail price deletes it.
// An answer that matches the basis in force, or any other answer, changes nothing.
void JAKA_MARZA() {
    const std::filesystem::path plik = sys::resolve_path(".") / "C_ZAKUP.DBF";
    bool od_zakupu = sys::file_exists("C_ZAKUP.DBF");
    std::vector<std::string> co{std::string(" MARŻA DO % CENY DETALICZNEJ "_mz), std::string(" MARŻA DO % CENY ZAKUPU      "_mz)};
    int w = core::maly_wybor(std::string(" SPOSÓB USTALANIA CENY DETAL."_mz), co, od_zakupu ? 2 : 1);
    if (w == 2 && !od_zakupu) {
        // Created with a single one-character field AAA; what marks the purchase-price basis is
        // that the file exists.
        xbase::Table::create(plik, {{"AAA", 'C', 1, 0}});
    } else if (w == 1 && od_zakupu) {
        sys::remove_file(sys::resolve_path("C_ZAKUP.DBF"));
    }
}

}  // namespace torva::zirezu
