// The chart file of the statistics: the station's name + ".GRA" in the
// working directory, one line a text (CR LF), every text carried through
// POL from code page 2 to 3; the chart program reads it (P_WYKRES).
//
//   std::vector<std::string> l{"TORVA", nazwa + " - " + tytul, "18", "18", ...};
//   WYKRES(l);                // written, then the chart program runs
//
// A file that cannot be created skips the chart silently.
#pragma once

#include <string>
#include <vector>

namespace torva::statistics {

// Writes the chart file; false when it cannot be created or written.
bool zapisz_wykres(const std::vector<std::string>& linie);

// Writes the chart file and runs the chart program on it.
void WYKRES(const std::vector<std::string>& linie);

}  // namespace torva::statistics
