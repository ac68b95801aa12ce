// Days of the current shop that had sales but no day closing.
#pragma once

#include "core/dates.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::core {

// The days of the range (default: the 7 days up to yesterday) that have
// receipt lines in the shop's HISTORIA but no day-closing document in its
// DOWODY (counterpart "VEDUV", kind "r"); each is shown as
// " BRAK ROZLICZENIA DNIA <date>" under "WYKRYTE BŁĘDY". True when there are
// such days. `dni` receives them when given.
bool ZAKONCZENIA(std::optional<Date> od = std::nullopt, std::optional<Date> do_ = std::nullopt,
                 std::vector<Date>* dni = nullptr);

}  // namespace torva::core
