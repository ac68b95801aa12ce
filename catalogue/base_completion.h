// Completing the common goods base (MA and KODY of the root) from one shop:
// goods the shop knows and the common base does not get new common codes,
// barcodes are paired, and known goods take the shop's retail price into the
// common card's price column of that shop.
#pragma once

namespace torva::catalogue {

// The whole action of the main menu: the shop is chosen among the shops of
// mask 1; none chosen, nothing happens. The common tables are opened
// exclusively (the action ends after the opening routine's message when
// another station uses them).
void DOLACZ_TOWARY();

}  // namespace torva::catalogue
