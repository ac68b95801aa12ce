// The hand-over to the sibling data program KOLBAN_X (the statistics
// submenu's last item, offered while KOLBAN_X.EXE is in the root).
#pragma once

#include <string>
#include <vector>

namespace torva::zirezu {

// The hand-shake with the sibling program: the peer code that opens CHWILA.
// and the argument that the program is started with.
inline constexpr const char* kKodPartneraKolban = "4710382";
inline constexpr const char* kArgumentKolban = "562019";

// Writes CHWILA. (the peer code followed by WERSJA_TORVAU), runs KOLBAN_X
// with the hand-shake argument and waits for it; the screen is redrawn
// afterwards. The program's own output does not reach the screen.
void KOLBAN_X();

}  // namespace torva::zirezu
