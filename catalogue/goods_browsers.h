// Goods seen across the active shops: the price screen " CENY TOWARÓW "
// (purchase and retail price, stock and rate of one goods item in every
// active shop) with the last turnover of a shop's card.
#pragma once

namespace torva::catalogue {

// " CENY TOWARÓW ": the common cards by name on the left, the highlighted
// item in every active shop on the right. Every active shop's cards, codes,
// turnover and header stay open while it runs (the open-file limit is
// raised as far as the system allows; a limit too low for the shops is said
// and the screen ends).
void PRZEG_CEN();

}  // namespace torva::catalogue
