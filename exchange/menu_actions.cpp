#include "exchange/menu_actions.h"

namespace torva::exchange {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    (void)rejestruj;
}

}  // namespace torva::exchange
