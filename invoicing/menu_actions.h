// The invoicing's routines for the program's menus: the one registration
// function that ZIREZU's dispatch table calls at start.
#pragma once

#include "core/menu_actions.h"

namespace torva::invoicing {

// Registers the menu routines and puts the invoicing's routines into the
// screens of the folders below that wait for them (the invoicing screen's
// invoices, the seller screen's editors, the shop routine's address test,
// the contractor box's registry look-up).
void zarejestruj_akcje(const core::RejestrAkcji& rejestruj);

}  // namespace torva::invoicing
