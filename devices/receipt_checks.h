// Two views over the sales read from the registers: the receipt numbers
// missing in the receipt history, and the registers' cash report of a day.
#pragma once

#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// SPRAWDZ_BRAKI: a shop or all, a period; per shop, day and register the
// count of receipt numbers missing between two read receipts; Enter shows
// the numbers.
void SPRAWDZ_BRAKI();

// BRAKI_PARAGONOW: the numbers missing between two consecutive read
// receipts of the day and register in the HISTORIA table given (ordered on
// date + register + receipt), as rows "number │ hh:mm - hh:mm" with the
// times of the receipts around the gap.
std::vector<std::string> BRAKI_PARAGONOW(xbase::Table& historia, const std::string& data, const std::string& kasa);

// R_KASOWY: the registers' cash report of the current shop for a day, from
// its KASOWY.DBF; "-" and "+" move the day.
void R_KASOWY();

}  // namespace torva::devices
