// Finding a shop's goods card from what a register wrote on a receipt line,
// and two small helpers of the day's posting that other subsystems reuse.
#pragma once

#include "core/decimal.h"

#include <string>
#include <string_view>

namespace torva::sales {

// SZUKAJ_W_MA: positions the current shop's goods cards (alias KARTOTEKA,
// open) on the card of a register code: by KOD_KASA, else through the
// shop's code table (alias KODY, open) from the barcode to the internal
// code. "NIE OTWARTA BAZA KODY" when the code table is not open. The cards'
// order is left as it was. False when no card has the code.
bool SZUKAJ_W_MA(std::string_view kod_kasy);

// WG_PLU: positions the goods cards on the card of an internal code (the
// register's goods number) in whatever form either holds it. False when
// there is none.
bool WG_PLU(std::string_view kod);

// NIE_ZERO: x differs from 0 in two decimals.
bool NIE_ZERO(core::Decimal x);

// PODAJ_LP: a line number as the line-number field holds it, 4 characters
// with leading zeros ("0001"), or 3 with `trzy`; and back, a line-number text
// as a number (its first 3 characters with `trzy`; 0 when it is no number).
std::string PODAJ_LP(long n, bool trzy = false);
long PODAJ_LP(std::string_view lp, bool trzy = false);

}  // namespace torva::sales
