// The goods sold out on a day (BRAKI_T, filled by the day's posting): the
// dates that have such goods, a date's goods with their last sale and their
// sales in the seven days up to it, an item's sales per day, and the
// printout.
#pragma once

#include "core/decimal.h"

#include <string>

namespace torva::sales {

// S_ZEROWE: the dates of BRAKI_T, then a date's goods ("Brak danych" when
// the table is empty). Works inside the shop sales routine (operation "6")
// or on its own for the current shop (statistics item 13): tables that are
// not open are opened shared and closed again.
void S_ZEROWE();

// The quantity of an internal code sold in the seven days up to `data`
// (the date and the six days before it), from its shop-sales rows of the
// turnover (open under the alias OBROT's name).
core::Decimal sprzedaz_7_dni(const std::string& kod, const std::string& data);

// DRUKUJ_ZEROWE: the printout of the goods sold out on `data`. With
// `siedem_dni` each item's seven-day quantity is worked out and stored in
// its DNI_7 first.
void DRUKUJ_ZEROWE(const std::string& data, bool siedem_dni);

}  // namespace torva::sales
