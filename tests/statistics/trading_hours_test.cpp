// The days against the hours of trading: submenu 6 item 3 (every day up to
// today) and the day details' F8 (the date's weekday only).
#include "tests/programs/zirezu_fixture.h"

#include "sales/day_details.h"
#include "statistics/trading_hours.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class DniHandlu : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("FG");
        sklepy({{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}}, 1);
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}, {2}};
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"HISTORIA", "GODZINY", "DOBY"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        for (const char* d : {"20260227", "20260302", "20260306", "20260310", "20260313"})
            dopisz("S_1/DOBY.DBF", {{"DATA", d}, {"TOWARY", "100.00"}, {"USLUGI", "1.00"}});
        dopisz("S_1/DOBY.DBF", {{"DATA", "20260303"}});  // no sales: no row
        dopisz("S_1/GODZINY.DBF", {{"DATA", "20260313"}, {"GODZINA_8", "10.00"}, {"KLIENCI_8", "2"}, {"GODZINA_9", "5.00"},
                                   {"GODZINA_10", "1.00"}, {"KLIENCI_10", "1"}, {"GODZINA_24", "16.00"}, {"KLIENCI_24", "3"}});
    }
    sys::FrozenClock zegar_{{{2026, 3, 13}, 18, 0, 0, 0}};  // a Friday
};

// Every day with sales, the list on its last day; the running totals only in
// hours with customers; a day without its GODZINY record has empty hours.
TEST_F(DniHandlu, EveryDayAgainstItsHours) {
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().parse("{Enter}").then(z);
    klawisze().parse("{Up}{Up}").then(z);
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 3);
    ASSERT_EQ(e.size(), 2u);
    for (const char* d : {"2026.02.27│Pią│      101.00", "2026.03.02│Pon│      101.00", "2026.03.13│Pią│      101.00"})
        EXPECT_NE(e[0].find(d), std::string::npos) << d << "\n" << e[0];
    EXPECT_EQ(e[0].find("2026.03.03"), std::string::npos);
    EXPECT_NE(e[0].find("08-09│     10.00│     2│     10.00│    2"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("09-10│      5.00│      │          │     "), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("10-11│      1.00│     1│     16.00│    3"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("RAZEM│     16.00│     3"), std::string::npos) << e[0];
    // 2026.03.06 has no hours.
    EXPECT_NE(e[1].find("08-09│          │      │          │     "), std::string::npos) << e[1];
    EXPECT_TRUE(klawisze().empty());
}

// Sales by hour (submenu 6 item 2) of a day with 14 trading hours: every
// hour shows between the head and the totals without scrolling.
TEST_F(DniHandlu, SalesByHourShowFourteenHoursWhole) {
    {
        // The day's record gets the hours 11 to 21 beside its 8 to 10.
        auto t = xbase::Table::open(dir_ / "S_1/GODZINY.DBF", {.shared = false}).table;
        ASSERT_TRUE(t);
        t->go(1);
        for (int h = 11; h <= 21; ++h) {
            core::Decimal::parse("2.00")->to_field(*t, t->field_or_throw("GODZINA_" + std::to_string(h)));
            core::Decimal::whole(1).to_field(*t, t->field_or_throw("KLIENCI_" + std::to_string(h)));
        }
        t->close();
    }
    std::string e;
    klawisze().parse("{Enter}{wait 1}20260313{Enter}20260313{Enter}{wait 1}").then([&] { e = ekran(); }).parse("{F10}{F10}{Esc}");
    try {
        zirezu::wykonaj(zirezu::podmenu(6), 2);
    } catch (const console::ScriptEnded&) {
    }
    for (const char* h : {"08.01 - 09", "09.01 - 10", "20.01 - 21", "21.01 - 22"})
        EXPECT_NE(e.find(h), std::string::npos) << h << "\n" << e;
}

// F8 of the day details on a Friday: Fridays only.
TEST_F(DniHandlu, StepSevenFromAFridayListsFridaysOnly) {
    core::rs().KASA_PLIKI = {{"", "1", false}};
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "HISTORIA";
    ASSERT_TRUE(core::OTWORZ_DBF("S_1/HISTORIA", true, 5, o));
    std::string e;
    klawisze().parse("{F8}").then([&] { e = ekran(); });
    klawisze().parse("{F10}{F10}");
    sales::DZIENNE_ZESTAWIENIE("20260313");
    core::obszary().close_all();
    for (const char* d : {"2026.02.27", "2026.03.06", "2026.03.13"}) EXPECT_NE(e.find(d), std::string::npos) << d << "\n" << e;
    for (const char* d : {"2026.03.02", "2026.03.10"}) EXPECT_EQ(e.find(d), std::string::npos) << d;
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
