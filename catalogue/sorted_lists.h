// The tables of lines sorted by a column that the arrows choose: one list
// chooser that ends on Enter and the other keys a table takes.
#pragma once

#include "console/chooser.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace torva::catalogue {

struct WybranaLinia {
    int element = 0;  // 1-based; 0 when the list was left (Esc, F10) or empty
    int klawisz = 0;  // the key that ended it
};

// The lines in `okno` from line `start`: Enter and each of `klawisze` end the
// list on the highlighted line.
WybranaLinia lista_z_klawiszami(console::Region okno, const std::vector<std::string>& linie, int start,
                                std::initializer_list<int> klawisze);

}  // namespace torva::catalogue
