// The classification of a stock operation into receipts, sales, returns
// and issues, in its order.
#include "statistics/goods_deliveries.h"

#include <gtest/gtest.h>

namespace torva::statistics::testing {
namespace {

TEST(RodzajOperacji, ClassifiedInItsOrder) {
    using R = RodzajOperacji;
    struct {
        const char* ro;
        const char* tresc;
        R rodzaj;
    } przypadki[] = {
        {"p", "HURT ", R::Przychod}, {"P", "HURT ", R::Przychod}, {"p", "VEDUV", R::Przychod},
        {"r", "VEDUV", R::Sprzedaz}, {"s", "VEDUV", R::Sprzedaz}, {"r", "ZWROT", R::Zwrot},
        {"R", "ZWROT", R::Zwrot},    {"r", "HURT ", R::Rozchod},  {"R", "KOSZT", R::Rozchod},
        {"s", "REMAN", R::Zadna},    {"c", "PRZEC", R::Zadna},    {"", "", R::Zadna},
    };
    for (const auto& p : przypadki) EXPECT_EQ(rodzaj_operacji(p.ro, p.tresc), p.rodzaj) << p.ro << "/" << p.tresc;
}

}  // namespace
}  // namespace torva::statistics::testing
