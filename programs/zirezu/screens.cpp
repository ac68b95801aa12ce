/*
 * Paints the start-up and main screens into the console's screen buffer, mostly between
 * begin_update and end_update, followed by a refresh. TYTUL shows the title screen, then ends the
 * program through QUIT1 on a too-new build, on Esc or on a wrong start password. EKRAN_GLOWNY
 * builds on BAJER, keeps rows 1 to 5 in the shared run state and binds Ctrl+Enter. I_MIEJSC turns
 * the disk sizes into kB for pokaz_miejsce. pokaz_miejsce saves the whole screen, may run the
 * clock through an idle task with the background tick stopped, and restores everything when a key
 * closes the box.
 */
#include "programs/zirezu/screens.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/form.h"
#include "core/background_tick.h"
#include "core/disk_queries.h"
#include "core/exit.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station_message.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <cstdio>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
using core::rs;

namespace {

// Shorthands, used by every painter here, for the console's screen and for a colour text turned
// into an attribute.
console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// The product word in line-drawing letters, four rows.
const std::string_view kSlowo[4] = {
    "╔═══╗ ╔═══╗ ╔═══╗ ╗   ╔ ╔═══╗"_mz,
    "  ║   ║   ║ ║   ║ ║   ║ ║   ║"_mz,
    "  ║   ║   ║ ╠═╦═╝ ╚╗ ╔╝ ╠═══╣"_mz,
    "  ╨   ╚═══╝ ╨ ╚═  ╚═╝  ╨   ╨"_mz,
};

// The product word in block letters, seven rows.
const std::string_view kBlok[7] = {
    "█████  ████  █████  █   █   ███ "_mz,
    "  █   █    █ █    █ █   █  █   █"_mz,
    "  █   █    █ █    █ █   █  █   █"_mz,
    "  █   █    █ █████  █   █  █████"_mz,
    "  █   █    █ █  █    █ █   █   █"_mz,
    "  █   █    █ █   █   █ █   █   █"_mz,
    "  █    ████  █    █   █    █   █"_mz,
};

// A number in the picture "9999 999 999".
std::string kb(unsigned long long v) {
    // Only the last ten digits are kept, so the result is always 12 columns. For 1234567, walking
    // from the right, a space goes in before the 4th and the 7th digit, giving "1 234 567", which
    // is then padded on the left to 12.
    std::string cyfry = std::to_string(v % 10000000000ULL), out;
    int n = 0;
    for (auto it = cyfry.rbegin(); it != cyfry.rend(); ++it, ++n) {
        if (n == 3 || n == 6) out.insert(out.begin(), ' ');
        out.insert(out.begin(), *it);
    }
    if (out.size() < 12) out.insert(out.begin(), 12 - out.size(), ' ');
    return out;
}

}  // namespace

std::string data_tekst(const sys::Date& d) {
    char buf[16];
    // Month and day are zero-padded to two digits and the year to four, so a normal date gives ten
    // characters. snprintf cuts anything longer at the 16-byte buffer.
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
    return buf;
}

void data_w_wierszu_0() { ekran().put(0, 0, data_tekst(sys::today()), kol("GR+/B")); }

void BAJER() {
    auto& s = ekran();
    // The whole 25 by 80 screen is cleared first, so BAJER paints over whatever was shown.
    s.fill({0, 0, 24, 79}, ' ', kol("W/b"));
    for (int w = 0; w < 4; ++w) s.put(1 + w, 6, kSlowo[w], kol("BG+/B"));
    // The bar starts one column past the end of the word's bottom line, measured by that line's
    // length in bytes, and runs on the same row 4 up to column 79.
    int od = 6 + static_cast<int>(kSlowo[3].size()) + 1;
    for (int c = od; c < 80; ++c) s.put_char(4, c, 0xDF, kol("W/R"));
}

void EKRAN_GLOWNY() {
    auto& s = ekran();
    core::RunState& r = rs();
    // Nothing appears until the refresh at the end, so the screen is never seen half drawn.
    s.begin_update();
    BAJER();
    data_w_wierszu_0();
    s.put(10, 63, "Wykorzystuj", kol("W/b"));
    s.put(11, 63, "klawisze :", kol("W/b"));
    const std::pair<const char*, std::string_view> klawisze[] = {
        {"Alt+Ins ", "kalkulat."}, {"Alt+K ", "kalendarz"},   {"Alt+W ", "drukarka"},
        {"Ctrl+P ", "drukuj ekr"}, {"ESC ", "koniec pracy"},  {"ENTER ", "akceptacja"},
        {"F1  ", "podpowiedź"_mz},    {"F10 ", "powrót"_mz},        {"F11 ", "notatnik"},
        {"F12 ", "dane o dysku"},  {"Ctrl+Ent ", "komunik."}, {"Alt+B ", "blokuj pr."},
        {"Alt+U ", "kto pracuje"},
    };
    // The 13 legend entries take one row each, from row 12 to row 24. The key name is printed in
    // GR+/b and its text follows straight after it.
    int w = 12;
    for (const auto& [k, t] : klawisze) {
        s.put(w, 63, k, kol("GR+/b"));
        s.put(w, 63 + static_cast<int>(std::string_view(k).size()), t, kol("W/b"));
        ++w;
    }
    std::string firma = core::ALLTRIM(r.FIRMA), napis;
    // A name shorter than 15 bytes is letter-spaced, so "ABC" becomes "A B C " (6 bytes) and
    // starts at column 69. A longer name gets one trailing space. Either way the text ends at
    // column 74, and the start is clamped to 0.
    if (firma.size() < 15) {
        for (char c : firma) {
            napis.push_back(c);
            napis.push_back(' ');
        }
    } else {
        napis = firma + " ";
    }
    int kolumna = std::max(0, 75 - static_cast<int>(napis.size()));
    s.put(3, kolumna, napis, kol("W+/b"));
    // Panel layers: a fill over rows 6-21 and columns 18-61, then a shadowed frame over rows 7-20
    // and columns 21-58, then the frame's inside filled again.
    s.fill({6, 18, 21, 61}, ' ', kol("N/W*"));
    core::RamkaOptions o;
    o.colour = "W+/W";
    o.shadow = true;
    core::RAMKA(7, 21, 20, 58, o);
    s.fill({8, 22, 19, 57}, ' ', kol("W+/W"));
    std::string tytul = "M E N U    S Y S T E M U";
    // The title is centred over the 38 columns from 21: its 25 characters give (38-25)/2 = 6, so
    // it starts at column 27.
    s.put(8, 21 + (38 - static_cast<int>(tytul.size())) / 2, tytul, kol("RB/W"));
    // Rows 1 to 5 (the word, the bar and the firm name) are saved into the run state's EKRAN_GORA
    // while the update is still open.
    r.EKRAN_GORA = core::SAVE_EK(1, 0, 5, 79);
    s.end_update();
    // The Ctrl+Enter binding is set again each time the main screen is drawn.
    console::console().set_hot_key(key::CtrlEnter, [] { core::POINFORMUJ(); });
    console::console().refresh();
}

void TYTUL() {
    auto& con = console::console();
    auto& s = ekran();
    core::RunState& r = rs();
    s.begin_update();
    s.fill({0, 0, 24, 79}, ' ', kol("W/B"));
    s.put(0, 0, data_tekst(sys::today()), kol("W+/B"));
    for (int w = 0; w < 7; ++w) s.put(8 + w, 17, kBlok[w], kol("W+/B"));
    for (int c = 0; c < 80; ++c) s.put_char(21, c, 0xDC, kol("W+/BG"));
    s.fill({22, 0, 24, 79}, ' ', kol("W+/BG"));
    std::string uzytkownik = std::string("Użytkownik systemu : "_mz) + core::ALLTRIM(r.FIRMA);
    // The user line is cut to 80 bytes and then centred as (80 - length) / 2.
    if (uzytkownik.size() > 80) uzytkownik.resize(80);
    s.put(23, static_cast<int>((80 - uzytkownik.size()) / 2), uzytkownik, kol("N/BG"));
    std::string system = std::string("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW"_mz);
    int lewa = 16;
    // A 48-column red band on row 16 from column 16. The system name is centred in it and a shadow
    // is added.
    s.fill({16, lewa, 16, lewa + 47}, ' ', kol("W+/R"));
    s.put(16, lewa + static_cast<int>((48 - system.size()) / 2), system, kol("W+/R"));
    core::FT_SHADOW(16, lewa, 16, lewa + 47);
    // The build date in its box; a build dated after today does not run.
    std::string zbudowany = " z dnia " + r.XEXE.substr(0, 4) + "." + r.XEXE.substr(4, 2) + "." + r.XEXE.substr(6, 2) + " ";
    core::RamkaOptions d;
    d.colour = "R/BG*";
    // The frame's width follows the build-date text. XEXE is read as year, month and day at
    // offsets 0, 4 and 6, and substr throws if XEXE has fewer than 6 characters.
    core::RAMKA(2, 0, 4, static_cast<int>(zbudowany.size()) + 1, d);
    s.put(3, 1, zbudowany, kol("R/BG*"));
    std::string wersja = "WERSJA " + r.WERSJA_TORVAU;
    core::RamkaOptions o;
    o.colour = "W+/B";
    // The version frame ends at column 79. A 10-character text gives a frame from column 66 and
    // the text at columns 68-77.
    core::RAMKA(0, 79 - static_cast<int>(wersja.size()) - 3, 2, 79, o);
    s.put(1, 79 - static_cast<int>(wersja.size()) - 1, wersja, kol("W+/B"));
    // The platform of this build (the original named Windows, 32 bits).
    std::string win = " " + core::WERSJA_PLATFORMY() + " ";
    s.put(20, static_cast<int>((80 - win.size()) / 2), win, kol("W+/B"));
    s.end_update();
    con.refresh();
    // The comparison is plain string order, character by character. It runs after the screen is
    // already shown, and ends with code 1, unlike the 0 used for Esc and for the password.
    if (r.XEXE > sys::today().text()) core::QUIT1(1);

    if (core::jest_haslo_startowe()) {
        std::string wpisane;
        while (true) {
            // Keys are collected until Enter, with nothing echoed. Esc or F10 quits. Codes from 32
            // to 255 are appended, ASCII letters in upper case and codes 128 and up unchanged.
            // Every other code is ignored.
            int k = con.wait_key(-1);
            if (k == key::Esc || k == key::F10) core::QUIT1(0);
            if (k == key::Enter) break;
            if (k >= 32 && k < 256) {
                char c = static_cast<char>(k);
                if (k < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                wpisane.push_back(c);
            }
        }
        // A right password returns at once, without the extra key wait below.
        if (!core::sprawdz_haslo_startowe(wpisane)) core::QUIT1(0);
        return;
    }
    int k = con.wait_key(-1);
    // Without a start password, any key except Esc goes on.
    if (k == key::Esc) core::QUIT1(0);
}

void CZAS_EKRAN(int wiersz, int kolumna, std::string_view kolor) {
    auto& con = console::console();
    auto& s = ekran();
    // The cursor is saved and put back, and the refresh is done here, so the idle task can call
    // this while other screens are active.
    const int r = s.cursor_row(), c = s.cursor_col();
    s.put(wiersz, kolumna, sys::time_text(), kol(kolor));
    s.set_cursor(r, c);
    con.refresh();
}

namespace {

bool czas_poprawny(std::string_view t) {
    // Exactly "hh:mm:ss" with two digits per part. "23:59:59" passes, "24:00:00" fails the range
    // check, and "7:05:00" fails on length.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    int czesci[3];
    for (int i = 0; i < 3; ++i) {
        char a = t[static_cast<std::size_t>(i * 3)], b = t[static_cast<std::size_t>(i * 3 + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        czesci[i] = (a - '0') * 10 + (b - '0');
    }
    return czesci[0] < 24 && czesci[1] < 60 && czesci[2] < 60;
}

// F12 or Shift+F10 in the box: the corrected time is asked for. Setting the
// computer's clock needs the system administrator's rights, which the
// program does not have: a changed time is refused with a message.
void popraw_czas() {
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    // The area under the box is restored right after the form, before any message is shown.
    core::SavedArea pod = core::RAMKA(19, 30, 23, 49, o);
    ekran().put(20, 33, "POPRAWNY CZAS", kol("W+/R"));
    std::string czas = sys::time_text();
    const std::string byl = czas;
    std::vector<console::Field> f{console::Field::character(21, 36, czas, "99:99:99")};
    // The validator refuses an ill-formed time and shows a message.
    f[0].valid = [&] {
        if (czas_poprawny(czas)) return true;
        core::KOMUNIK({std::string("Podaj prawidłowy czas"_mz)});
        return false;
    };
    auto w = console::read_form(f);
    core::REST_EK(pod);
    // Leaving with F10 or Esc, or with the text unchanged, shows nothing. Any other result only
    // shows the refusal, and the clock is never set here.
    if (w.last_key == key::F10 || w.last_key == key::Esc || czas == byl) return;
    core::KOMUNIK({std::string("Czas komputera może zmienić"_mz), "tylko administrator systemu.",
                   std::string("Czas nie został zmieniony."_mz)});
}

}  // namespace

void pokaz_miejsce(unsigned long long pojemnosc, unsigned long long wolne, bool zegar) {
    auto& con = console::console();
    auto& s = ekran();
    // The whole screen is saved, so every exit path below can put it back with REST_EK.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // Below 2000 kB free, the box grows from bottom row 12 to 16 to make room for the warning on
    // rows 12-14. The clock then sits on row 16 instead of 12, and the clock rows add 4 more. With
    // exactly 2000 kB free, I_MIEJSC still shows the box but without the warning.
    bool malo = wolne < 2000;
    int dol = malo ? 16 : 12;
    const int wiersz_zegara = dol;
    if (zegar) dol += 4;
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(4, 20, dol, 59, o);
    s.fill({5, 21, dol - 1, 58}, ' ', kol("W+/B"));
    s.put(5, 22, "Pojemność dysku  (kB):"_mz, kol("W+/B"));
    s.put(5, 45, kb(pojemnosc), kol("GR+/B"));
    s.put(6, 22, "Wolne miejsce    (kB):", kol("W+/B"));
    s.put(6, 45, kb(wolne), kol("GR+/B"));
    // Used space is clamped to 0 when free space exceeds capacity.
    unsigned long long zajete = pojemnosc > wolne ? pojemnosc - wolne : 0;
    // Capacity 1000 and free 250 give 750 used: 750*30/1000 = 22 full cells out of 30, and " 75%
    // wolne  25%". A zero capacity gives an empty bar and 0%. The free percentage is 100 minus the
    // truncated used one.
    int pelne = pojemnosc ? static_cast<int>(zajete * 30 / pojemnosc) : 0;
    for (int i = 0; i < 30; ++i) s.put_char(8, 25 + i, i < pelne ? 0xDB : 0xB0, kol("GR+/B"));
    int proc_z = pojemnosc ? static_cast<int>(zajete * 100 / pojemnosc) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %3d%%   wolne %3d%%", proc_z, 100 - proc_z);
    s.put(10, 24, std::string("zajęto"_mz) + buf, kol("W+/B"));
    if (malo) {
        s.put(12, 24, " ZBYT MAŁO MIEJSCA NA DYSKU !!! "_mz, kol("W+/R"));
        s.put(13, 24, " DALSZE UŻYTKOWANIE KOMPUTERA   "_mz, kol("W+/R"));
        s.put(14, 24, " GROZI UTRATĄ NIEKTÓRYCH DANYCH "_mz, kol("W+/R"));
    }
    if (!zegar) {
        // Without the clock, any key closes the box.
        con.wait_key(-1);
        core::REST_EK(zapis);
        return;
    }
    // The date and the running clock, painted by the idle task in place of
    // the background tick, which comes back when the box closes.
    s.put(wiersz_zegara, 22, "DATA SYSTEMOWA :", kol("W+/B"));
    s.put(wiersz_zegara, 39, data_tekst(sys::today()), kol("GR+/B"));
    s.put(wiersz_zegara + 1, 22, "CZAS SYSTEMOWY :", kol("W+/B"));
    s.put(wiersz_zegara + 2, 22, "  F12 - ZMIANA CZASU         ", kol("N/W"));
    CZAS_EKRAN(wiersz_zegara + 1, 39, "GR+/B");
    const bool tick = core::tick_dziala();
    core::FT_ONTICK();
    // Repaints the clock line next to "CZAS SYSTEMOWY". The interval argument 9*1000/18 works out
    // to 500.
    con.set_idle_task([wiersz_zegara] { CZAS_EKRAN(wiersz_zegara + 1, 39, "GR+/B"); }, 9 * 1000 / 18);
    // F12 and Shift+F10 open the correction and then wait again. Any other key closes the box.
    while (true) {
        const int k = con.wait_key(-1);
        if (k != key::F12 && k != key::ShiftF10) break;
        popraw_czas();
    }
    con.clear_idle_task();
    if (tick) core::FT_ONTICK(core::BLOKUJ_PRACE, 9);
    core::REST_EK(zapis);
}

void I_MIEJSC(bool zawsze) {
    // Both sizes come in bytes and are divided by 1024, truncating. Without zawsze the box appears
    // only at 2000 kB free or less, and then with no clock.
    unsigned long long poj = core::M_DISKTOTAL() / 1024, wolne = core::FT_DSKFREE() / 1024;
    if (!zawsze && wolne > 2000) return;
    pokaz_miejsce(poj, wolne, zawsze);
}

}  // namespace torva::zirezu
