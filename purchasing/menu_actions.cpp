#include "purchasing/menu_actions.h"

#include "purchasing/delivery_analyses.h"
#include "purchasing/delivery_drives.h"
#include "purchasing/delivery_import.h"
#include "purchasing/document_checks.h"
#include "purchasing/document_screen.h"
#include "purchasing/group_rotation.h"
#include "purchasing/manual_documents.h"
#include "purchasing/orders.h"
#include "purchasing/supplier_stock_file.h"
#include "purchasing/seller_data.h"
#include "purchasing/supplier_offers.h"
#include "purchasing/waiting_changes.h"
#include "sys/files.h"

#include <filesystem>

namespace torva::purchasing {

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("STATYS_ZMIAN", [](std::string_view) { STATYS_ZMIAN(); });
    // Main item 8's small menu, main item 20 and receipts item 27.
    rejestruj("KTO_DOSTARCZA", [](std::string_view) { KTO_DOSTARCZA(); });
    rejestruj("DOPUSZCZONE_TOWARY", [](std::string_view) { DOPUSZCZONE_TOWARY(); });
    rejestruj("BLEDY_DYSKIETKI", [](std::string_view) { BLEDY_DYSKIETKI(); });
    rejestruj("ZGODNOSC_DOWODOW", [](std::string_view) { ZGODNOSC_DOWODOW(); });
    // Receipts item 26 and the settings menu's order-file settings.
    rejestruj("ZAMOWIENIA", [](std::string_view) { ZAMOWIENIA(); });
    rejestruj("KONF_ZAMOWIEN", [](std::string_view) { KONF_ZAMOWIEN(); });
    // The statistics menu's stock export for a supplier.
    rejestruj("PLIK_DLA_DOSTAWCY", [](std::string_view) { PLIK_DLA_DOSTAWCY(); });
    // Receipts item 25, and items 10, 12, 13 and 24 with all shops.
    rejestruj("ROTACJA_GRUPY", [](std::string_view) { ROTACJA_GRUPY(); });
    rejestruj("KONTROLA_DOSTAW", [](std::string_view) { KONTROLA_DOSTAW(); });
    rejestruj("WARTOSC_DOSTAW", [](std::string_view) { WARTOSC_DOSTAW(); });
    rejestruj("KAUCJE_W_SKLEPACH", [](std::string_view) { KAUCJE_W_SKLEPACH(); });
    // Settings items 5 and 6, receipts item 16.
    rejestruj("NUMERY_DOK", [](std::string_view) { NUMERY_DOK(); });
    rejestruj("DANE_FIRMOWE", [](std::string_view) { DANE_FIRMOWE(); });
    rejestruj("KODY_DOSTAWCOW", [](std::string_view) { KODY_DOSTAWCOW(); });
    rejestruj("DYSKI", [](std::string_view) { DYSKI(); });
    // Receipts item 1: the supplier documents, their offer review and their registration.
    rejestruj("DOWODY_OD_DOSTAWCOW", [](std::string_view) { DOWODY_OD_DOSTAWCOW(); });
    // Receipts items 2 ("P") and 3: receipts and issues typed by hand.
    rejestruj("DOKUMENTY_RECZNE", [](std::string_view a) { DOKUMENTY_RECZNE(a != "R"); });
}

}  // namespace torva::purchasing
