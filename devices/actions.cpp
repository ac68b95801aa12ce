/*
 * Registers the device link's routines under the names the menus call. Each lambda matches the
 * string_view signature, but only WERYFIKACJA, KONFIG_KAS and SPRZED_STATYS pass the argument on;
 * every other routine ignores it. ODCZYT_TOW is the only entry with logic of its own, setting a
 * run-state flag from its result. The call also hands odbierz_odczyt to the core through
 * core::ustaw_odbior_odczytu.
 */
#include "devices/actions.h"

#include "devices/code_swaps.h"
#include "devices/day_end.h"
#include "devices/device_config.h"
#include "devices/extra_barcodes.h"
#include "devices/goods_readback.h"
#include "devices/goods_sending.h"
#include "devices/label_scales.h"
#include "devices/link_quality.h"
#include "devices/price_checker.h"
#include "devices/receipt_checks.h"
#include "devices/sales_readback.h"
#include "devices/sales_view.h"
#include "devices/register_settings.h"
#include "devices/session.h"
#include "core/background_tick.h"
#include "core/run_state.h"

namespace torva::devices {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    // The string is the name a menu calls by, so it must match the menu's text exactly.
    rejestruj("START_POL", [](std::string_view) { START_POL(); });
    rejestruj("KONIEC_POL", [](std::string_view) { KONIEC_POL(); });
    rejestruj("WERYFIKACJA", [](std::string_view arg) { WERYFIKACJA(arg); });
    rejestruj("DODATKOWE_BARKODY", [](std::string_view) { DODATKOWE_BARKODY(); });
    rejestruj("BLEDNE_KODY", [](std::string_view) { BLEDNE_KODY(); });
    rejestruj("KONFIG_KAS", [](std::string_view arg) { KONFIG_KAS(arg); });
    rejestruj("BLEDY_TRANSMISJI", [](std::string_view) { BLEDY_TRANSMISJI(); });
    rejestruj("LACZNIE_BLEDY_TRANSMISJI", [](std::string_view) { LACZNIE_BLEDY_TRANSMISJI(); });
    rejestruj("KONIEC_DNIA", [](std::string_view) { KONIEC_DNIA(); });
    rejestruj("PAR_ROZLICZENIA", [](std::string_view) { PAR_ROZLICZENIA(); });
    rejestruj("WYSWIETL_RAPORT", [](std::string_view) { WYSWIETL_RAPORT(); });
    rejestruj("ODCZYT_SKLEPOW", [](std::string_view) { ODCZYT_SKLEPOW(); });
    rejestruj("ODCZYT_HISTORII", [](std::string_view) { ODCZYT_HISTORII(); });
    rejestruj("SPRAWDZ_BRAKI", [](std::string_view) { SPRAWDZ_BRAKI(); });
    rejestruj("R_KASOWY", [](std::string_view) { R_KASOWY(); });
    rejestruj("SPRZED_STATYS", [](std::string_view arg) { SPRZED_STATYS(arg); });
    rejestruj("JEDN_ELZAB", [](std::string_view) { JEDN_ELZAB(); });
    rejestruj("USTAW_DZWONKI", [](std::string_view) { USTAW_DZWONKI(); });
    rejestruj("USTAW_HASLO", [](std::string_view) { USTAW_HASLO(); });
    rejestruj("LADUJ_WAGI", [](std::string_view) { LADUJ_WAGI(); });
    rejestruj("TRANSMISJA_ECO_PRINT", [](std::string_view) { TRANSMISJA_ECO_PRINT(); });
    rejestruj("DIBAL_SERIA_500", [](std::string_view) { DIBAL_SERIA_500(); });
    rejestruj("NAPRAW2_TOWARY", [](std::string_view) { NAPRAW2_TOWARY(); });
    // Handed to VESTRAND: the session stays open until the tick collects.
    rejestruj("ODCZYT_TOW", [](std::string_view) {
        // A true result leaves POLACZENIE_PRZEKAZANE as it was.
        if (!ODCZYT_TOW()) core::rs().POLACZENIE_PRZEKAZANE = true;
    });
    // Installed together with the names, so whoever registers the device actions also provides the
    // readback receiver.
    core::ustaw_odbior_odczytu(odbierz_odczyt);
}

}  // namespace torva::devices
