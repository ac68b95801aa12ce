// The two holiday weeks that move with Easter, compared over three years:
// Holy Week (Palm Sunday to Holy Saturday, kind 'W') and the week of Corpus
// Christi (Monday to Sunday, kind 'B'), each shop's whole-day sales of each
// day against the same weekday of the two years before.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <array>
#include <string>
#include <vector>

namespace torva::statistics {

// The seven dates of the year's week of kind 'W' or 'B' (found by the first
// holiday on a Monday from 10 March, or on a Thursday from 10 May); empty
// when no such holiday lies in its range.
std::vector<sys::Date> W_TYDZIEN(int rok, char rodzaj);

// One shop's day sales of the three weeks (years y - 2, y - 1, y).
struct SklepTygodnia {
    std::string etykieta;  // "VEDUV " + number, 14 wide
    std::array<std::array<core::Decimal, 7>, 3> dni{};
};

// The list lines of one day (0-6) or of the whole week (7): for a day only
// the shops with sales in one of the three years; each line the label and
// the three values with the growth between them.
std::vector<std::string> linie_tygodnia(const std::vector<SklepTygodnia>& sklepy, int dzien);

// The screen of the kind, asking the year first.
void WIELKI_TYDZIEN(char rodzaj);

}  // namespace torva::statistics
