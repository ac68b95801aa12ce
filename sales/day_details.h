// The day sales details of one shop: operation "1" of the shop sales routine.
// The live picture of a day from the receipt history: sales, deposits and
// packaging buy-back per hour and per register, the latest receipts, the
// receipts in value brackets and in free brackets, the time-of-day table with
// the receipts of an hour and its printout. For today's date the screen
// follows the imports: it counts the new lines at each second without a key.
#pragma once

#include "sales/day_details_count.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torva::sales {

// DZIENNE_ZESTAWIENIE: the screen for `data` ("yyyymmdd"), with the history
// (alias HISTORIA) and the goods cards open, as the shop sales routine leaves them.
void DZIENNE_ZESTAWIENIE(const std::string& data);

// One row of the free brackets: the receipts whose whole-zloty amount is up
// to `granica` (the open last row has none).
struct WierszWartosci {
    std::optional<long> granica;  // nothing: the row "i więcej"
    int paragony = 0;
    Decimal sprzedaz{0, 2};
};
// POKAZ_WARTOSCI: the rows of the free brackets for the limits typed so far,
// each amount in the first limit not below it; with `otwarty` a last row
// takes the amounts above the last limit.
std::vector<WierszWartosci> POKAZ_WARTOSCI(const std::map<long, KwotaZlotych>& kwoty, const std::vector<long>& granice,
                                           bool otwarty);

// Where and in what colours WG_WARTOSCI draws its table.
struct OknoWartosci {
    int gora = 4, lewa = 16;
    std::string kolory = "W+/B,N/W";
};
// WG_WARTOSCI: the operator types up to ten upper limits and sees the
// receipts, the sales and the basket up to each.
void WG_WARTOSCI(const std::map<long, KwotaZlotych>& kwoty, const OknoWartosci& okno = {});

// The history lines (not packaging) whose receipt's hour is among `godziny`;
// with `pelna` also the receipts timed exactly at `pelna` ("hh00").
std::vector<std::uint32_t> linie_godzin(const LiczenieDnia& d, const std::vector<int>& godziny,
                                        const std::string& pelna, xbase::Table& historia);

}  // namespace torva::sales
