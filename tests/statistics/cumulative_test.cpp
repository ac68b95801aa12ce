// The day details' F9: the shop's months up to the day's day of month and
// whole, with the day's figures added only when GODZINY has no record of it.
#include "tests/programs/zirezu_fixture.h"

#include "sales/day_details.h"
#include "statistics/cumulative.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class Narastajaco : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        sklepy({{1, "JEDEN", true, "", false, "", false}}, 1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}};
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"HISTORIA", "GODZINY"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        auto dzien = [&](const std::string& data, const char* s) {
            dopisz("S_1/GODZINY.DBF", {{"DATA", data}, {"GODZINA_24", s}, {"KLIENCI_24", "1"}});
        };
        for (int d = 1; d <= 28; ++d) dzien("202602" + std::string(d < 10 ? "0" : "") + std::to_string(d), "10.00");
        for (int d = 1; d <= 30; ++d) dzien("202603" + std::string(d < 10 ? "0" : "") + std::to_string(d), "20.00");
        dopisz("S_1/GODZINY.DBF", {{"DATA", "        "}, {"GODZINA_24", "999.00"}});  // no date: left out
        dopisz("S_1/HISTORIA.DBF", {{"DATA", "20260331"}, {"KASA", "1"}, {"PARAGON", "   1"}, {"GODZINA", "1000"}, {"WARTOSC", "50.00"}});
        dopisz("S_1/HISTORIA.DBF", {{"DATA", "20260330"}, {"KASA", "1"}, {"PARAGON", "   1"}, {"GODZINA", "1000"}, {"WARTOSC", "7.00"}});
        core::rs().KASA_PLIKI = {{"", "1", false}};
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.alias = "HISTORIA";
        EXPECT_TRUE(core::OTWORZ_DBF("S_1/HISTORIA", true, 5, o));
    }
    void TearDown() override {
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }
    std::string z_f9(const std::string& data) {
        std::string e;
        klawisze() = console::KeyScript{};
        klawisze().parse("{F9}").then([&] { e = ekran(); });
        klawisze().parse("{F10}{F10}");
        sales::DZIENNE_ZESTAWIENIE(data);
        EXPECT_TRUE(klawisze().empty());
        return e;
    }
    sys::FrozenClock zegar_{{{2026, 3, 31}, 18, 0, 0, 0}};
};

// On the 31st every day of February counts in both pairs; March gains the
// day's 50.00 of one customer, since the 31st has no record.
TEST_F(Narastajaco, OnThe31stShorterMonthsCountWholeAndTheDaysFiguresAreAdded) {
    const std::string e = z_f9("20260331");
    EXPECT_NE(e.find("Sprzedaż do 31 każdego m-ca"), std::string::npos) << e;
    EXPECT_NE(e.find("2026│      280.00│     28"), std::string::npos) << e;
    EXPECT_NE(e.find("2026│      650.00│     31"), std::string::npos) << e;
    EXPECT_NE(e.find("      650.00│    31│  20.97"), std::string::npos) << e;
    // March against February: 650 / 280, 31 / 28, 650 / 280, 20.97 / 10.00.
    EXPECT_NE(e.find("% poprzedniego m-ca   232.14  110.71  232.14  209.70"), std::string::npos) << e;
    EXPECT_EQ(e.find("999.00"), std::string::npos);
}

// On the 30th, which has its record, nothing is added.
TEST_F(Narastajaco, ADayWithItsRecordAddsNothing) {
    const std::string e = z_f9("20260330");
    EXPECT_NE(e.find("2026│      600.00│     30"), std::string::npos) << e;
    EXPECT_NE(e.find("2026│      280.00│     28"), std::string::npos) << e;
}

}  // namespace
}  // namespace torva::statistics::testing
