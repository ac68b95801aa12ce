// The register sales' routines for the program's menus: the one
// registration function that ZIREZU's dispatch table calls at start, and
// the calls out of the readout import that this subsystem answers itself.
#pragma once

#include "core/menu_actions.h"

namespace torva::sales {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

// Installs the import's calls out that sales answers (the card balances
// after every card line). Every program that runs the import calls it once.
void ustaw_wywolania_importu();

}  // namespace torva::sales
