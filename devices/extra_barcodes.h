// The additional barcodes of a shop's cards (its KODY.DBF) in the registers
// and price checkers: rows marked "d" are to be in the devices, "k" rows'
// KOD_USUN is to be removed from them, "*" rows are removed everywhere; the
// row's K_n "*" says the barcode is in device n.
#pragma once

#include <string_view>

namespace torva::devices {

// After the sending of the register menu's items 1-3: the first run on a
// KODY without the device flags adds them (the table rebuilt) and sends
// nothing; otherwise, for modes 1 and 2, the "k" barcodes are removed from
// the devices that hold them and the "d" barcodes sent to those that lack
// them.
void KODY_ELZAB(int tryb);

// Item 13 of the register menu: every additional barcode deleted from one
// register and sent to it again.
void DODATKOWE_BARKODY();

}  // namespace torva::devices
