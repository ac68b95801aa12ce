// Where the collector programs find the programs they start: the settings of
// sys/programs.h (TORVA_RUX, TORVA_DLOOKUP), read there for every program.
// The serial device of each COMn is the setting TORVA_COM<n> of the
// serial-port layer (sys/serial.h).
#pragma once

#include <string>

namespace torva::peldar {

std::string rux_program();
std::string download_program();

}  // namespace torva::peldar
