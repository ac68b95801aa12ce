// The shop data exchange's routines for the program's menus: the one registration
// function that ZIREZU's dispatch table calls at start.
#pragma once

#include "core/menu_actions.h"

namespace torva::exchange {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

}  // namespace torva::exchange
