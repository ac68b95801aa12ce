// Steps of the start-up that stand on their own: the window title, the
// customer-card program, the diary once a day and the one-off conversion of
// stored names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/screen_kit.h"

namespace torva::zirezu {

// The console window's title (core/screen_kit.h).
using core::TYTUL_OKNA;

// The argument vector that starts the customer-card program through the
// launcher, or nothing when it is not due: the card system's directory is
// set, its KONTROLA.IND exists and today ("yyyymmdd") is later than the last
// 8 characters of that file, and the launcher START.EXE is in the station's
// program directory.
std::optional<std::vector<std::string>> program_kart_do_startu();

// Starts the customer-card program when it is due (without waiting; the
// launcher returns at once), then the window title again.
void program_kart();

// The diary once a day: when CONSULTS.TER does not hold today, a beep, the
// diary routine TERMINY of the dispatch table and CONSULTS.TER := today.
// While the diary has not joined the program the step waits for it (the
// file is not written).
void terminarz_dnia();

// The one-off conversion of stored names while NAZWA_P.DBF exists (the
// conversion erases the file when it has gone through every table).
void konwersja_nazw();

}  // namespace torva::zirezu
