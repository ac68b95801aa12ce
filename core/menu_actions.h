// How a subsystem hands its menu routines to a program: the subsystem's one
// registration function calls `rejestruj(nazwa, akcja)` for each routine,
// under the name that the menu row carries. The program owns the table.
#pragma once

#include <functional>
#include <string_view>

namespace torva::core {

// A menu action. `arg` is the item's argument as the menu gives it ("A" for
// ASORT_SP("A"), "" for none); the chosen shop is already current (ZMIENNE).
using AkcjaMenu = std::function<void(std::string_view arg)>;
using RejestrAkcji = std::function<void(std::string_view nazwa, AkcjaMenu akcja)>;

}  // namespace torva::core
