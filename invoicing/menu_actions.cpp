#include "invoicing/menu_actions.h"

namespace torva::invoicing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    (void)rejestruj;
}

}  // namespace torva::invoicing
