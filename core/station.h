// The work station's name and the names formed from it.
//
// A station name goes into file names (`<STACJA>.VVV`, ...) and into the
// field names of the shops' `KONFIG` tables, so every program that forms or
// receives one passes it through `nazwa_stacji_wlasna`: letters, digits and
// "_" only, upper case, at most 8 characters.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// The station's own name from a raw one (environment, network name, command
// line): trimmed, every character other than a letter, digit or "_" becomes
// "_", upper case, cut to 8; "_333" when nothing is left.
std::string nazwa_stacji_wlasna(std::string_view raw);

// `STACJA`: "_" + the own name from the environment variable STACJA, else the
// network name, else "_333".
std::string NAZWA_ST();

// The name of the station's column in a shop's `KONFIG` table: the own name
// when it begins with a letter, else "S" + the own name ("_333" -> "S_333").
std::string pole_stacji(std::string_view xstacja);

}  // namespace torva::core
