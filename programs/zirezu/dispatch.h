// The one dispatch table of the menus: every menu item names the routine that
// does its work, and the subsystems put their entries here by that name.
// An item whose routine is not in the table tells the operator that the
// function is not available in this version.
#pragma once

#include "core/menu_actions.h"

#include <string>
#include <string_view>

namespace torva::zirezu {

using Akcja = core::AkcjaMenu;

void zarejestruj_akcje(std::string_view nazwa, Akcja akcja);
void wyrejestruj_akcje(std::string_view nazwa);
const Akcja* znajdz_akcje(std::string_view nazwa);

// Fills the table with the routines that are part of the program (called once at start).
void zarejestruj_akcje_programu();

// "Not available in this version" for an action whose routine has not joined.
void niedostepna();

}  // namespace torva::zirezu
