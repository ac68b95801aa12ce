// The chain's sales by ten-day periods of a month (item 1 of the combined
// sales menu): days 1-10, days 1-20 and the whole month per shop, against the
// month before and the same month a year before, with a shop's days and a
// day's hours.
#pragma once

#include "core/decimal.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace torva::statistics {

// The three figures of a month: days 1-10, days 1-20, the whole month.
using Dekady = std::array<core::Decimal, 3>;

// Adds a day's sales to its month's figures.
void dodaj_dzien(Dekady& d, int dzien, const core::Decimal& sprzedaz);

// The hour rows of a day (GODZINA_h, KLIENCI_h for h = 0..23): the empty
// hours at the start and at the end dropped.
std::vector<std::string> godziny_dnia(const std::array<std::pair<core::Decimal, core::Decimal>, 24>& godziny);

void DEKADAMI();

}  // namespace torva::statistics
