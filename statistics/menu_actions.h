// The statistics' routines for the program's menus: the one registration
// function that ZIREZU's dispatch table calls at start.
#pragma once

#include "core/menu_actions.h"

namespace torva::statistics {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

}  // namespace torva::statistics
