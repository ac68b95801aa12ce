// Returns, complaints and cashier errors on receipt lines: the return of a
// history line written with its copy in the shop's ZWROTY, and the returns
// printout of a period.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>

namespace torva::sales {

// The return of history record `rekord` (alias HISTORIA open, ZWROTY open
// under its own alias): its date and returned quantity into the history
// line, and the line with every field and POMYLKA ("*" for a cashier error)
// into its ZWROTY record, made when missing (a quantity of 0 makes none).
// Both locks are taken before anything is written: when either cannot be
// had, nothing changes, the operator is told and the result is false.
bool zapisz_zwrot(std::uint32_t rekord, const std::string& data_zw, core::Decimal ilosc_zw, bool pomylka);

// WYDRUK_REKLAMACJI: the returns of a period printed in one of three
// layouts (returns and complaints, cashier errors, all), by return date with
// the VAT and net totals.
void WYDRUK_REKLAMACJI();

}  // namespace torva::sales
