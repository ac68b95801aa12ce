// The 2019 order of the ELZAB registers' VAT letters (A 23 %, B 8 %, C 5 %,
// D 0 %, E exempt): each shop records in ZM_VAT when its registers took it,
// and what turns a register's letter into a rate label picks the rate list
// valid then.
#pragma once

#include <string_view>

namespace torva::sales {

// Creates the current shop's ZM_VAT with its one record "20190731" /
// "23:59" when the table does not exist (every shop, at the start). False
// when the table could not be made.
bool NOWE_STAWKI_2019();

// Whether the date ("yyyymmdd") lies before the current shop's logged
// change: false without ZM_VAT or when it cannot be opened; on the logged
// date itself true when the logged hour is 12 or later.
bool PRZED_ZMIANA_VAT_2019(std::string_view data);

}  // namespace torva::sales
