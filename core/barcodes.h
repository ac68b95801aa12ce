// Barcode validation of goods codes.
#pragma once

#include <string_view>

namespace torva::core {

// Is the code a valid barcode? An empty code is. `komunikaty`: explain a
// refusal to the operator; `scisle`: codes under 8 characters are refused
// (except a 6-character code beginning with "2").
bool KOD_KRESKOWY(std::string_view code, bool komunikaty = false, bool scisle = false);

// Does the code (all digits) end with its EAN check digit (weights 3 and 1
// from the right, the check digit excluded)?
bool ean_ok(std::string_view digits);

// Is the text fit to go to the registers and price checkers as a barcode?
// True when, with blanks trimmed from both ends, it is not empty and holds
// the digits 0-9 only.
bool KOD_ELZAB(std::string_view code);

}  // namespace torva::core
