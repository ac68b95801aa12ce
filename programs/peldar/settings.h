// Where the collector programs find the programs they start. Environment
// variables, set by whoever starts PELDAR_U / PELDAR (or the station's
// profile):
//   TORVA_RUX      the stocktaking-sheet program RUX (default "rux", looked up
//                  in the PATH)
//   TORVA_DLOOKUP  the collector vendor's look-up download program (default
//                  "./DLOOKUP.EXE", the copy in the working directory)
// The serial device of each COMn is the setting TORVA_COM<n> of the
// serial-port layer (sys/serial.h).
#pragma once

#include <string>

namespace torva::peldar {

std::string rux_program();
std::string download_program();

}  // namespace torva::peldar
