/*
 * Connects the statistics routines to the program's menus and to the sales screens. Each action
 * name goes to the registration callback with a lambda that runs its routine, and the sales
 * module's table of statistics views is filled with lambdas, so sales screens open these views
 * through those slots. Most lambdas ignore the action's argument; ASORT_SP and LACZNIE_ZIREZU pass
 * it on, and DOWODY_PRZECEN turns it into a number.
 */
#include "statistics/menu_actions.h"

#include "statistics/combined_sales.h"
#include "statistics/assortment.h"
#include "statistics/card_check.h"
#include "statistics/combined_statement.h"
#include "statistics/copy_history.h"
#include "statistics/cost_documents.h"
#include "statistics/customer_stats.h"
#include "statistics/goods_deliveries.h"
#include "statistics/group_sales.h"
#include "statistics/labour_productivity.h"
#include "statistics/passive_goods.h"
#include "statistics/price_change_effects.h"
#include "statistics/services_promotions.h"
#include "statistics/realised_margin.h"
#include "statistics/returns_review.h"
#include "statistics/stock_value.h"

#include "sales/statistics_hooks.h"
#include "statistics/cumulative.h"
#include "statistics/current_sales.h"
#include "statistics/fiscal_reports.h"
#include "statistics/hour_bands.h"
#include "statistics/hour_chart.h"
#include "statistics/receipts_issues.h"
#include "statistics/shop_hours.h"
#include "statistics/sold_out.h"
#include "statistics/trading_hours.h"
#include "statistics/turnover_view.h"
#include "statistics/value_brackets.h"
#include "sys/clock.h"

namespace torva::statistics {

// The action names and the sales view slots are set only here, so this must run before the menus
// dispatch any of these names and before a sales screen opens one of these views.
void zarejestruj_akcje(const core::RejestrAkcji& rejestruj) {
    rejestruj("SPRZEDAZ_MARZA", [](std::string_view) { SPRZEDAZ_MARZA(); });
    rejestruj("DOSTAWY_TOWAROW", [](std::string_view) { DOSTAWY_TOWAROW(); });
    rejestruj("ZAPASY", [](std::string_view) { ZAPASY(); });
    rejestruj("ZBIORCZA_SPRZEDAZ", [](std::string_view) { ZBIORCZA_SPRZEDAZ(); });
    rejestruj("SPRZEDAZ_GRUPY", [](std::string_view) { SPRZEDAZ_GRUPY(); });
    rejestruj("ASORT_SP", [](std::string_view rodzaj) { ASORT_SP(rodzaj); });
    rejestruj("DEKRETY_KOSZTY", [](std::string_view) { DEKRETY_KOSZTY(); });
    rejestruj("BIERNE", [](std::string_view) { BIERNE(); });
    rejestruj("ZBIORCZO", [](std::string_view) { ZBIORCZO(); });
    rejestruj("PROMOCJE", [](std::string_view) { PROMOCJE(); });
    rejestruj("LACZNIE_ZIREZU", [](std::string_view arg) { LACZNIE_ZIREZU(arg); });
    rejestruj("ZGODNE_ROZCHODY", [](std::string_view) { ZGODNE_ROZCHODY(); });
    rejestruj("DO_GODZINY", [](std::string_view) { DO_GODZINY(); });
    rejestruj("POKAZ_RAPORTY", [](std::string_view) { POKAZ_RAPORTY(); });
    rejestruj("INFO_O_KASACH", [](std::string_view) { INFO_O_KASACH(); });
    rejestruj("SP_W_GODZINACH", [](std::string_view) { SP_W_GODZINACH(); });
    rejestruj("STATYS_GODZINY", [](std::string_view) { STATYS_GODZINY(); });
    // From the menu, the day layout always starts at today's date with a step of 1.
    rejestruj("UKLAD_DNIAMI", [](std::string_view) { uklad_dniami(sys::today().text(), 1); });
    // The views the sales screens open.
    sales::widoki_statystyk().obrot_skrocony = [] { OBROT_SKROCONY(); };
    sales::widoki_statystyk().wykres_godzinami = [](const std::string& data) { wykres_dnia(data); };
    sales::widoki_statystyk().wg_kwot_paragony = [](const std::string& data) { WG_KWOT_PARAGONY(data); };
    sales::widoki_statystyk().do_zera = [] { DO_ZERA(); };
    // Both Decimal figures go through unchanged, in the order the slot receives them.
    sales::widoki_statystyk().porownaj_narastajaco = [](const std::string& data, core::Decimal s, core::Decimal k) {
        porownaj_narastajaco(data, s, k);
    };
    // Here the sales screen supplies the date, the step and the sales figure, unlike the menu
    // action above.
    sales::widoki_statystyk().uklad_dniami = [](const std::string& data, int krok, core::Decimal sprzedaz) {
        uklad_dniami(data, krok, sprzedaz);
    };
    rejestruj("KLIENTAMI", [](std::string_view) { KLIENTAMI(); });
    rejestruj("WART_PARAGONAMI", [](std::string_view) { WART_PARAGONAMI(); });
    rejestruj("PRZEG_ZWROTOW", [](std::string_view) { PRZEG_ZWROTOW(); });
    rejestruj("P_KOPIE", [](std::string_view) { P_KOPIE(); });
    rejestruj("KARTY_WERYFIKUJ", [](std::string_view) { KARTY_WERYFIKUJ(); });
    rejestruj("WYDAJNOSC", [](std::string_view) { WYDAJNOSC(); });
    // The first character of the argument is read as a digit, so "2" gives 2; an empty argument
    // gives 0.
    rejestruj("DOWODY_PRZECEN", [](std::string_view rodzaj) { DOWODY_PRZECEN(rodzaj.empty() ? 0 : rodzaj[0] - '0'); });
}

}  // namespace torva::statistics
