// Stock value changes: the day-by-day retail value of a shop's goods and
// returnable-packaging stock from the last stocktaking on, rebuilt from the
// document headers, with monthly averages and the rotation.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

struct DzienZapasow {
    std::string data;  // yyyymmdd
    core::Decimal towary{0, 2}, opakowania{0, 2};
};

struct MiesiacZapasow {
    int rok = 0, miesiac = 0;
    core::Decimal przecietnie{0, 2};  // the mean of (goods + packaging) over the days with documents
    core::Decimal sprzedaz{0, 2};     // register sales of the month
    int dni = 0;                      // calendar days the rotation divides the sales by
    core::Decimal rotacja{0, 2};      // mean / (sales / days), 0 without sales
};

struct ZmianyZapasow {
    std::vector<DzienZapasow> dni;
    std::vector<MiesiacZapasow> miesiace;
};

// The current shop's DOWODY (blank STER) in date order from the header's
// DATAR (on that day only the stocktaking documents "s"/"S"), or from the
// first document when DATAR is empty. A month's calendar days run from its
// first day, or in the first month from the first document's day, to its
// end, or to today in the current month. Nothing when a table cannot be
// opened.
std::optional<ZmianyZapasow> zmiany_zapasow();

// ZAPASY: the day table (S_ZAPASOW) and on F2 the month table (ZAPAS_MCE).
void ZAPASY();

}  // namespace torva::statistics
