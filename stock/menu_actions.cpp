#include "stock/menu_actions.h"

#include "stock/card_producers.h"
#include "core/run_state.h"
#include "stock/repricing.h"

namespace torva::stock {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("CZY_PRODUCENT", [](std::string_view) { CZY_PRODUCENT(); });
    rejestruj("CZY_BEZ_CEN", [](std::string_view) { CZY_BEZ_CEN(); });
    // The register menu closes when a repricing ended the session itself.
    rejestruj("PRZECENA_1", [](std::string_view) {
        bool zamkniete = false;
        PRZECENA_1(zamkniete);
        if (zamkniete) core::rs().POLACZENIE_PRZEKAZANE = true;
    });
    rejestruj("PRZECENA_2", [](std::string_view) {
        bool zamkniete = false;
        PRZECENA_2(zamkniete);
        if (zamkniete) core::rs().POLACZENIE_PRZEKAZANE = true;
    });
    // A row of the receipts menu reaches it through its own dispatch.
    rejestruj("WYDRUK_ZMIAN_CEN", [](std::string_view) { WYDRUK_ZMIAN_CEN(); });
}

}  // namespace torva::stock
