// A small framed list of choices for the printing dialogues: the items one
// under another in a box, the current one highlighted; Up, Down, Home, End
// move, Enter chooses, Esc and F10 leave.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

struct WyborDruku {
    int top = 0, left = 0;
    std::string tytul;              // centred on the top edge, may be empty
    std::vector<std::string> pozycje;
    int start = 1;                  // the item highlighted first (1-based)
    std::string kolor = "W+/B";
    std::string kolor_wybranej = "N/W";
    std::string podpowiedz;         // row 24, may be empty
};

// The chosen item (1-based), or 0 when left with Esc or F10 (the last key
// tells which). The screen under the box comes back afterwards.
int wybierz_pozycje(const WyborDruku& w);

}  // namespace torva::core

namespace torva::core {

// A one-line entry at (row, col) of `width` cells starting with `initial`;
// printable keys replace the text at the first key and then append, Backspace
// deletes, Enter accepts. Nothing when left with Esc or F10.
std::optional<std::string> wpisz_pole(int row, int col, int width, std::string_view initial,
                                      std::string_view colour = "N/W");

}  // namespace torva::core
