// The framed list of the sales screens: column heads over the items, an
// optional row under them (totals) and the hint line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace torva::sales {

struct Lista {
    int gora = 3, lewa = 2, dol = 21, prawa = 77;
    std::string naglowek{};  // the heads, on the frame's first row
    std::vector<std::string> wiersze{};
    std::string podpowiedz{};
    std::string stopka{};                // a row under the list (totals)
    std::function<void(int)> biezacy{};  // the highlighted item changed
    std::vector<int> klawisze{};         // keys that end the list besides Enter
    int start = 1;
};

// The item chosen and the key that ended the list.
struct Wybor {
    int pozycja = 0;
    int klawisz = 0;
};

// Shows the list: Enter and the keys of `l.klawisze` end it with the
// highlighted item and the key, Esc and F10 with item 0 and Esc.
Wybor pokaz_liste(const Lista& l);

}  // namespace torva::sales
