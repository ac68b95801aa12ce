// Which cards the goods without sales and the passive goods take, against
// the cut-off of 2024-03-05.
#include "statistics/passive_goods.h"

#include <gtest/gtest.h>

namespace torva::statistics::testing {
namespace {

using core::Decimal;

// With positive stock and an empty kind, a card with no sale is listed when its last operation is
// before 2024-03-05 or absent. A card that has a sale is listed when that sale falls before the
// cut-off; a sale on the cut-off excludes it.
TEST(BezSprzedazy, WhichCardsAreListed) {
    struct {
        const char* nazwa;
        const char* stan;
        const char* rodzaj;
        const char* ost_oper;
        const char* sprzedaz;
        bool jest;
    } przypadki[] = {
        {"never sold, delivered after the cut-off", "5", "", "20240310", "", false},
        {"never sold, last operation before it", "5", "", "20240301", "", true},
        {"never sold, no operation at all", "5", "", "", "", true},
        {"last sale before the cut-off", "5", "", "20240310", "20240301", true},
        {"last sale on the cut-off", "5", "", "20240305", "20240305", false},
        {"last sale after it", "5", "", "20240310", "20240310", false},
        {"no stock", "0", "", "20240101", "20240101", false},
        {"stock below zero", "-2", "", "20240101", "", false},
        {"a goods kind set", "5", "O", "20240101", "20240101", false},
    };
    // Every stock string parses, so dereferencing the result is safe here; the cut-off is the same
    // for all cases.
    for (const auto& p : przypadki)
        EXPECT_EQ(bez_sprzedazy(*Decimal::parse(p.stan), p.rodzaj, p.ost_oper, p.sprzedaz, "20240305"), p.jest) << p.nazwa;
}

// A card with zero stock is never passive. A last operation or receipt on the cut-off still counts
// as passive, while a later one does not. A stocktaking date decides only when there is no receipt
// date.
TEST(CzyBierne, WhichCardsArePassive) {
    struct {
        const char* nazwa;
        const char* stan;
        const char* ost_oper;
        const char* przychod;
        const char* spis;
        bool bierna;
    } przypadki[] = {
        {"no stock", "0", "20240101", "20240101", "", false},
        {"operation and delivery before the cut-off", "3", "20240301", "20240301", "", true},
        {"operation on the cut-off", "3", "20240305", "20240305", "", true},
        {"a last operation after the cut-off", "3", "20240306", "20240301", "", false},
        {"a delivery after the cut-off", "3", "20240301", "20240310", "", false},
        {"no receipt: the stocktaking decides, before", "3", "20240301", "", "20240201", true},
        {"no receipt: the stocktaking decides, after", "3", "20240301", "", "20240310", false},
        {"a receipt before it outweighs a later stocktaking", "3", "20240301", "20240201", "20240310", true},
        {"no operation at all", "3", "", "", "", true},
    };
    // Each case prints its name on failure, so a failing rule can be found from the test output.
    for (const auto& p : przypadki)
        EXPECT_EQ(czy_bierne(*Decimal::parse(p.stan), p.ost_oper, p.przychod, p.spis, "20240305"), p.bierna) << p.nazwa;
}

}  // namespace
}  // namespace torva::statistics::testing
