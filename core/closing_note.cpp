#include "core/closing_note.h"

#include "console/console.h"
#include "core/screen_kit.h"

#include <algorithm>
#include <string>

namespace torva::core {

void KONIEC_AKCJI(std::string_view tekst) {
    if (!console::has_console()) return;
    auto& con = console::console();
    const std::string t(tekst.substr(0, 74));
    const int szer = static_cast<int>(t.size()) + 4;
    const int lewa = (80 - szer) / 2;
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    SavedArea zapis = RAMKA(10, lewa, 12, lewa + szer - 1, o);
    con.screen().fill({11, lewa + 1, 11, lewa + szer - 2}, ' ', console::parse_colour("W+/B"));
    con.screen().put(11, lewa + 2, t, console::parse_colour("W+/B"));
    con.sleep_ms(1500);
    REST_EK(zapis);
}

}  // namespace torva::core
