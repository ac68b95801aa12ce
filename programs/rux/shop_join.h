// RUX's forms of the stocktaking read: the crews of the date required, then
// the join of the waiting sheet (a shop's or a warehouse's). RUX never talks
// to a collector: the collector program has written KOLEKTOR.RUX already.
#pragma once

#include <string_view>

namespace torva::rux {

// Requires crews of the date rs().DT in the crew table open under `komisje`
// ("INWENTARYZACJA Z DATĄ " + date / "NIE BYŁA PRZYGOTOWANA"), shows that
// the join runs and joins the sheet (INWEH_DO_BAZ for a warehouse,
// INWE_DO_BAZ for a shop).
void ODCZYTAJ_TERMINAL(std::string_view komisje);

// Joins KOLEKTOR.RUX of the shop directory to the shop's stocktaking
// tables (open under IKARTOTEKA, IKOMISJE, IDOWODY, IOBROT); true when done.
bool INWE_DO_BAZ();

}  // namespace torva::rux
