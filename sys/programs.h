// The outside programs of the collector work, each found through its own
// setting (an environment variable; the README lists them). ZIREZU, PELDAR
// and PELDAR_U read them here, so every program starts the same one.
//   TORVA_PELDAR    the dock-collector transfer program   (default "peldar")
//   TORVA_PELDAR_U  the PT630-terminal transfer program   (default "peldar_u")
//   TORVA_RUX       the stocktaking-sheet program         (default "rux")
//   TORVA_DLOOKUP   the collector vendor's look-up download program
//                   (default "./DLOOKUP.EXE", the copy in the working directory)
//   TORVA_ZMODEM    the vendor's ZMODEM transfer program  (default "./ZMODEM.EXE")
//   TORVA_SMC_DBF   the vendor's transfer library          (default "./SMC_DBF.DLL")
// A bare name is looked up as run_program looks it up (the whole paths of
// PATH); a name with "/" is a path, relative ones from the working directory.
#pragma once

#include <string>

namespace torva::sys {

enum class OutsideProgram { Peldar, PeldarU, Rux, Dlookup, Zmodem, SmcDbf };

// The program as it is started (argv[0]).
std::string outside_program(OutsideProgram p);

// True when the program is there: an executable found as run_program finds
// it; the library (SmcDbf) needs only to exist.
bool outside_program_present(OutsideProgram p);

}  // namespace torva::sys
