// The word that an action's routine has not joined this version yet.
#pragma once

namespace torva::core {

// "Funkcja niedostępna" / "w tej wersji programu" in the red message box.
void FUNKCJA_NIEDOSTEPNA();

}  // namespace torva::core
