#include "sales/menu_actions.h"

#include "sales/customer_cards.h"

namespace torva::sales {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KARTY_RABATOWE", [](std::string_view) { KARTY_RABATOWE(); });
    rejestruj("ZMIEN_KARTY", [](std::string_view) { ZMIEN_KARTY(); });
}

}  // namespace torva::sales
