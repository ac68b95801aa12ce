/*
 * Start-up steps that stand apart from the main start: checking the program's name, starting the
 * customer-card program through the launcher when it is due, offering the diary once a day and
 * converting stored names. program_kart acts only on the argument vector that
 * program_kart_do_startu builds from the RunState settings and the date in KONTROLA.IND.
 * terminarz_dnia keeps its once-a-day state in CONSULTS.TER, which is written only after the diary
 * routine succeeds.
 */
#include "programs/zirezu/start_steps.h"

#include "core/diary.h"

#include "console/console.h"
#include "core/error_handler.h"
#include "core/installation.h"
#include "core/name_conversion.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/startup.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/process.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace torva::zirezu {

namespace fs = std::filesystem;
using core::rs;

namespace {

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A directory of the station's settings (field `pole` of POLSKA.DBF) as a path here.
std::optional<fs::path> katalog_ustawien(const std::string& k, std::string_view pole) {
    std::string t = core::ALLTRIM(k);
    if (t.empty()) return std::nullopt;
    std::string skad(pole);
    skad += " (POLSKA.DBF)";
    return core::sciezka_dysku(t, skad);
}

}  // namespace

// Only the upper-cased stem is compared, so "zirezu.exe" and "ZIREZU" both pass and the extension
// and directory do not matter.
bool nazwa_programu_dobra(std::string_view sciezka) {
    std::string n = fs::path(std::string(sciezka)).stem().string();
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n == "ZIREZU";
}

std::optional<std::vector<std::string>> program_kart_do_startu() {
    const core::RunState& r = rs();
    auto karta = katalog_ustawien(r.DO_KARTY, "KADRY");
    if (!karta) return std::nullopt;
    fs::path kontrola = *karta / "KONTROLA.IND";
    if (!sys::file_exists(kontrola)) return std::nullopt;
    std::string tresc = czytaj(sys::resolve_path(kontrola));
    // Trailing line ends and blanks are stripped first, so a final newline does not shift the last
    // 8 characters.
    while (!tresc.empty() && (tresc.back() == '\n' || tresc.back() == '\r' || tresc.back() == ' '))
        tresc.pop_back();
    std::string ostatnia = tresc.size() > 8 ? tresc.substr(tresc.size() - 8) : tresc;
    // Both sides are "yyyymmdd" text, so text order is date order; a file ending in today's date
    // means the program is not due.
    if (!(sys::today().text() > ostatnia)) return std::nullopt;
    if (r.KATALOG_FONTY.empty()) return std::nullopt;
    fs::path start = fs::path(r.KATALOG_FONTY) / "START.EXE";
    if (!sys::file_exists(start)) return std::nullopt;
    // Whole paths: the launcher and the card program need not start here.
    fs::path k = fs::absolute(sys::resolve_path(*karta));
    return std::vector<std::string>{fs::absolute(sys::resolve_path(start)).string(), "/M",
                                    (k / "KARTA.EXE").string(), k.string()};
}

void program_kart() {
    auto argv = program_kart_do_startu();
    if (!argv) return;
    try {
        sys::start_detached(*argv);
    } catch (const std::exception&) {
        core::KOMUNIK({"Program karty klienta", core::ERRORMESSAGE(core::blad_z_wyjatku(std::current_exception()))});
    }
    sys::sleep_ms(200);
    TYTUL_OKNA();
}

void terminarz_dnia() {
    std::string dzis = sys::today().text();
    fs::path plik = sys::resolve_path("CONSULTS.TER");
    // A file holding today's date, once trimmed, skips the diary for the rest of the day.
    if (sys::file_exists(plik) && core::ALLTRIM(czytaj(plik)) == dzis) return;
    if (!core::TERMINY(true)) return;
    // Written only when TERMINY answers true, so the diary is offered again at the next start
    // otherwise.
    core::zapisz_plik(plik, dzis);
}

void konwersja_nazw() {
    if (sys::file_exists("NAZWA_P.DBF")) core::ZNAKI_MAZOWII();
}

}  // namespace torva::zirezu
