// The diary: the notes of one day (TERMINY\B_<yymmdd>.) and the standing
// notes of a day of every month (TERMINY\S_<d>.), plain texts in the working
// directory's TERMINY.
#pragma once

#include "core/dates.h"

#include <filesystem>
#include <string>

namespace torva::core {

// The note files of a day.
std::filesystem::path notatka_dnia(Date d);
std::filesystem::path notatka_stala(Date d);
// True when the day has a day note or a standing note that is not empty.
bool sa_notatki(Date d);

// The diary opened on today. `ze_startu`: the start-up's call, which shows
// nothing on a day without notes. Left/Right a day, Up/Down a week, F2 a
// date, F4 the day note, F5 the standing note, F10 or Esc ends. F11 is off
// while it runs. True when it was shown.
bool TERMINY(bool ze_startu = false);

}  // namespace torva::core
