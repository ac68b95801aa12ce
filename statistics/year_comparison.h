// The comparison of a period with the same dates a year earlier, shop by
// shop, over eight measures (item 2 of the combined sales menu).
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <array>
#include <string>
#include <vector>

namespace torva::statistics {

// One day record of a shop: sales, customers, margin (sales - purchase -
// VAT), card sales and card receipts (up to yesterday only).
struct DzienPorownania {
    std::string data;  // YYYYMMDD
    core::Decimal sprzedaz{0, 2}, klienci{0, 0}, marza{0, 2}, karty{0, 2}, ile_kart{0, 0};
};

// The sums of the day records in a range.
struct SumyOkresu {
    core::Decimal sprzedaz{0, 2}, klienci{0, 0}, marza{0, 2}, karty{0, 2}, ile_kart{0, 0};
    SumyOkresu& operator+=(const SumyOkresu& s);
};
SumyOkresu sumuj_okres(const std::vector<DzienPorownania>& dni, const std::string& od, const std::string& do_);

// Measure 1-8 of the sums: sales, customers, margin, basket, margin %, card
// sales, card receipts, card basket (ratios rounded to 2 decimals, 0 over a
// zero divisor).
core::Decimal miara(const SumyOkresu& s, int n);

// The same date a year (or `miesiecy` months) later or earlier, the day
// kept within the month.
sys::Date przesun_miesiace(const sys::Date& d, int miesiecy);

// The period as the screen titles it: "03 - 17 Marzec" within a month,
// "28 Luty  - 03 Marz." across months.
std::string opis_okresu(const sys::Date& od, const sys::Date& do_);

// The comparison screen with its default period (the first of yesterday's
// month to yesterday).
void POROWNANIE_ROK_DO_ROKU();

}  // namespace torva::statistics
