// The hour chart of a shop's last days (from the day details' F5).
#pragma once

#include "core/decimal.h"

#include <array>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::statistics {

// ZLICZ_GODZINY: one day's GODZINY record in the chart's 18 bands.
std::array<core::Decimal, 18> ZLICZ_GODZINY(const xbase::Table& godziny);

// The chart file's lines of the days (the newest first) whose dates and
// bands are given.
std::vector<std::string> wykres_dni(const std::vector<std::string>& daty, const std::vector<std::array<core::Decimal, 18>>& pasma);

// WYKRES_GODZINAMI: from the current record of GODZINY (open, selected
// order by date) backwards as many days as asked (3 proposed, at most 7;
// 0 or Esc leaves), or, without `pytaj`, that day alone; the chart file is
// written and the chart program run.
void WYKRES_GODZINAMI(xbase::Table& godziny, bool pytaj = true);

// The day details' F5: the current shop's GODZINY record of `data`.
void wykres_dnia(const std::string& data);

}  // namespace torva::statistics
