// The computerised shops whose data packages travel through the sibling
// transfer program LUNDIREX: the switch LUNDIREX of each shop's KONFIG.DBF
// ("T" on, blank off), asked at start when the column was just added.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torva::devices {

struct PrzelacznikLundirex {
    std::size_t sklep = 0;  // index into TAB_S
    std::string nazwa;
    bool tak = false;       // as it stands in the shop's KONFIG.DBF
};

// The computerised shops of TAB_S whose KONFIG.DBF opens, with their switch.
std::vector<PrzelacznikLundirex> przelaczniki_lundirex();

// The switch list: F5 turns the current row between "T" and "N"; F10 or Esc
// write every changed row into its shop's KONFIG.DBF under a record lock.
// Nothing is shown when there is no computerised shop.
void CZY_LUNDIREX();

}  // namespace torva::devices
