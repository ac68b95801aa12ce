// One shop's sales by hour of the day over a period (submenu 6 item 2 for
// one shop).
#pragma once

#include "core/decimal.h"

#include <array>
#include <string>
#include <vector>

namespace torva::statistics {

struct GodzinyOkresu {
    std::array<core::Decimal, 24> sprzedaz{}, klienci{};
    core::Decimal razem_sprzedaz, razem_klienci;
    int dni = 0;  // records of the period
};

// GGG's figures: the hours of GODZINY (open as "GODZINY") from `od` to `do_`.
GodzinyOkresu godziny_okresu(const std::string& od, const std::string& do_);

// The rows of the hours with sales: "HH.01 - HH+1", sales, share, customers,
// share, basket.
std::vector<std::string> wiersze_godzin_okresu(const GodzinyOkresu& g);

// STATYS_GODZINY (GGG, ZW_2): the period, then the hours of the current shop.
void STATYS_GODZINY();

}  // namespace torva::statistics
