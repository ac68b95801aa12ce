// The calendar (Alt+K): the sheet of a month, moved by months and years.
#pragma once

namespace torva::core {

// Opens on the current month; "+", Down or Right the next month, "-", Up or
// Left the previous one, PgDn and PgUp a year on and back, F1 the key help
// for 7 s, Esc or F10 ends. Alt+K is off while it runs.
void KALENDAR();

// Draws the sheet of month `miesiac` of `rok` into the calendar's box.
void RYSUJ_DNI(int rok, int miesiac);

}  // namespace torva::core
