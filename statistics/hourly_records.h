// The one reader of a shop's hourly table GODZINY for every report: the
// days of a period in date order, a deleted record passed over, so that the
// same day gives the same figures in the chain views and the shop views.
//
//   xbase::Table* g = tabela_sklepu("GODZINY");      // opened with its index
//   if (!g) return false;
//   dni_godzin(*g, "20260301", "20260331", [&](const sys::Date& d, const xbase::Table& t) {
//       sprzedaz += pole(t, "GODZINA_24");
//   });
//
// With the table's date tag the walk seeks the first day and stops past the
// last; a table open without it is read through and its days are taken in
// date order all the same. The controlling order is left as it was.
#pragma once

#include "sys/clock.h"
#include "xbase/table.h"

#include <functional>
#include <string_view>

namespace torva::statistics {

// Tells `dzien` every live record dated from `od` to `do_` (YYYYMMDD,
// both included) in date order; records of one date in record order.
void dni_godzin(xbase::Table& g, std::string_view od, std::string_view do_,
                const std::function<void(const sys::Date&, const xbase::Table&)>& dzien);

// Puts the table on the live record of `dzien` (YYYYMMDD); false, at the
// end of the table, when the day has none.
bool rekord_dnia(xbase::Table& g, std::string_view dzien);

}  // namespace torva::statistics
