#include "statistics/menu_actions.h"

namespace torva::statistics {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    (void)rejestruj;
}

}  // namespace torva::statistics
