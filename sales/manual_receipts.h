// Manual receipts: a receipt that a register printed but whose lines never
// reached the history is typed in from the paper; an existing receipt of the
// history is completed or has lines removed. The lines go straight into the
// current shop's HISTORIA, with no stock, turnover, hourly or card effect of
// their own (the end of day takes them in like every other line).
//
// The screen is operation "4" of the shop sales routine (SKLEP_), which has
// the history, the goods cards (order by register code) and KODY open.
#pragma once

namespace torva::sales {

// DOPISZ_PARAGON: the screen kept, the hot keys F8, "+" and "-" off while the
// form loop (DOPISZ2_PARAGON) runs. A receipt is saved whole or not at all:
// while another program holds the history (an import) nothing of it is
// written and the operator is told so.
void DOPISZ_PARAGON();

}  // namespace torva::sales
