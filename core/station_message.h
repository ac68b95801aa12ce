// The message to the other stations (Ctrl+Enter): the operator picks one
// running station or all of them and types a short text, which the other
// stations' background tick shows.
#pragma once

#include <string>
#include <vector>

namespace torva::core {

// A running station of the message list.
struct StacjaOdbiorcy {
    std::string nazwa;     // the marker's name without its first character
    std::string operator_; // the marker text up to the first ":"
};

// The stations running now, in marker-name order: every "*.VVV" but the own
// one that another program holds. A marker nobody holds is stale and is
// erased on the way.
std::vector<StacjaOdbiorcy> stacje_odbiorcow();

// The sending dialogue: the list of running stations (Enter: this station,
// F2: all; Esc leaves), then the text of up to 30 characters; the message
// file is written and erased 2 s later. "Inne stacje nie pracują" when no
// other station runs. The tick is stopped meanwhile and installed again
// with 18 ticks (1 s) afterwards.
void POINFORMUJ();

}  // namespace torva::core
