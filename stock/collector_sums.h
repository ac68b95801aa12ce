// The sums of the dock collector's lines, shared by ZIREZU's line link and
// PELDAR: the 16-bit sum of a line's bytes travels as two bytes, each of them
// 13 (CR, which ends a line) sent as 14. A line the PC sends carries the high
// and then the low byte; a line the dock sends carries the low and then the
// high byte of the sum of every byte before them.
//
// This unit needs nothing but the standard library, so that PELDAR links it
// without the rest of the stock library.
#pragma once

#include <string>
#include <string_view>

namespace torva::stock {

// The two sum bytes (high, then low) of a text, for sending.
std::string DODAJ_SUMY(std::string_view tekst);

// True when a received line (without its CR) ends with the low and then the
// high sum byte of every byte before them; a line of fewer than 3 bytes has
// no room for them.
bool sumy_linii_zgodne(std::string_view linia);

}  // namespace torva::stock
