#include "core/exit.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/background_tick.h"
#include "core/disk_queries.h"
#include "core/error_handler.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace {

std::string data_kropkami(const sys::Date& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

std::string pad(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, std::min(s.size(), n)));
    r.resize(n, ' ');
    return r;
}

// The files read here are the system's own: one that cannot be read, or a
// link planted under the name, counts as missing.
bool czytaj(const fs::path& p, std::string& out) {
    try {
        auto t = sys::read_own_file(p);
        if (!t) return false;
        out = std::move(*t);
        return true;
    } catch (const sys::SysError&) {
        return false;
    }
}

// At the end of a run no box can show an error any more: a file that
// cannot be written (a full disk, a link under its name) is named on the
// standard error.
void zapisz_na_koncu(const fs::path& plik, std::string_view tekst) {
    try {
        sys::write_whole(plik, tekst);
    } catch (const sys::SysError& e) {
        const std::string t = std::string(e.what()) + "\n";
        ssize_t n = ::write(2, t.data(), t.size());
        (void)n;
    }
}

// The date of the running program's file, "yyyy.mm.dd"; the build date
// when the file cannot be read.
std::string data_programu() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto info = sys::file_info(exe)) return data_kropkami(sys::local_time(info->modified).date);
    return rs().XEXE;
}

// The dumps in BLEDY, by name.
std::vector<std::string> zrzuty() {
    std::vector<std::string> out;
    if (!sys::file_exists("BLEDY")) return out;
    for (const auto& e : M_DIRECTORY("BLEDY\\B*.*"))
        if (e.name.size() > 1 && (e.name[0] == 'B' || e.name[0] == 'b') &&
            std::all_of(e.name.begin() + 1, e.name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void QUIT1(int poziom) {
    FT_ONTICK();
    if (console::has_console()) {
        auto& c = console::console();
        c.stop_clock();
        auto a = console::parse_colour("W/N");
        for (int i = 0; i < 25; ++i) {
            auto& s = c.screen();
            for (int r = 0; r < 24; ++r)
                for (int k = 0; k < 80; ++k) s.set(r, k, s.at(r + 1, k));
            s.fill({24, 0, 24, 79}, ' ', a);
            c.sleep_ms(21);
        }
        c.screen().set_cursor(1, 0);
        c.refresh();
    }
    throw KoniecProgramu{poziom};
}

void KONC() {
    if (console::has_console()) console::console().push_key(console::key::Esc);
}

void U_ZBEDNE() {
    std::error_code ec;
    for (const auto& e : sys::list_files(".", "*.TMP")) sys::remove_file(e.name, ec);
    const std::string& st = rs().STACJA;
    if (st.empty()) return;
    for (const char* ext : {".DBF", ".CDX"})
        for (const auto& e : sys::list_files(".", st + ext)) sys::remove_file(e.name, ec);
}

std::string linia_startu() {
    return rs().START_DATA + "   " + rs().START_CZAS + "   " + pad(rs().STACJA, 8);
}

namespace {

constexpr const char* kDziennikStartu = "BLEDY/START.TXT";

// Adds a line at the end of the run log: appended in one write, so that
// stations starting or ending at once lose none of their lines. A log that
// cannot be written (a link in its place, a full disk) is named in the
// error journal; the run goes on.
std::optional<sys::SysError> dopisz_do_dziennika(const std::string& linia) {
    try {
        sys::make_directories("BLEDY");
        sys::append_file(kDziennikStartu, linia + "\r\n");
        return std::nullopt;
    } catch (const sys::SysError& e) {
        zapisz_ostrzezenie(std::current_exception());
        return e;
    }
}

}  // namespace

void zapisz_start() {
    auto teraz = sys::now();
    rs().START_DATA = data_kropkami(teraz.date);
    rs().START_CZAS = teraz.time_text();
    rs().NSTART = sys::ticks_ms();
    if (auto blad = dopisz_do_dziennika(linia_startu())) blad_zapisu(*blad);
}

void uwaga_w_dzienniku_startu(std::string_view tekst) {
    dopisz_do_dziennika(linia_startu() + "   " + std::string(tekst));
}

void zakoncz_dziennik_startu(std::string_view czas_konca, std::string_view zrzut) {
    // This run's start line again with the time of its end (and its dump):
    // a line of its own, since another station may have added lines since.
    std::string linia = linia_startu() + "   " + std::string(czas_konca);
    if (!zrzut.empty()) linia += "   " + std::string(zrzut);
    if (auto blad = dopisz_do_dziennika(linia)) {
        // At the end of a run no box can show it any more.
        const std::string t = std::string(blad->what()) + "\n";
        ssize_t n = ::write(2, t.data(), t.size());
        (void)n;
    }
}

std::string nastepny_zrzut() {
    auto z = zrzuty();
    long n = z.empty() ? 0 : std::stol(z.back().substr(1));
    char b[16];
    std::snprintf(b, sizeof b, "B%07ld", (n + 1) % 10000000);
    return b;
}

void przytnij_zrzuty() {
    auto z = zrzuty();
    if (z.size() < 20) return;
    std::error_code ec;
    for (std::size_t i = 0; i + 19 < z.size(); ++i) sys::remove_file(fs::path("BLEDY") / z[i], ec);
}

std::string zapisz_zrzut() {
    sys::make_directories("BLEDY");
    std::string nazwa = nastepny_zrzut();
    przytnij_zrzuty();
    const auto& r = rs();
    auto teraz = sys::now();
    std::string tekst = "WERSJA SYSTEMU : " + data_programu() + "         OPERATOR : " + r.NAZWISKO_OPERATORA + "\r\n";
    tekst += "Dnia " + data_kropkami(teraz.date) + " o godzinie : " + teraz.time_text() +
             "  stacja robocza : " + r.STACJA + "\r\n";
    if (console::has_console())
        for (int w = 0; w < 25; ++w) tekst += console::console().screen().row_text(w) + "\r\n";
    zapisz_na_koncu(fs::path("BLEDY") / nazwa, tekst);
    return nazwa;
}

std::string czas_pracy(std::int64_t s) {
    if (s < 0) s = 0;
    char b[32];
    std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return b;
}

void VESTRAN_() {
    auto& r = rs();
    std::int64_t sekundy = static_cast<std::int64_t>((sys::ticks_ms() - r.NSTART) / 1000);
    U_ZBEDNE();
    std::string serwer;
    if (czytaj("INFO/SERVER.QL", serwer) && sys::file_exists("INFO/OBSLUGA.QL") && !r.STACJA.empty() &&
        serwer.find(r.STACJA) != std::string::npos) {
        zapisz_na_koncu("KONIEC.QL", "KONIEC");
    }
    if (console::has_console()) console::console().stop_clock();
    nowe_obszary();
    std::string zrzut;
    if (r.POZIOM_BLEDU != 0) zrzut = zapisz_zrzut();
    if (!r.START_DATA.empty()) zakoncz_dziennik_startu(sys::now().time_text(), zrzut);
    if (r.POZIOM_BLEDU != 0) {
        if (console::has_console()) {
            auto& c = console::console();
            auto a = console::parse_colour("W+/R");
            auto& s = c.screen();
            s.box({8, 24, 17, 52}, "┌─┐│┘─└│"_mz, a);
            s.fill({9, 25, 16, 51}, ' ', a);
            s.put(9, 26, " System przerwał pracę bo "_mz, a);
            s.put(10, 26, " wystąpił nieprzewidziany "_mz, a);
            s.put(11, 26, " błąd !.                  "_mz, a);
            s.put(12, 25, std::string(27, static_cast<char>(196)), a);
            s.put(13, 26, " CTRL+P  ", console::parse_colour("N/W"));
            s.put(13, 35, "wydruk ekranu ", a);
            s.put(14, 26, " ENTER        ", console::parse_colour("N/W"));
            s.put(14, 40, "kontynuacja ", a);
            s.put(16, 26, std::string(" SYSTEM pracował "_mz) + czas_pracy(sekundy) + " ", a);
            c.wait_key(-1);
        }
        if (sys::file_exists("KONTAKT.QL") && !r.KATALOG_FONTY.empty()) {
            fs::path start = fs::path(r.KATALOG_FONTY) / "START.EXE";
            if (sys::file_exists(start)) {
                try {
                    sys::start_detached({start.string(), "/M", "POCZTA.EXE", "VESTRAN.ERR"});
                } catch (const std::exception&) {
                }
            }
        }
    }
    if (console::has_console()) {
        auto& c = console::console();
        c.screen().fill({0, 0, 24, 79}, ' ', console::parse_colour("W/N"));
        c.refresh();
    }
}

std::vector<Zrzut> lista_zrzutow() {
    std::vector<Zrzut> out;
    for (const auto& n : zrzuty()) {
        auto info = sys::file_info(fs::path("BLEDY") / n);
        if (!info) continue;
        auto t = sys::local_time(info->modified);
        out.push_back({n, data_kropkami(t.date), t.time_text()});
    }
    std::sort(out.begin(), out.end(),
              [](const Zrzut& a, const Zrzut& b) { return std::tie(a.data, a.godzina, a.nazwa) < std::tie(b.data, b.godzina, b.nazwa); });
    return out;
}

}  // namespace torva::core
