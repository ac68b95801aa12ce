// The shortened sales view: for one day every shop's sales, customers,
// basket and the change against the same day a year earlier, read from the
// shops' hourly sales tables GODZINY.DBF, and a shop's hour-by-hour table.
// Nothing is written.
#pragma once

#include "core/decimal.h"

#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// Mode "1": the function is not available; mode "2": the view.
void SPRZED_STATYS(std::string_view tryb);

// A number under an "@Z" picture of 9s, blanks and one point ("999 999.99"):
// blanks for zero, leading zeros and the blanks among them blank; asterisks
// when it does not fit.
std::string obraz_z(core::Decimal wartosc, std::string_view obraz);

// The hour rows of the current record of a GODZINY table: the hours from the
// first with sales to the one at which the running sum reaches the day's
// total; "BRAK D." alone when there is none. `suma` gets the day's total.
std::vector<std::string> LADUJ_DZIEN(const xbase::Table& godziny, core::Decimal& suma);

// Sorting of the view's rows by a column (1 = the order of the shop list,
// by the hidden key) and of the hour rows (1 = hour order).
void SORTUJ_DBF(std::vector<std::string>& wiersze, int kolumna);
void SORTUJ_GODZINY(std::vector<std::string>& wiersze, int kolumna);

}  // namespace torva::devices
