#include "stock/menu_actions.h"

#include "stock/card_producers.h"

namespace torva::stock {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("CZY_PRODUCENT", [](std::string_view) { CZY_PRODUCENT(); });
    rejestruj("CZY_BEZ_CEN", [](std::string_view) { CZY_BEZ_CEN(); });
}

}  // namespace torva::stock
