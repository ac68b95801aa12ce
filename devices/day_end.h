// The automatic end of day: which shops are settled after closing
// (PAR_KON.DBF), the evening run that reads their sales and the registers'
// day totals, clears the counters and re-sends the goods, and the
// settlement report RAPORT_K.DBF that compares the registers' totals with
// the receipt history.
#pragma once

#include <string>
#include <vector>

namespace torva::devices {

// The exit status of ZIREZU when the automatic end of day has settled every
// shop: a supervising script may take it as "start again". ZIREZU itself
// ends with 0 (end of work) and 1 (refusals).
inline constexpr int kKoniecDniaWykonany = 3;

// PAR_ROZLICZENIA: the end-of-day settings of every shop, F8 edits a row.
void PAR_ROZLICZENIA();

// RAPORT_KONCOWY: the report rows of `data` (yyyymmdd, default today) for
// the current shop and the given registers, from HISTORIA and the files
// ODCZYTY/<date>.T<n>, .O<n> and .S<n>. RAPORT_K.DBF is made when missing
// and an older one upgraded first. False when a table does not open.
bool RAPORT_KONCOWY(const std::vector<int>& kasy, std::string data = {});

// WYSWIETL_RAPORT: a date and a shop, then the settlement grid.
void WYSWIETL_RAPORT();

// KONIEC_DNIA: the evening run over the shops due to be settled: their
// sales read, each register's day totals (<date>.S<n>), the counters
// cleared, the goods sent again, the settlement report. When every listed
// shop is settled the program ends through core::QUIT1 with the status
// kKoniecDniaWykonany; after Esc it returns.
void KONIEC_DNIA();

}  // namespace torva::devices
