/*
 * Shows a short note centred in a shadowed frame for 1.5 seconds, then restores the screen under
 * it.
 */
#include "core/closing_note.h"

#include "console/console.h"
#include "core/screen_kit.h"

#include <algorithm>
#include <string>

namespace torva::core {

void KONIEC_AKCJI(std::string_view tekst) { KONIEC_AKCJI(std::vector<std::string>{std::string(tekst)}); }

void KONIEC_AKCJI(const std::vector<std::string>& linie) {
    if (!console::has_console() || linie.empty()) return;
    auto& con = console::console();
    std::size_t w = 0;
    for (const std::string& l : linie) w = std::max(w, std::min<std::size_t>(l.size(), 74));
    // Four columns beyond the widest line (cut at 74) hold the frame and a blank on each side: a
    // widest line of 20 gives szer 24 and lewa (80 - 24) / 2 = 28.
    const int szer = static_cast<int>(w) + 4, n = static_cast<int>(linie.size());
    const int lewa = (80 - szer) / 2;
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    SavedArea zapis = RAMKA(10, lewa, 11 + n, lewa + szer - 1, o);
    const console::Attr a = console::parse_colour("W+/B");
    for (int i = 0; i < n; ++i) {
        con.screen().fill({11 + i, lewa + 1, 11 + i, lewa + szer - 2}, ' ', a);
        con.screen().put(11 + i, lewa + 2, linie[static_cast<std::size_t>(i)].substr(0, 74), a);
    }
    con.sleep_ms(1500);
    REST_EK(zapis);
}

}  // namespace torva::core
