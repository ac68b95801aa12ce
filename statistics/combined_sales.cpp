/*
 * Runs the menu of the chain's combined sales statements in a loop until Esc or F10 gives 0. Each
 * choice calls its statement and then comes back to the menu with the cursor on the item last
 * chosen. The second item's label shows the range it covers: from the first of yesterday's month
 * to yesterday, both built once on entry.
 */
#include "statistics/combined_sales.h"

#include "statistics/chain_rankings.h"
#include "statistics/choosers.h"
#include "statistics/decades.h"
#include "statistics/holiday_weeks.h"
#include "statistics/turnover_rankings.h"
#include "statistics/year_comparison.h"

#include "catalogue/groups.h"
#include "stock/analysis_kit.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

namespace torva::statistics {

using namespace torva::text::literals;

void ZBIORCZA_SPRZEDAZ() {
    const sys::Date wczoraj = sys::today().plus_days(-1);
    // The first day of the month that yesterday falls in, so on the 1st the range covers the whole
    // previous month.
    const sys::Date poczatek{wczoraj.year, wczoraj.month, 1};
    const std::vector<std::string> pozycje{
        std::string(" UKŁAD DEKADAMI          "_mz),
        " " + stock::data_pokaz(poczatek) + " - " + stock::data_pokaz(wczoraj),
        std::string(" OBRÓT ŁĄCZNY DNIAMI     "_mz),
        std::string(" OBRÓT ŁĄCZNY MIESIĄCAMI "_mz),
        std::string(" SPRZEDAŻ NETTO W OKRESIE"_mz),
        std::string(" S-DAŻ W GRUPIE STATYST. "_mz),
        std::string(" OKRES WIELKIEGO TYGODNIA"_mz),
        std::string(" OKRES BOŻEGO CIAŁA      "_mz),
        std::string(" UKŁAD DNI ROBOCZE,WOLNE "_mz),
    };
    // Holds the last choice, so the chooser reopens on the statement just run.
    int start = 1;
    for (;;) {
        const int n = WYBOR_MENU("     TYP ZESTAWIENIA", pozycje, 25, start);
        if (n == 0) return;
        start = n;
        switch (n) {
            case 1: DEKADAMI(); break;
            case 2: POROWNANIE_ROK_DO_ROKU(); break;
            // The same ranking routine serves items 3 and 4, told apart by the menu number it is
            // passed: by days or by months.
            case 3: OBROTY_MAX(3); break;
            case 4: OBROTY_MAX(4); break;
            case 5: WG_NETTO(); break;
            case 6: catalogue::W_GRUPIE(); break;
            // 'W' and 'B' select the two holiday periods, matching items 7 and 8 of the menu.
            case 7: WIELKI_TYDZIEN('W'); break;
            case 8: WIELKI_TYDZIEN('B'); break;
            case 9: DNI_ROBOCZE_WOLNE(); break;
            default: break;
        }
    }
}

}  // namespace torva::statistics
