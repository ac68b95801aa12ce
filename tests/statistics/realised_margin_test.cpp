// The realised margin of a shop's register sales: a removed card whose code
// stands on a new card, before the cards are packed.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "statistics/realised_margin.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;
using core::Decimal;

class Marza : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJ");
        sklepy({{1, "JEDEN", true, "", false, "", false}});
        store::Chain chain;
        chain.shops = {{1}};
        tabele_sklepu(chain, {1, false, false}, {"MA{n}", "OB{n}"});
        ASSERT_TRUE(core::ZMIENNE(1));
    }
    void karta(const char* nazwa) {
        dopisz("S_1/MA1.DBF", {{"KOD", "    7"}, {"NAZWA", nazwa}, {"NUMER", "  1"}, {"DOSTAWCA", "HURT "}});
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Code 7 was removed and given to a new card; the turnover's one sale of
// code 7 (2 x 10.00, cost 6.00, VAT 23) counts once. By hand: sales 20.00,
// cost 12.00, VAT ROUND(20.00 x 23 / 123, 2) = 3.74, margin 4.26.
TEST_F(Marza, ARemovedCardsFreedCodeCountsOnce) {
    karta("STARY TOWAR");
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {.shared = false}).table;
        t->go(1);
        t->delete_record();
        t->close();
    }
    karta("NOWY TOWAR");
    dopisz("S_1/OB1.DBF", {{"KOD", "    7"}, {"DATA", "20260305"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "2"},
                           {"CENA_D", "10.00"}, {"CENA_Z", "6.00"}, {"VAT", "23"}});
    catalogue::ZakresDanych z;
    z.uklad = 1;
    z.pozycje = {{"  1", "GRUPA"}};
    const auto m = policz_marze(sys::Date{2026, 3, 1}, sys::Date{2026, 3, 10}, z);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->linie.size(), 1u);
    ASSERT_EQ(m->linie[0].pozycje.size(), 1u);
    EXPECT_EQ(core::ALLTRIM(m->linie[0].pozycje[0].nazwa), "NOWY TOWAR");
    EXPECT_EQ(m->sprzedaz, *Decimal::parse("20.00"));
    EXPECT_EQ(m->marza, *Decimal::parse("4.26"));
}

}  // namespace
}  // namespace torva::statistics::testing
