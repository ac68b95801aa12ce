/*
 * Shows the help page of the screen in front, or lets the operator write it when it is missing.
 * HELP takes the page number from the run state, removes F1 while it runs, and moves loose pages
 * into HELPY first. It then draws a framed window over a saved screen and hands the text to the
 * memo editor, either read-only or with F5 as its save key.
 */
#include "core/help_page.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/memo.h"
#include "core/hot_keys_kept.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>
#include <sstream>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// The pages kept loose in the working directory go into HELPY.
void przenies_strony() {
    const fs::path helpy = sys::resolve_path("HELPY");
    // Once HELPY exists the move is skipped, so it runs only on the first call.
    if (sys::file_exists(helpy)) return;
    sys::make_directories(helpy);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sys::resolve_path("."), ec)) {
        const std::string n = mz_upper(e.path().filename().string());
        // Names are upper-cased first; a name must start with OPIS, end with .TXT and be longer
        // than OPIS.TXT, e.g. OPIS12.TXT.
        if (e.is_regular_file() && n.rfind("OPIS", 0) == 0 && n.size() > 8 && n.substr(n.size() - 4) == ".TXT")
            sys::rename_replace(e.path(), helpy / n, ec);
    }
}

std::string tytul(int numer) {
    std::string t = rs().POMOC_TYTUL;
    if (ALLTRIM(t).empty()) t = " OPIS " + std::to_string(numer) + " ";
    std::string out;
    for (char c : t)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

}  // namespace

fs::path strona_pomocy(int numer) { return sys::resolve_path("HELPY") / ("OPIS" + std::to_string(numer) + ".TXT"); }

void HELP() {
    const int numer = rs().POMOC_NR;
    if (numer == 0) {
        KOMUNIK({"NIEZDEFINIOWANY NR PODPOWIEDZI"});
        return;
    }
    auto& con = console::console();
    SkrotyBez skroty(con, {key::F1});
    przenies_strony();
    const fs::path plik = strona_pomocy(numer);
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(0, 0, 14, 52, o);
    const std::string t = tytul(numer);
    // The title is centred on the frame's 53 columns: an 8-character title starts at (53 - 8) / 2
    // = 22, and it never starts left of column 1.
    con.screen().put(0, std::max(1, (53 - static_cast<int>(t.size())) / 2), t, console::parse_colour("GR+/B"));
    console::MemoOptions m;
    m.colour = "W+/B";
    if (sys::file_exists(plik)) {
        std::ifstream f(plik, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        PODPO(T("   Korzystaj z ") + XCHR(24) + XCHR(25) + T(", PgDn, PgUp, F10 - Powrót  "_mz), false);
        m.read_only = true;
        console::memo_edit({1, 1, 13, 51}, s.str(), m);
    } else {
        PODPO("       F5 - Rejestracja, ESC - Bez zapisu      ", false);
        m.save_keys = {key::F5};
        auto r = console::memo_edit({1, 1, 13, 51}, "", m);
        // Shorter texts are dropped and no file is made.
        if (r.saved && r.text.size() > 10) {
            sys::make_directories(plik.parent_path());
            sys::write_whole(plik, r.text);
        }
    }
    REST_EK(ekran);
    con.refresh();
}

}  // namespace torva::core
