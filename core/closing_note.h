// The one-line closing message of an action that has none of its own.
#pragma once

#include <string_view>

namespace torva::core {

// Says in one line what a finished action did: a box in the middle of the
// screen for 1.5 s; it reads no key, so keys typed meanwhile go to the
// screen that follows.
void KONIEC_AKCJI(std::string_view tekst);

}  // namespace torva::core
