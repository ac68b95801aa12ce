// A shop's days with their sales against the hours of trading: the days'
// list and, for the day under the cursor, its hours with running totals.
#pragma once

#include "core/decimal.h"

#include <cstdint>

#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::statistics {

// One day of the list.
struct DzienHandlu {
    std::string data;
    core::Decimal sprzedaz{0, 2};
    int rodzaj = 1;               // 1 ordinary, 2 Saturday, 3 Sunday or holiday
    std::uint32_t rekord = 0;     // its DOBY record (0: the day's sales given by the caller)
};

// The days from the first date of DOBY (open as "DOBY", by date) to `koniec`,
// every `krok`-th day (with a step above 1 from the first day of the end
// date's weekday), those with sales; the end date's `sprzedaz` when DOBY
// has no sales for it yet.
std::vector<DzienHandlu> dni_handlu(const std::string& koniec, int krok, core::Decimal sprzedaz = {});

// The 24 hour rows of a GODZINY record (none: empty rows), with the running
// totals shown only in hours that had customers; the last line the day's.
std::vector<std::string> godziny_dnia(const xbase::Table* godziny);

// UKLAD_DNIAMI (U_DNIAMI, NORMALNA_1): the screen over the open DOBY and GODZINY.
void UKLAD_DNIAMI(const std::string& koniec, int krok, core::Decimal sprzedaz = {});

// The menu's and the day details' entry: DOBY and GODZINY of the current
// shop opened shared with their indexes when not open, closed afterwards.
void uklad_dniami(const std::string& koniec, int krok, core::Decimal sprzedaz = {});

}  // namespace torva::statistics
