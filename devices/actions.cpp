#include "devices/actions.h"

#include "devices/session.h"

namespace torva::devices {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("START_POL", [](std::string_view) { START_POL(); });
    rejestruj("KONIEC_POL", [](std::string_view) { KONIEC_POL(); });
}

}  // namespace torva::devices
