// The day details' F9: the shop's months up to the day's day of month and
// whole, with the day's figures added only when GODZINY has no record of it.
#include "tests/programs/zirezu_fixture.h"

#include "sales/day_details.h"
#include "sales/day_end_posting.h"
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
            dopisz("S_1/GODZINY.DBF", {{"DATA", data}, {"GODZINA_10", s}, {"KLIENCI_10", "1"}, {"GODZINA_24", s}, {"KLIENCI_24", "1"}});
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

// Enter on a month lists its days; Enter (or F5) on a day shows it by hour
// against the day before: 1 March's 20.00 against 28 February's 10.00.
TEST_F(Narastajaco, ADayOfAMonthByHourAgainstTheDayBefore) {
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().parse("{F9}{Enter}").then(z);
    klawisze().parse("{Enter}").then(z);
    klawisze().parse("{F10}{Down}{F5}").then(z);
    klawisze().parse("{F10}{F10}{F10}{F10}");
    sales::DZIENNE_ZESTAWIENIE("20260331");
    EXPECT_TRUE(klawisze().empty());
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find("  1  "), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Sprzedaż w godzinach"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("Godz.  Sprzedaż   Klienci Koszyk"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("10-11 │     20.00│     1│  20.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("Razem │     20.00│     1│  20.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("Dzień poprzedni 2026.02.28"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("      │     10.00│     1│  10.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("%     │    200.00│100.00│ 200.00"), std::string::npos) << e[1];
    // 2 March against 1 March: the same figures.
    EXPECT_NE(e[2].find("Dzień poprzedni 2026.03.01"), std::string::npos) << e[2];
    EXPECT_NE(e[2].find("%     │    100.00│100.00│ 100.00"), std::string::npos) << e[2];
}

// The day comparison (no day's figures given) from GRAFIKA\GR_DNI, whose
// records stand in no date order: the months up to the highlighted day
// (today's, the 31st, first), then up to the 19th and 20th; a month's days
// with the running total from the second day on. The temporary order goes.
TEST_F(Narastajaco, TheDayComparisonFromTheChartData) {
    std::filesystem::create_directories(dir_ / "S_1" / "GRAFIKA");
    xbase::Table::create(dir_ / "S_1" / "GRAFIKA" / "GR_DNI.DBF", sales::struktura_wykresu()).table->close();
    for (auto [d, r] : {std::pair{"20260331", "60.00"}, {"20260120", "50.00"}, {"20260105", "100.00"}, {"20260228", "40.00"},
                        {"20260203", "30.00"}, {"2026XX01", "999.00"}})
        dopisz("S_1/GRAFIKA/GR_DNI.DBF", {{"DATA", d}, {"RAZEM", r}, {"POLE", ":[001]" + std::string(r) + ":"}});
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().then(z);
    klawisze().parse("{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}").then(z);
    klawisze().parse("{Up}").then(z);
    klawisze().parse("{Enter}").then(z);
    klawisze().parse("{Up}{Up}{Enter}").then(z);
    klawisze().parse("{F10}{F10}{F10}");
    POROWNAJ_NARASTAJACO("20260331");
    EXPECT_TRUE(klawisze().empty());
    ASSERT_EQ(e.size(), 5u);
    EXPECT_NE(e[0].find("PORÓWNANIE SPRZEDAŻY W DNIACH  ( NARASTAJĄCO )"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Narastająco do 31"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Styczeń      2026│      150.00"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Luty         2026│       70.00"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Marzec       2026│       60.00"), std::string::npos) << e[0];
    EXPECT_EQ(e[0].find("999.00"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("ENTER - Tabela z prawej, F10 - Rezygnacja"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("Narastająco do 20"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("Styczeń      2026│      150.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("Luty         2026│       30.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("Marzec       2026│            "), std::string::npos) << e[1];
    EXPECT_NE(e[2].find("Styczeń      2026│      100.00"), std::string::npos) << e[2];
    EXPECT_NE(e[3].find("ENTER - Dni tego miesiąca, F10 - Powrót do lewej tabeli"), std::string::npos) << e[3];
    EXPECT_NE(e[4].find(" Dzień   Sprzedaż    Narastająco"), std::string::npos) << e[4];
    EXPECT_NE(e[4].find("  5  Pon│      100.00│             "), std::string::npos) << e[4];
    EXPECT_NE(e[4].find(" 20  Wto│       50.00│       150.00"), std::string::npos) << e[4];
    std::vector<std::string> pliki;
    for (const auto& p : std::filesystem::directory_iterator(dir_ / "S_1" / "GRAFIKA")) pliki.push_back(p.path().filename().string());
    EXPECT_EQ(pliki, std::vector<std::string>{"GR_DNI.DBF"});
}

TEST_F(Narastajaco, TheDayComparisonWithoutChartData) {
    bool komunikat = false;
    klawisze().parse("{wait 1}").then([&] { komunikat = widac("Brak danych"); });
    klawisze().parse("{Esc}");
    POROWNAJ_NARASTAJACO("20260331");
    EXPECT_TRUE(komunikat) << ekran();
}

}  // namespace
}  // namespace torva::statistics::testing
