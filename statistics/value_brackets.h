// A day's receipts by value: per register and per hour band the receipts in
// seven value brackets (from the receipt list of a day, F5).
#pragma once

#include "core/decimal.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace torva::statistics {

// The bracket (0 to 6) of a receipt's value: up to 10, over 10 to 20, 20-30,
// 30-40, 40-50, 50-100, over 100.
int przedzial_paragonu(const core::Decimal& wartosc);

struct PrzedzialyParagonow {
    std::array<long, 7> ile{};
    long razem = 0;
    core::Decimal wartosc{0, 2};
};

struct ParagonyWgKwot {
    std::map<std::string, PrzedzialyParagonow> kasy;  // by register
    // Hour bands: 0 "do 8", 1-12 the hours 8 to 19, 13 "po20".
    std::array<PrzedzialyParagonow, 14> godziny{};
    PrzedzialyParagonow wszystkie;
};

// The day's lines of HISTORIA (open, its order HISTORIA); a receipt is a run
// of one register's lines with one receipt number, its hour its first line's.
ParagonyWgKwot paragony_wg_kwot(const std::string& data);

// WG_KWOT_PARAGONY (WSS): the screen; F5 the hour bands.
void WG_KWOT_PARAGONY(const std::string& data);

}  // namespace torva::statistics
