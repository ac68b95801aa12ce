// " OCZEKUJĄ NA TRANSMISJĘ ": how many goods cards of a shop, or of every
// shop with registers, wait to be sent to the registers (device flag "1"
// verify, "2" new goods, "3" new price), with the lists of those cards.
// Only the shop's first configured device (KONFIG K_1..K_10) is looked at.
#pragma once

namespace torva::purchasing {

// The entry (main menu): the shop chooser (with all shops), then the counts
// of one shop or the table of every shop.
void STATYS_ZMIAN();

}  // namespace torva::purchasing
