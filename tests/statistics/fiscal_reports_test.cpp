// Submenu 2 item 24 (the fiscal reports of a period), service item 10 for
// one shop (the fiscal memory left) and the price labels' printer mode after
// the printer mode (settings item 2).
#include "tests/programs/zirezu_fixture.h"

#include "statistics/fiscal_reports.h"
#include "sys/clock.h"

#include <fstream>

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;
using namespace torva::text::literals;

class RaportyFiskalne : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJP");
        sklepy({{1, "JEDEN", true, "", false, "", false}});
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}};
        std::filesystem::create_directories(dir_ / "S_1");
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "RAP_FISK"), chain, {1, false, false});
    }
    void raport(const char* data, const char* kasa, const char* nr, const char* rekord, const char* gener = "2",
                const char* paragony = "50", const char* wartosc = "1234.56") {
        dopisz("S_1/RAP_FISK.DBF", {{"DATA", data}, {"KASA", kasa}, {"NR_RAP", nr}, {"REKORD", rekord}, {"GENER", gener},
                                    {"PARAGONY", paragony}, {"WARTOSC", wartosc}});
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// A second report of a register on one date: blank date, "*" and red; the
// period's ends included.
TEST_F(RaportyFiskalne, TheReportsOfAPeriod) {
    raport("20260228", " 1", "0011", "0099");
    raport("20260305", " 1", "0012", "0100");
    raport("20260305", " 1", "0013", "0101", "2", "3", "0");
    raport("20260305", " 2", "0007", "0040");
    raport("20260306", " 1", "0014", "0102");
    std::string e;
    klawisze().parse("2026030520260306").then([&] { e = ekran(); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 24);
    const std::vector<std::string> w{
        "2026.03.05│  1 │ 0012 │ 0100 │   50 │   1 234.56 ",
        "          │  1 │ 0013 │ 0101 │    3 │       0.00*",
        "          │  2 │ 0007 │ 0040 │   50 │   1 234.56 ",
        "2026.03.06│  1 │ 0014 │ 0102 │   50 │   1 234.56 ",
    };
    for (const auto& x : w) EXPECT_NE(e.find(x), std::string::npos) << x << "\n" << e;
    EXPECT_EQ(e.find("2026.02.28"), std::string::npos);
    EXPECT_NE(e.find("2026.03.05 - 2026.03.06"), std::string::npos);
    EXPECT_TRUE(klawisze().empty());
}

TEST_F(RaportyFiskalne, APeriodWithoutReportsSaysSo) {
    raport("20260305", " 1", "0012", "0100");
    bool komunikat = false;
    klawisze().parse("2026010120260102").then([&] { komunikat = widac("BRAK DANYCH Z ZADANEGO OKRESU"); });
    klawisze().parse("{Esc}");
    zirezu::wykonaj(zirezu::podmenu(2), 24);
    EXPECT_TRUE(komunikat) << ekran();
}

// The latest date's reports, per register the one with the least memory
// left: record 2000 of report 700 (generation "2") leaves 58 of 2058;
// record 2000 of report 500 is counted against the 1830 reports.
TEST_F(RaportyFiskalne, TheFiscalMemoryLeftPerRegister) {
    raport("20260301", " 1", "0100", "0150");
    raport("20260305", " 1", "0700", "2000");
    raport("20260305", " 2", "0500", "2000");
    raport("20260305", " 3", "0010", "0020", "1");
    std::string e;
    klawisze().then([&] { e = ekran(); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(18), 10);
    EXPECT_NE(e.find("  1 │        700 │       2000 │       2058 │         58 "), std::string::npos) << e;
    EXPECT_NE(e.find("  2 │        500 │       2000 │       1830 │       1330 "), std::string::npos) << e;
    EXPECT_NE(e.find("  3 │         10 │         20 │       3018 │       2998 "), std::string::npos) << e;
    EXPECT_EQ(e.find("       150 "), std::string::npos) << "an earlier date";
    EXPECT_TRUE(klawisze().empty());
    // With the fiscal-printer flag nothing is shown (nothing waits for a key).
    core::rs().D_FISKALNA = true;
    zirezu::wykonaj(zirezu::podmenu(18), 10);
    EXPECT_FALSE(widac("ZAJĘTOŚĆ PAMIĘCI"));
}

// After the printer mode, a character printer asks how labels print:
// Windows writes "TAK" into WYDR_WIN.QL (preselected next time), DOS erases it.
TEST_F(RaportyFiskalne, ThePriceLabelsPrinterMode) {
    klawisze().parse("{Down}{Enter}");
    JAK_CENOWKI();
    std::ifstream f(dir_ / "WYDR_WIN.QL");
    std::string t;
    f >> t;
    EXPECT_EQ(t, "TAK");
    std::string e;
    klawisze().then([&] { e = ekran(); }).parse("{Esc}");
    JAK_CENOWKI();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "WYDR_WIN.QL")) << "Esc changes nothing";
    klawisze().parse("{Up}{Enter}");
    JAK_CENOWKI();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "WYDR_WIN.QL"));
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
