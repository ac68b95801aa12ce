/*
 * Registers the sales subsystem's menu actions by name through the dispatcher's registration
 * callback, and binds the numbered operations of the shop sales routine SKLEP_ ("1" to "11", with
 * gaps) to their handlers. Each lambda either ignores the text argument or passes it on, so the
 * routines keep their own signatures. The second function installs the two hooks the readout
 * import calls: the card balances after card lines and the card-system write when a run ends. Both
 * must run before the menu or the import can reach these routines.
 */
#include "sales/menu_actions.h"

#include "core/closing_note.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "sales/card_balances.h"
#include "sales/card_reports.h"
#include "sales/card_system.h"
#include "sales/customer_cards.h"
#include "sales/day_details.h"
#include "sales/day_end.h"
#include "sales/loyalty_points.h"
#include "sales/manual_receipts.h"
#include "sales/packaging_order.h"
#include "sales/readout_import.h"
#include "sales/receipt_check.h"
#include "sales/receipt_invoicing.h"
#include "sales/receipt_lists.h"
#include "sales/receipt_returns.h"
#include "sales/receipt_values.h"
#include "sales/sales_margin.h"
#include "sales/shop_sales.h"
#include "sales/sold_out.h"
#include "sales/staff_purchases.h"
#include "sys/mazovia.h"

namespace torva::sales {

using namespace torva::text::literals;

void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("KARTY_RABATOWE", [](std::string_view) { KARTY_RABATOWE(); });
    rejestruj("ZMIEN_KARTY", [](std::string_view) { ZMIEN_KARTY(); });
    rejestruj("SP_KARTY_KLIENTA", [](std::string_view) { SP_KARTY_KLIENTA(); });
    rejestruj("SP_RABATY", [](std::string_view) { SP_RABATY(); });
    rejestruj("RABATY_W_GRUPACH", [](std::string_view) { RABATY_W_GRUPACH(); });
    rejestruj("KONF_PUNKTY", [](std::string_view) { KONF_PUNKTY(); });
    rejestruj("POLICZ_PUNKTY", [](std::string_view) { POLICZ_PUNKTY(); });
    rejestruj("JAKIE_PUNKTY", [](std::string_view) { JAKIE_PUNKTY(); });
    rejestruj("PUNKTY_S", [](std::string_view) { PUNKTY_S(); });
    rejestruj("KTO_CO_NA_KARTY", [](std::string_view arg) { KTO_CO_NA_KARTY(arg); });
    rejestruj("OPAKOWANIA_POSNET", [](std::string_view) { OPAKOWANIA_POSNET(); });
    rejestruj("SKLEP_", [](std::string_view arg) { SKLEP_(arg); });
    rejestruj("WER_PARAGONY", [](std::string_view) { WER_PARAGONY(); });
    rejestruj("S_ZEROWE", [](std::string_view) { S_ZEROWE(); });
    rejestruj("WG_PRZEDZIALOW", [](std::string_view) { WG_PRZEDZIALOW(); });
    // Service item 5 of the repairs: the purchase value of sales worked out anew.
    rejestruj("MARZA_ZREALIZOWANA", [](std::string_view) { MARZA_ZREALIZOWANA(); });
    // Operations are keyed by the text the shop routine passes; the string it hands over is the
    // date the operator chose, which only some handlers use.
    ustaw_operacje_sklepu("1", [](const std::string& data) { DZIENNE_ZESTAWIENIE(data); });
    ustaw_operacje_sklepu("3", [](const std::string& data) { LISTA_PARAGONOW(data); });
    // DOPISZ_PARAGON takes no argument, so the date is dropped here; the screen works on the shop
    // that SKLEP_ already has open.
    ustaw_operacje_sklepu("4", [](const std::string&) { DOPISZ_PARAGON(); });
    ustaw_operacje_sklepu("5", [](const std::string& data) { TOWAR_PARAGON(data); });
    ustaw_operacje_sklepu("6", [](const std::string&) { S_ZEROWE(); });
    ustaw_operacje_sklepu("7", [](const std::string& data) { ZESTAW_KARTY(data); });
    ustaw_operacje_sklepu("9", [](const std::string&) { WYDRUK_REKLAMACJI(); });
    ustaw_operacje_sklepu("10", [](const std::string&) { FAKTUROWANIE(); });
    // The end of day says which day of which shop it closed, and that the
    // day's summary went to the printer when it did.
    ustaw_operacje_sklepu("11", [](const std::string& data) {
        bool wydrukowano = false;
        // A nonzero result means the day was not closed, so no closing note is shown; the flag is
        // filled through the pointer only by the end of day itself.
        if (ZAKONCZENIE_DNIA(data, &wydrukowano) != 0) return;
        // The shop's name comes from the run state's VEDUV field, trimmed of padding.
        std::vector<std::string> l{std::string("Zamknięto dzień "_mz) + data_pokaz(data) + " w sklepie " +
                                   core::ALLTRIM(core::rs().VEDUV)};
        if (wydrukowano) l.push_back(std::string("Zestawienie sprzedaży dnia przekazane do wydruku"_mz));
        core::KONIEC_AKCJI(l);
    });
}

void ustaw_wywolania_importu() {
    // Every card line of the import then refreshes the card balances through STANY_KART, given the
    // alias of the receipts' card table.
    ustaw_stany_kart([](std::string_view alias) { STANY_KART(alias); });
    // The end of every readout import passes the card receipts on to the
    // station's card system.
    ustaw_zapis_w_karcie([](const std::string& katalog) { ZAPISZ_W_KARCIE(katalog); });
}

}  // namespace torva::sales
