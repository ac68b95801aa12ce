#include "exchange/menu_actions.h"

#include "devices/sales_readback.h"
#include "exchange/invoice_export.h"
#include "exchange/package_transfer.h"
#include "exchange/program_dispatch.h"

namespace torva::exchange {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KOPIUJ_ZIREZU", [](std::string_view arg) { KOPIUJ_ZIREZU(opcje_z_argumentu(arg)); });
    rejestruj("DO_FAKTUR", [](std::string_view) { DO_FAKTUR(); });
    rejestruj("TORVA_INFO", [](std::string_view) { TORVA_INFO(); });
    // The shop-reading loop (submenu 2 item 2, the continuous reading)
    // hands its computerised shops to the package fetch.
    devices::ustaw_pobranie_paczki([](bool cicho) { pobierz_w_odczycie(cicho); });
}

}  // namespace torva::exchange
