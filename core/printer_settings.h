// The station's printer settings: the printer kind for the run (Alt+W), the
// printer mode and the printer's Polish letters stored in the station's
// record of POLSKA.DBF, and the Linux-side settings of the station's
// printer port and outside programs.
#pragma once

#include <optional>

namespace torva::core {

// Alt+W: character or Windows printing for this run.
void ZMIEN_DRUKARKE();
// The printer mode (kind, then grey level, offset and laser flag, or the
// printer language; HP only offered with `x`), stored in the record.
void ZMIEN_TR(int pomoc, std::optional<int> x = std::nullopt);
// The printer's Polish letters, stored in the record.
void ZMIEN_PO(int pomoc);

// The station's printer port and program directory from its environment:
// TORVA_DRUKARKA (a device file, or "lp:QUEUE" for a CUPS queue) and
// TORVA_FONTY (the directory of the outside print and chart programs).
void wczytaj_ustawienia_druku();

// Whether the outside print program WYDRUK.EXE is in the print-program
// directory (KATALOG_FONTY) that printing starts it from.
bool jest_wydruk_exe();

}  // namespace torva::core
