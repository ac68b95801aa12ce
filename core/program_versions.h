// The program versions that the shops reported: each shop's DATY_PL.DBF
// (NAZWA, DATA as "yyyymmdd", CZAS), listed shop by shop.
#pragma once

#include <string>
#include <vector>

namespace torva::core {

// The lines of one shop directory ("S_1/"): NAZWA│date│CZAS; none without
// DATY_PL.DBF. False when the table is there but does not open.
bool JAKIE_WERSJE(const std::string& katalog, std::vector<std::string>& linie);

// The screen of item 6 of the service menu.
void WERSJE_NA_SKLEPIE();

}  // namespace torva::core
