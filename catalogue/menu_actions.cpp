/*
 * Registers the catalogue's menu actions by name through the register passed in, binding each name
 * to a lambda that calls one catalogue function. Most lambdas ignore the argument they receive.
 * GRUPY passes it on unchanged, PRZEG_K2 and PRZEGL1 turn it into a flag, and USTAW_CENOWKI runs
 * two functions one after the other.
 */
#include "catalogue/menu_actions.h"

#include "catalogue/base_browser.h"
#include "catalogue/best_before.h"
#include "catalogue/base_completion.h"
#include "catalogue/card_check.h"
#include "catalogue/codes.h"
#include "catalogue/common_base.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/fiscal_memory.h"
#include "catalogue/groups.h"
#include "catalogue/price_labels.h"
#include "catalogue/producers.h"
#include "catalogue/promotions.h"
#include "catalogue/repairs.h"
#include "catalogue/shop_browser.h"

namespace torva::catalogue {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("WOLNE_KODY", [](std::string_view) { WOLNE_KODY(); });
    rejestruj("DOLACZ_TOWARY", [](std::string_view) { DOLACZ_TOWARY(); });
    rejestruj("ZBIORCZE_INFO_O_KASACH", [](std::string_view) { ZBIORCZE_INFO_O_KASACH(); });
    // Rows of the receipts menu reach these through its own dispatch.
    rejestruj("GRUPY", [](std::string_view arg) { GRUPY(arg); });
    rejestruj("WYDR_ZAKLADOWYCH", [](std::string_view) { WYDR_ZAKLADOWYCH(); });
    rejestruj("DOST_PROD", [](std::string_view) { DOST_PROD(); });
    rejestruj("NAPRAW_KODY_ZWOLNIONE", [](std::string_view) { NAPRAW_KODY_ZWOLNIONE(); });
    rejestruj("BAZA_POMOCNICZA", [](std::string_view) { BAZA_POMOCNICZA(); });
    rejestruj("NAPRAW_GRUPY", [](std::string_view) { NAPRAW_GRUPY(); });
    rejestruj("POPRAW_ZBIOR_KODY", [](std::string_view) { POPRAW_ZBIOR_KODY(); });
    // Item 34 of the receipts menu, through that menu's dispatch.
    rejestruj("POKAZ_KODY_DODATKOWE", [](std::string_view) { POKAZ_KODY_DODATKOWE(); });
    rejestruj("POPRAWNOSC_KARTOTEK", [](std::string_view) { POPRAWNOSC_KARTOTEK(); });
    rejestruj("P_USTAWIENIA", [](std::string_view) { P_USTAWIENIA(); });
    rejestruj("PRZEG_CEN", [](std::string_view) { PRZEG_CEN(); });
    rejestruj("SPRZED_B", [](std::string_view) { SPRZED_B(); });
    // The flag is true only for the exact text "PKWIU", so "pkwiu" or an empty argument gives
    // false.
    rejestruj("PRZEG_K2", [](std::string_view arg) { PRZEG_K2(arg == "PKWIU"); });
    // Items 5 and 18 of the receipts menu, for the shop chosen there.
    rejestruj("PRZEGL1", [](std::string_view arg) { PRZEGL1(arg == "SKLEP"); });
    rejestruj("POLICZ_NADWYZKI", [](std::string_view) { POLICZ_NADWYZKI(); });
    // One name runs both steps, with price labels set before the price-list converter.
    rejestruj("USTAW_CENOWKI", [](std::string_view) {
        USTAW_CENOWKI();
        PRZELICZNIK_NA_CENNIKU();
    });
}

}  // namespace torva::catalogue
