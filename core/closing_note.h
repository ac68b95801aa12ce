// The closing message of an action that has none of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// Says in a line or two what a finished action did: a box in the middle of
// the screen for 1.5 s; it reads no key, so keys typed meanwhile go to the
// screen that follows.
void KONIEC_AKCJI(std::string_view tekst);
void KONIEC_AKCJI(const std::vector<std::string>& linie);

}  // namespace torva::core
