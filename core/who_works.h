// The operator's view of the running stations (Alt+U in the main menu).
#pragma once

#include <string>
#include <vector>

namespace torva::core {

// One line per running station: its name padded to 15, "│", its operator
// (the marker text up to the first ":", or "Brak danych"). A marker "ST_<n>"
// names the station of record n of POLSKA.DBF.
std::vector<std::string> kto_pracuje_wiersze();

// The root tables ("*.DBF") that another program holds open: those that
// cannot be opened exclusively.
std::vector<std::string> otwarte_bazy();

// The list of running stations; F2 shows the tables held open, F10 or Esc
// returns. Nobody running: "W TEJ CHWILI NIKT NIE PRACUJE !".
void KTO_TERAZ_PRACUJE();

}  // namespace torva::core
