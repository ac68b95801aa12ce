// The drives from which deliveries may be copied (the station's DYSKI).
#pragma once

#include <string>
#include <string_view>

namespace torva::purchasing {

// The letters of an entry as the station keeps them: each letter once, A..Z.
std::string litery_dyskow(std::string_view wpisane);

// The settings item: " DOSTĘPNE DYSKI" with one field of up to 12 letters.
// Esc leaves everything as it was; otherwise the run's list of drives
// (LISTA_DYSKOW, Z to A) is rebuilt and the station's record keeps the letters.
void DYSKI();

}  // namespace torva::purchasing
