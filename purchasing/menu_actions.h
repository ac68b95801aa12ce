// The purchasing subsystem's routines of the ZIREZU menus, handed to the
// program's dispatch table under the names the menu rows carry.
#pragma once

#include "core/menu_actions.h"

namespace torva::purchasing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

}  // namespace torva::purchasing
