#include "purchasing/menu_actions.h"

#include "purchasing/waiting_changes.h"

namespace torva::purchasing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("STATYS_ZMIAN", [](std::string_view) { STATYS_ZMIAN(); });
}

}  // namespace torva::purchasing
