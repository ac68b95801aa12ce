#include "stock/menu_actions.h"

#include "stock/card_producers.h"
#include "stock/collector_lookups.h"
#include "stock/collector_transfer.h"
#include "core/run_state.h"
#include "stock/created_cards.h"
#include "stock/document_review.h"
#include "stock/period_report.h"
#include "stock/margin_analyses.h"
#include "stock/natural_losses.h"
#include "stock/packaging_movements.h"
#include "stock/phone_topups.h"
#include "stock/stock_analyses.h"
#include "stock/stocktaking_differences.h"
#include "stock/repricing.h"
#include "stock/stocktaking.h"
#include "stock/stocktaking_printouts.h"
#include "stock/stocktaking_sheets.h"
#include "purchasing/document_notes.h"
#include "stock/rotation_analysis.h"

#include <string>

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
    // The stocktaking menu (and the settings menu's method choice).
    rejestruj("SPOSOB_INWENTARYZACJI", [](std::string_view) { SPOSOB_INWENTARYZACJI(); });
    rejestruj("BILANS", [](std::string_view arg) { BILANS(arg == "1" ? 1 : arg == "2" ? 2 : 0); });
    // BILANS hands the collectors' work over to the collector transfers.
    zainstaluj_przekazania_kolektorow();
    // A sheet page closed with a value is printed at once, as the document it is.
    drukuj_strone() = [](std::string_view rodzaj) {
        if (!rodzaj.empty()) purchasing::JEDEN_DOWOD(rodzaj[0], core::rs().DT);
    };
    // A row of the receipts menu reaches it through its own dispatch.
    rejestruj("WYDRUK_ZMIAN_CEN", [](std::string_view) { WYDRUK_ZMIAN_CEN(); });
    // Stocktaking items 5, 6 and 7 (the shop chosen by the menu).
    rejestruj("WYDR1", [](std::string_view) { WYDR1(); });
    rejestruj("WYDR6", [](std::string_view arg) {
        if (arg == "1" || arg == "2") WYDR6(10, 25, arg == "1" ? 1 : 2);
        else WYDR6();
    });
    // Receipts items 7 and 8: "EKRAN" the preview, "DRUK" the printout; a
    // shop with suppliers of its own adds "SKLEP".
    rejestruj("RAPORT", [](std::string_view arg) {
        RAPORT(arg.find("DRUK") != std::string_view::npos, core::rs().VEDUV,
               arg.find("SKLEP") != std::string_view::npos);
    });
    rejestruj("ROTACJA_TOWAROW", [](std::string_view) { ROTACJA_TOWAROW(); });
    // Receipts items 13 ("K") and 12 ("C"); a shop with suppliers of its own adds " SKLEP".
    rejestruj("PRZEGL5", [](std::string_view arg) { PRZEGL5(arg.substr(0, 1)); });
    rejestruj("UBYTKI", [](std::string_view) { UBYTKI(); });
    rejestruj("STANY_ZAPASOW", [](std::string_view) { STANY_ZAPASOW(); });
    rejestruj("ROZNICE_REMANENTOWE", [](std::string_view) { ROZNICE_REMANENTOWE(); });
    rejestruj("KIEDY_KARTOTEKI", [](std::string_view) { KIEDY_KARTOTEKI(); });
    rejestruj("DOLADOWANIA", [](std::string_view) { DOLADOWANIA(); });
    rejestruj("JAK_DOLADOWANIA", [](std::string_view) { JAK_DOLADOWANIA(); });
    rejestruj("PO_ILE_KUPUJEMY", [](std::string_view) { PO_ILE_KUPUJEMY(); });
    rejestruj("RUCH_OPAKOWAN", [](std::string_view) { RUCH_OPAKOWAN(); });
    // Receipts items 31 and 32 (the shop chosen by the menu).
    rejestruj("CENOWKI_Z_KOLEKTORA", [](std::string_view) { CENOWKI_Z_KOLEKTORA(); });
    rejestruj("STAN_Z_KOLEKTORA", [](std::string_view) { STAN_Z_KOLEKTORA(); });
}

}  // namespace torva::stock
