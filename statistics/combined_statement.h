// The chain's combined statement: up to four chosen goods groups (their
// register sales) or suppliers (their deliveries less returns, at retail
// value) over a period, shop by shop over the whole shop list.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

struct WierszZbiorczy {
    std::string skrot;  // the shop's short code
    std::array<core::Decimal, 4> wartosci{};
};

struct Zbiorczo {
    std::vector<WierszZbiorczy> wiersze;  // shop-list order
    std::array<core::Decimal, 4> razem{};
    std::size_t wierszy_obrotu = 0;       // turnover rows read
};

// The values of the chosen groups (their NUMER, as the common GRUPY holds
// it) or suppliers (their SKROT_2) in every shop of LISTA_SKLEPOW: a group
// sums ROUND(ILOSC x CENA_D, 2) + ROZNICA of its cards' "VEDUV" rows; a
// supplier, found by SKROT_2 in the shop's own DOSTAWCA for a computerised
// or other shop (the common one otherwise), adds its "p"/"P" rows and takes
// off its "r"/"R" rows at ROUND(ILOSC x CENA_D, 2). Nothing when a shop's
// table does not open: that ends the statement. `postep` is told each shop.
std::optional<Zbiorczo> zestawienie_zbiorcze(bool dostawcy, const std::vector<std::string>& wybrane,
                                             const sys::Date& od, const sys::Date& do_,
                                             const std::function<void(std::size_t, std::size_t, const std::string&)>& postep = {});

// The chooser's four slots (WYB_22): Enter on an entry puts it into the
// first empty slot, or empties its slot when chosen; false (and nothing
// changes) when all four are taken.
bool przelacz_wybor(std::array<std::string, 4>& sloty, const std::string& pozycja);

// ZBIORCZO: groups or suppliers, the choice (WYB_22), the period, the
// statement over the shops and its browsing (WYB_222) with the print.
void ZBIORCZO();

}  // namespace torva::statistics
