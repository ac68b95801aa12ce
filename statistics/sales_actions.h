// The statistics of the sales submenus and the views the sales screens
// open: registered beside the statistics' menu routines at ZIREZU's start.
#pragma once

#include "core/menu_actions.h"

namespace torva::statistics {

void zarejestruj_akcje_sprzedazy(const core::RejestrAkcji& rejestruj);

}  // namespace torva::statistics
