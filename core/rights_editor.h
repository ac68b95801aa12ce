// The rights editor: behind the service access code, the right letters of
// every operator are marked and stored (main menu item 24).
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// The editor: the service code box, then the operators and, for the
// highlighted one, a mark at each letter he holds. Enter on an operator goes
// into the letters, where Enter marks or unmarks a letter; leaving them
// stores the marked letters in his record. An operator table without XYZ
// gets the field (the width the operator table is created with).
void KTO_UPRAWNIONY();

// The letters with `litera` added or taken away, in the editor's order.
std::string przelacz_prawo(std::string_view litery, char litera);

}  // namespace torva::core
