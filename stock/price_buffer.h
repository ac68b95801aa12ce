// The shop's price-change buffer BUFOR: retail prices brought by receipts
// that wait to be carried out. While an entry waits, its goods item must not
// leave the cash registers. Nothing here adds, changes or removes entries.
#pragma once

namespace torva::stock {

// Makes the current shop's BUFOR when missing and opens it shared under the
// alias BUFOR (kept open when it is open already). False, after the opening
// routine's message, when it cannot be opened.
bool OTWORZ_BUFOR();

// True when a waiting entry (STER blank) with a non-zero quantity exists for
// the current goods card (KARTOTEKA) from any stock-operation row other than
// the current row of OBROT. With `ostrzez` a true answer is also told: the
// last line says a price change in the register is impossible now, or with
// `likwidacja` a removal from the register.
bool BLOKOWAC_ZMIANE_CEN(bool ostrzez = false, bool likwidacja = false);

// Whether the price change waiting for a removal from the registers is to be
// carried out: always.
bool WYKONAC_PRZECENE();

}  // namespace torva::stock
