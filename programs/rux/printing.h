// RUX's own print job: the station's print route of core/print_job.h with
// the screen kept in EKRAN77. of the data directory first; a background run
// prints into the data directory's KORVEL.PRN, which KDRUK hands to the
// printer and erases.
#pragma once

#include <optional>
#include <string>

namespace torva::rux {

// Starts a print job; with a description the printout goes to the printout
// archive. False when it is cancelled (F10).
bool DRUKARKA(std::optional<std::string> opis = std::nullopt);

// Ends the job (Windows printing: the hand-over with `tryb`).
void KDRUK(int tryb = 0);

// The screen as EKRAN77. of the data directory holds it: every cell's
// character and colour, rows 0-24.
void zapisz_ekran77();

}  // namespace torva::rux
