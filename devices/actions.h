// The device link's routines that the menus call by name.
#pragma once

#include "core/menu_actions.h"

namespace torva::devices {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

}  // namespace torva::devices
