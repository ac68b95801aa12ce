// The one-line closing message of an action that has none of its own.
#pragma once

#include <string_view>

namespace torva::core {

// Says in one line what a finished action did: a box in the middle of the
// screen that goes at the next key or after 3 s; the key stays for the
// screen that follows (a menu takes it as its own).
void KONIEC_AKCJI(std::string_view tekst);

}  // namespace torva::core
