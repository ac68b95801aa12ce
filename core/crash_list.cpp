/*
 * Lists the crash dumps of lista_zrzutow in a framed chooser and shows a chosen dump full-screen.
 * Rows are built in the order of lista_zrzutow, so chooser position n is zrzuty[n - 1]; the dump's
 * text is read from its file in BLEDY. Both views save the whole screen first and restore it on
 * leaving.
 */
#include "core/crash_list.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/exit.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

// Corners of the chooser's rows; the frame reaches two rows lower and one column further, around
// the counter row below them.
constexpr int kGora = 6, kLewa = 24, kDol = 19, kPrawa = 55;

// A dump full-screen, 25 lines at a time.
void pokaz_zrzut(const std::vector<std::string>& linie) {
    auto& con = console::console();
    auto& s = con.screen();
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    auto a = console::parse_colour("W/N");
    const int wszystkie = static_cast<int>(linie.size());
    int od = 0;
    while (true) {
        s.fill({0, 0, 24, 79}, ' ', a);
        for (int r = 0; r < 25 && od + r < wszystkie; ++r) s.put(r, 0, linie[static_cast<std::size_t>(od + r)].substr(0, 80), a);
        int k = con.wait_key(-1);
        if (k == key::Enter || k == key::Esc || k == key::F10) break;
        // Down shows the last 25 lines (a 60-line dump starts at 35, a short dump stays at 0) and
        // Up the first; any other key redraws the same page.
        if (k == key::Down) od = std::max(0, wszystkie - 25);
        if (k == key::Up) od = 0;
    }
    REST_EK(ekran);
    con.refresh();
}

}  // namespace

std::vector<std::string> wiersze_zrzutow() {
    std::vector<std::string> out;
    for (const auto& z : lista_zrzutow()) out.push_back(" " + z.data + " " + std::string("│"_mz) + " " + z.godzina + " " + z.nazwa);
    return out;
}

std::vector<std::string> linie_zrzutu(const std::string& nazwa) {
    // Binary reading keeps each CR, which is stripped by hand below; a file that cannot be opened
    // gives an empty list.
    std::ifstream f(sys::resolve_path(std::filesystem::path("BLEDY") / nazwa), std::ios::binary);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // The first empty line ends the shown text; nothing after it is read.
        if (l.empty()) break;
        out.push_back(l);
    }
    return out;
}

void WYLECIAL() {
    Pomoc pomoc(1101, std::string(" (1101) PRZERWANIA PRACY SYSTEMU  "_mz));
    auto zrzuty = lista_zrzutow();
    if (zrzuty.empty()) {
        KOMUNIK({"Brak informacji", "o przerwaniach w pracy"});
        return;
    }
    auto& con = console::console();
    std::vector<std::string> wiersze = wiersze_zrzutow();
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    NA_KRESCE(" PRZERWANIA PRACY SYSTEMU ");
    RamkaOptions o;
    o.colour = "B/W";
    o.shadow = true;
    RAMKA(kGora, kLewa, kDol + 2, kPrawa + 1, o);
    PODPO("ENTER:Szczegóły tej pozycji           :F10:Koniec i powrót do MENU"_mz);
    XchoiceOptions x;
    x.enter_selects = true;
    x.counter = true;
    x.heads = XchoiceHeads{{"DATA", "GODZINA"}, {}, 0, ""};
    while (true) {
        // Row 20 below the window holds the position "<n>/<count>".
        std::int64_t n = XCHOICE(kGora + 1, kLewa + 1, kDol, kPrawa, wiersze, x);
        // Zero or less means the chooser was left without a choice.
        if (n <= 0) break;
        pokaz_zrzut(linie_zrzutu(zrzuty[static_cast<std::size_t>(n - 1)].nazwa));
        // The chooser reopens on the row just shown.
        x.start = n;
    }
    REST_EK(ekran);
    con.refresh();
}

}  // namespace torva::core
