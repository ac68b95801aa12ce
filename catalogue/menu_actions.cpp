#include "catalogue/menu_actions.h"

#include "catalogue/base_completion.h"
#include "catalogue/codes.h"

namespace torva::catalogue {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("WOLNE_KODY", [](std::string_view) { WOLNE_KODY(); });
    rejestruj("DOLACZ_TOWARY", [](std::string_view) { DOLACZ_TOWARY(); });
}

}  // namespace torva::catalogue
