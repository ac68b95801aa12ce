// The rotation's days of the first month run from the first document's day
// to the month's end, or to today (2024-03-15) in the current month.
#include "statistics/stock_value.h"

#include "tests/stock/shop_fixture.h"

namespace torva::statistics::testing {
namespace {

class Zapasy : public stock::testing::ShopTest {};

// A receipt of 100.00 and a sale of 10.00 on the first document's day: a
// mean of 90.00, so the rotation is 90.00 x days / 10.00.
TEST_F(Zapasy, DaysOfTheFirstMonth) {
    struct {
        const char* data;
        int dni;
        const char* rotacja;
    } przypadki[] = {
        {"20240131", 1, "9.00"},    // the last day of a 31-day month
        {"20240130", 2, "18.00"},   // the day before
        {"20240101", 31, "279.00"}, // the first day
        {"20240310", 6, "54.00"},   // the current month, to today
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.data);
        core::nowe_obszary();
        std::filesystem::remove_all(dir_ / "S_1");
        otworz(store::Home::Shop, "XX{n}");
        auto& d = otworz(store::Home::Shop, "DOWODY");
        dopisz(d, {{"DATA", p.data}, {"RO", "p"}, {"KONTRAHENT", "HURT "}, {"TOWARY_D", "100.00"}});
        dopisz(d, {{"DATA", p.data}, {"RO", "r"}, {"KONTRAHENT", "VEDUV"}, {"TOWARY_D", "10.00"}});
        core::nowe_obszary();
        auto z = zmiany_zapasow();
        ASSERT_TRUE(z);
        ASSERT_EQ(z->miesiace.size(), 1u);
        EXPECT_EQ(z->miesiace[0].dni, p.dni);
        EXPECT_EQ(z->miesiace[0].przecietnie.text(), "90.00");
        EXPECT_EQ(z->miesiace[0].rotacja.text(), p.rotacja);
    }
}

}  // namespace
}  // namespace torva::statistics::testing
