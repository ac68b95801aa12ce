// The screen lock of a logged-in operator (Alt+B): the program waits behind
// a locked screen until his own password or the master code is typed.
#pragma once

#include "console/screen.h"

namespace torva::core {

// Nothing without a logged-in operator. Otherwise the lock's screen until
// the operator's password or the master code unlocks it; the screen, the
// colour, the cursor and the Alt+B hot key are then as they were.
void BLOKUJ_PROGRAM();

// The lock's picture in `pole` until a key, which it takes and returns.
// The moving picture belongs to the desk accessories; until they join, the
// box stands still.
int BIEGANIE(console::Region pole);

}  // namespace torva::core
