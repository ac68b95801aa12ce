// Setting the start password that guards the title screen (F8 in the main
// menu). It is kept as a salted hash (see core/rights.h).
#pragma once

namespace torva::core {

// A beep and, on row 23, a masked 12-character entry of the new start
// password; a non-empty text not left with Esc or F10 is stored.
void HASLO_SYSTEMOWE();

}  // namespace torva::core
