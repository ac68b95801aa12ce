/*
 * Shows and edits the diary, one day per screen. The left frame holds that day's note and the
 * right frame holds the standing note for that day-of-month number; both are plain files under
 * TERMINY. TERMINY runs a key loop that moves the date or opens the memo editor on one note, and
 * it redraws everything through pokaz after each handled key. Notes are saved by zapisz, which
 * deletes the file instead of keeping blank text, so sa_notatki and the start-up check only need
 * to look for non-blank content.
 */
#include "core/diary.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/memo.h"
#include "core/date_dialog.h"
#include "core/error_handler.h"
#include "core/hot_keys_kept.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>
#include <sstream>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;

namespace {

// Turns a literal's view into a std::string so that it can be joined with + to other strings.
std::string T(std::string_view v) { return std::string(v); }

fs::path katalog() { return sys::resolve_path("TERMINY"); }

// The notes are named with a trailing dot, which the tree's names ignore: the
// writer makes them without it, and a tree copied from elsewhere may hold
// either spelling, so they are read and removed by their resolved names.
std::string czytaj(const fs::path& p) {
    // A file that cannot be opened reads as an empty text, so a missing note shows as an empty
    // frame.
    std::ifstream f(sys::resolve_path(p), std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

void zapisz(const fs::path& p, const std::string& tekst) {
    std::error_code ec;
    // Text that is blank after trimming removes the note, so an emptied note leaves no file
    // behind.
    if (ALLTRIM(tekst).empty()) {
        sys::remove_file(sys::resolve_path(p), ec);
        return;
    }
    try {
        sys::write_whole(p, tekst);
    } catch (const sys::SysError& e) {
        KOMUNIK({"Nie zapisano notatki", p.filename().string(), opis_bledu_systemu(e.error_number())});
    }
}

// A note holding only blanks counts as no note.
bool niepusty(const fs::path& p) { return sys::file_exists(p) && !ALLTRIM(czytaj(p)).empty(); }

// Splits on LF and drops every CR. For example, "a\r\nb" gives {"a","b"}, and "a\n" gives only
// {"a"} because a trailing empty line is not kept.
std::vector<std::string> linie(const std::string& tekst) {
    std::vector<std::string> out;
    std::string l;
    for (char c : tekst) {
        if (c == '\r') continue;
        if (c == '\n') {
            out.push_back(l);
            l.clear();
        } else {
            l += c;
        }
    }
    if (!l.empty()) out.push_back(l);
    return out;
}

constexpr int kGora = 2, kDol = 21;

// The title is centred on the top border. For a frame from 0 to 39 with a 20-character title, it
// starts at column (40-20)/2 = 10. The max with 1 keeps a long title off the corner. Text rows run
// from 3 to 20, and each row is cut to the inner width.
void ramka(int lewa, int prawa, const std::string& tytul, const std::string& tekst) {
    RamkaOptions o;
    o.colour = "W+/B";
    RAMKA(kGora, lewa, kDol, prawa, o);
    auto& s = console::console().screen();
    const int szer = prawa - lewa - 1;
    s.put(kGora, lewa + std::max(1, (prawa - lewa + 1 - static_cast<int>(tytul.size())) / 2), tytul,
          console::parse_colour("GR+/B"));
    int w = kGora + 1;
    for (const auto& l : linie(tekst)) {
        if (w >= kDol) break;
        s.put(w++, lewa + 1, l.substr(0, static_cast<std::size_t>(szer)), console::parse_colour("W+/B"));
    }
}

void pokaz(Date d) {
    auto& s = console::console().screen();
    CZYSC_EKRAN(1, 0, 23, 79);
    const std::string data = data_tekst(d);
    const auto dni = DNI_T();
    // c_encoding counts from 0 for Sunday, and that value indexes DNI_T.
    const int wd = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(d)).c_encoding());
    SROD(1, T(" Dzień "_mz) + data + " - " + dni[static_cast<std::size_t>(wd)] + " ",
         SrodStyle::Shadowed);
    ramka(0, 39, T(" SPRAWY NA DZIEŃ "_mz) + data + " ", czytaj(notatka_dnia(d)));
    ramka(40, 79, T(" STAŁE SPRAWY NA "_mz) + std::to_string(static_cast<unsigned>(d.day())) + "-go ",
          czytaj(notatka_stala(d)));
    (void)s;
    PODPO(T("F2:Data :F4:Sprawy dnia :F5:Stałe sprawy :F10:Koniec"_mz));
    console::console().refresh();
}

void edytuj(const fs::path& plik, int lewa, int prawa, int klawisz) {
    std::error_code ec;
    // A blank file left from elsewhere is removed before editing, so an edit that ends without
    // saving cannot leave it lying around.
    if (sys::file_exists(plik) && ALLTRIM(czytaj(plik)).empty()) sys::remove_file(sys::resolve_path(plik), ec);
    PODPO(T(klawisz == key::F4 ? "F4 - Zapis notatki, ESC - Bez zapisu"_mz : "F5 - Zapis notatki, ESC - Bez zapisu"_mz));
    console::MemoOptions o;
    // The same F-key that opened the note saves it, so F4 saves the day note and F5 saves the
    // standing note.
    o.save_keys = {klawisz};
    o.colour = "W+/B";
    auto r = console::memo_edit({kGora + 1, lewa + 1, kDol - 1, prawa - 1}, czytaj(plik), o);
    if (r.saved) zapisz(plik, r.text);
}

}  // namespace

// DTOS gives yyyymmdd, and substr(2) drops the century digits to give yymmdd.
fs::path notatka_dnia(Date d) { return katalog() / ("B_" + DTOS(d).substr(2) + "."); }
// The day number has no leading zero, so day 5 gives "S_5.".
fs::path notatka_stala(Date d) { return katalog() / ("S_" + std::to_string(static_cast<unsigned>(d.day())) + "."); }

bool sa_notatki(Date d) { return niepusty(notatka_dnia(d)) || niepusty(notatka_stala(d)); }

bool TERMINY(bool ze_startu) {
    // Starts on today's date, which is taken from the clock's text.
    Date d = STOD(sys::today().text()).value();
    // At start-up a day without notes shows nothing and returns false, so the caller can tell that
    // nothing appeared.
    if (ze_startu && !sa_notatki(d)) return false;
    Pomoc pomoc(999, T(" (999) NOTATNIK - TERMINARZ  "_mz));
    auto& con = console::console();
    // Keeps F11 off until the function returns.
    SkrotyBez skroty(con, {key::F11});
    sys::make_directories(katalog());
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    pokaz(d);
    TON();
    for (;;) {
        int k = INKEY_TRAP(0);
        // Moves by whole days on sys_days, so steps cross month and year ends correctly.
        auto przesun = [&](int dni) {
            d = std::chrono::year_month_day(std::chrono::sys_days(d) + std::chrono::days(dni));
        };
        if (k == key::F10 || k == key::Esc) break;
        if (k == key::Right) przesun(1);
        else if (k == key::Left) przesun(-1);
        else if (k == key::Down) przesun(7);
        else if (k == key::Up) przesun(-7);
        else if (k == key::F2) USTAL_DATE(d, T(" NOTATNIK - TERMINARZ "_mz), true);
        else if (k == key::F4) edytuj(notatka_dnia(d), 0, 39, key::F4);
        else if (k == key::F5) edytuj(notatka_stala(d), 40, 79, key::F5);
        else continue;
        pokaz(d);
    }
    REST_EK(ekran);
    con.refresh();
    return true;
}

}  // namespace torva::core
