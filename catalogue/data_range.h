// The answer of the range question of the stock analyses and statistics:
// goods groups or suppliers, one of them or all, with the keys that pick the
// goods cards (the group's NUMER or the supplier's SKROT, as stored).
#pragma once

#include <string>
#include <vector>

namespace torva::catalogue {

struct PozycjaZakresu {
    std::string klucz;  // group NUMER (3 bytes) or supplier SKROT (5 bytes), as stored
    std::string nazwa;  // the group's full name or the supplier's name
};

struct ZakresDanych {
    int uklad = 1;          // 1 goods groups, 2 suppliers
    bool wszystkie = true;  // all of them (F2) or the one chosen (Enter)
    std::vector<PozycjaZakresu> pozycje;  // in range, by name
};

}  // namespace torva::catalogue
