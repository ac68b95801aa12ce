#include "exchange/menu_actions.h"

#include "exchange/package_transfer.h"

namespace torva::exchange {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KOPIUJ_ZIREZU", [](std::string_view arg) { KOPIUJ_ZIREZU(opcje_z_argumentu(arg)); });
}

}  // namespace torva::exchange
