#include "core/background_tick.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/presence.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"

#include <filesystem>
#include <map>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace {

std::function<bool()>& zadanie() {
    static std::function<bool()> z;
    return z;
}

OdbiorOdczytu& odbior() {
    static OdbiorOdczytu o;
    return o;
}

void zglos(const sys::SysError& e);

// The last refusal logged for each file the tick reads, so that a link
// planted there is written into the error journal once, not at every tick.
std::map<std::string, std::string>& zgloszone() {
    static std::map<std::string, std::string> z;
    return z;
}

// A file the tick finds in the tree's root (another station's message, the
// indexing's mark, a progress line): read without following a link under
// its name. One that is refused or cannot be read is logged and taken as
// missing, so that no file of the tree can end a running station.
bool czytaj(const fs::path& p, std::string& out) {
    const std::string klucz = p.string();
    try {
        auto t = sys::read_own_file(p);
        zgloszone().erase(klucz);
        if (!t) return false;
        out = std::move(*t);
        return true;
    } catch (const sys::SysError& e) {
        zglos(e);
        return false;
    }
}

// A file error met by the tick goes into the error journal as a warning,
// once while it stays the same, and the tick goes on.
void zglos(const sys::SysError& e) {
    std::string& ostatni = zgloszone()[e.path().string()];
    if (ostatni == e.what()) return;
    ostatni = e.what();
    zapisz_ostrzezenie(std::make_exception_ptr(e));
}

std::string bez_podkreslnika(std::string_view s) {
    std::string r = ALLTRIM(s);
    if (!r.empty() && r[0] == '_') r.erase(0, 1);
    return r;
}

std::string srodek(std::string_view s, std::size_t n) {
    std::string t(s.substr(0, n));
    std::size_t l = (n - t.size()) / 2;
    std::string r(l, ' ');
    r += t;
    r.resize(n, ' ');
    return r;
}

bool same_station(const std::string& nazwa) {
    return mz_upper(ALLTRIM(nazwa)) == mz_upper(ALLTRIM(rs().STACJA));
}

// The progress line the tick last wrote into the status field.
std::string& pokazany_postep() {
    static std::string p;
    return p;
}

// A progress line in the status field, or (empty) the field blanked; blanked
// only while the tick's own progress line still stands there, so that the
// tick leaves the text of a screen on row 23 alone while no job runs.
void pole_stanu(std::string_view tekst, std::string_view kolor) {
    auto& s = console::console().screen();
    std::string& pokazany = pokazany_postep();
    if (tekst.empty() && (pokazany.empty() || s.text_at(kStatusRow, 0, kStatusWidth) != pokazany)) return;
    pokazany = tekst.empty() ? std::string() : srodek(tekst, kStatusWidth);
    s.put(kStatusRow, 0, srodek(tekst, kStatusWidth), console::parse_colour(kolor));
}

}  // namespace

bool postep_w_polu_stanu() {
    if (!console::has_console()) return false;
    const std::string& pokazany = pokazany_postep();
    return !pokazany.empty() && console::console().screen().text_at(kStatusRow, 0, kStatusWidth) == pokazany;
}

namespace {

void zbierz_odczyt() {
    FT_ONTICK();
    auto zad = rs().ZADANIA_KORVEL;
    rs().ZADANIA_KORVEL = {};
    // A file of the collection that cannot be read or written (a link in
    // its place, a full disk) is told and logged; the tick goes on.
    try {
        if (odbior()) odbior()(zad);
    } catch (const sys::SysError& e) {
        zglos(e);
        KOMUNIK({opis_bledu_systemu(e.error_number()), e.path().filename().string()});
    }
    FT_ONTICK(BLOKUJ_PRACE, 18);
    pole_stanu("", "W+/B");
}

void czekaj_na_indeksowanie(const std::string& stacja) {
    auto& c = console::console();
    FT_ONTICK();
    auto box = SAVE_EK(8, 20, 15, 59);
    auto a = console::parse_colour("W+/R");
    auto& s = c.screen();
    s.fill({8, 20, 15, 59}, ' ', a);
    s.box({8, 20, 15, 59}, RAMKA(), a);
    auto wiersz = [&](int r, std::string_view t) { s.put(r, 21, srodek(t, 38), a); };
    wiersz(9, "Na stacji \"" + stacja + "\"");
    wiersz(10, "wykonywane jest indeksowanie."_mz);
    wiersz(12, "* * *");
    wiersz(13, "Czekaj cierpliwie !"_mz);
    c.sound(700, 3);
    c.refresh();
    // The indexing station holds BLOKUJ.ABC open; it is erased once it is
    // free. Keys typed meanwhile are dropped.
    try {
        while (!sys::erase_if_free("BLOKUJ.ABC")) {
            c.clear_keys();
            c.sleep_ms(200);
        }
    } catch (const sys::SysError& e) {
        zglos(e);
    }
    FT_ONTICK(BLOKUJ_PRACE, 9);
    REST_EK(box);
    c.clear_keys();
}

void pokaz_przekaz(const std::string& tresc) {
    auto& c = console::console();
    // Marked as read by this station; a mark that cannot be written is
    // logged, and the message shown all the same.
    try {
        sys::append_file("PRZEKAZ.INF", bez_podkreslnika(rs().STACJA) + ":");
    } catch (const sys::SysError& e) {
        zglos(e);
    }
    auto p = czytaj_przekaz(tresc);
    auto box = SAVE_EK(10, 20, 14, 59);
    auto a = console::parse_colour("W+/R");
    auto& s = c.screen();
    s.fill({10, 20, 14, 59}, ' ', a);
    s.box({10, 20, 14, 59}, RAMKA(), a);
    s.put(11, 21, srodek("U W A G A", 38), a);
    s.put(12, 21, srodek(p.nadawca + " PRZEKAZUJE", 38), a);
    s.put(13, 21, srodek(p.tekst, 38), a);
    c.sound(1000, 2);
    FT_ONTICK();
    c.wait_key(30000, false);
    c.clear_keys();
    REST_EK(box);
    FT_ONTICK(BLOKUJ_PRACE, 18);
}

}  // namespace

void FT_ONTICK(std::function<bool()> blok, int ticks) {
    if (!blok) return FT_ONTICK();
    if (zadanie()) return;
    zadanie() = std::move(blok);
    if (ticks <= 0) ticks = 9;
    if (console::has_console())
        console::console().set_idle_task([] {
            if (auto z = zadanie()) z();
        }, static_cast<std::int64_t>(ticks) * 1000 / 18);
}

void FT_ONTICK() {
    zadanie() = nullptr;
    if (console::has_console()) console::console().clear_idle_task();
}

bool tick_dziala() { return static_cast<bool>(zadanie()); }

void ustaw_odbior_odczytu(OdbiorOdczytu o) { odbior() = std::move(o); }

namespace {

void blokuj_prace() {

    std::string postep;
    bool jest_postep = czytaj("INFO/ODCZYT.KAS", postep);
    if (jest_postep) {
        while (!postep.empty() && (postep.back() == '\n' || postep.back() == '\r')) postep.pop_back();
        if (postep.size() > 5) pole_stanu(postep, "W+/R");
    } else {
        pole_stanu("", "W+/B");
    }
    // The progress file lies in the directory every station shares (another
    // station's job writes and erases it too; a program that crashed leaves
    // it): a job started here is collected when its program has ended.
    const auto& zad = rs().ZADANIA_KORVEL;
    if (zad.rodzaj == 3 && (zad.program ? zad.program->has_ended() : !jest_postep)) zbierz_odczyt();

    std::string kto;
    if (czytaj("BLOKUJ.ABC", kto)) {
        std::string inna = ALLTRIM(kto);
        if (!inna.empty() && !same_station(inna)) czekaj_na_indeksowanie(inna);
    } else {
        std::string tresc;
        if (czytaj("PRZEKAZ.INF", tresc) && do_pokazania(tresc, bez_podkreslnika(rs().STACJA)))
            pokaz_przekaz(tresc);
    }
}

}  // namespace

bool BLOKUJ_PRACE() {
    if (!console::has_console()) return true;
    auto& c = console::console();
    int wiersz = c.screen().cursor_row(), kolumna = c.screen().cursor_col();
    c.screen().set_cursor(23, 0);
    try {
        blokuj_prace();
    } catch (const sys::SysError& e) {
        // No file of the tree ends a running station from its tick.
        zglos(e);
    }
    c.screen().set_cursor(wiersz, kolumna);
    return true;
}

std::string tresc_przekazu(std::string_view nadawca, std::string_view tekst, const std::vector<std::string>& bez) {
    std::string s = std::string(nadawca) + ":" + ALLTRIM(tekst) + ":";
    for (const auto& n : bez) s += bez_podkreslnika(n) + ":";
    return s;
}

bool do_pokazania(std::string_view tresc, std::string_view xstacja) {
    if (tresc.empty()) return false;
    std::string znak = ":" + std::string(xstacja) + ":";
    return tresc.find(znak) == std::string_view::npos;
}

Przekaz czytaj_przekaz(std::string_view tresc) {
    Przekaz p;
    auto a = tresc.find(':');
    p.nadawca = std::string(tresc.substr(0, a));
    if (a != std::string_view::npos) {
        auto b = tresc.find(':', a + 1);
        p.tekst = std::string(tresc.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    }
    return p;
}

void wyslij_przekaz(std::string_view tekst, const std::vector<std::string>& stacje, std::string_view wybrana) {
    std::vector<std::string> bez;
    if (!wybrana.empty())
        for (const auto& s : stacje)
            if (bez_podkreslnika(s) != bez_podkreslnika(wybrana)) bez.push_back(s);
    // The sender is the operator named in the own presence marker.
    std::string nadawca = rs().NAZWISKO_OPERATORA;
    for (const auto& st : pracujace_stacje(true))
        if (mz_upper(st.plik) == mz_upper(rs().STACJA.substr(0, 8))) nadawca = st.tresc.substr(0, st.tresc.find(':'));
    // Whole or not at all: the other stations read it as soon as it is there.
    sys::write_whole("PRZEKAZ.INF", tresc_przekazu(nadawca, tekst, bez));
    sys::sleep_ms(2000);
    std::error_code ec;
    sys::remove_file("PRZEKAZ.INF", ec);
}

}  // namespace torva::core
