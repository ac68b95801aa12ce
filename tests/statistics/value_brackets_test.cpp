// F5 in the register field of a day's receipt list: the day's receipts in
// value brackets per register and per hour band.
#include "tests/programs/zirezu_fixture.h"

#include "core/print_job.h"
#include "sales/receipt_lists.h"
#include "statistics/value_brackets.h"
#include "sys/clock.h"

#include <fstream>
#include <iterator>

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;
using core::Decimal;

TEST(PrzedzialyParagonow, TheBracketOfAReceiptsValue) {
    struct {
        const char* w;
        int p;
    } przypadki[] = {{"0.01", 0}, {"10.00", 0}, {"10.01", 1}, {"20.00", 1}, {"50.00", 4}, {"50.01", 5}, {"100.00", 5}, {"100.01", 6}};
    for (const auto& p : przypadki) EXPECT_EQ(przedzial_paragonu(*Decimal::parse(p.w)), p.p) << p.w;
}

// Fixture for the value-bracket view. It has one shop, a HISTORIA table created in S_1 and two
// register ports, so the view has register rows 1 and 2.
class WgKwot : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        sklepy({{1, "JEDEN", true, "", false, "", false}}, 1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}};
        std::filesystem::create_directories(dir_ / "S_1");
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "HISTORIA"), chain, {1, false, false});
        core::rs().KASA_PORT = {{"", "1", false}, {"", "2", false}};
    }
    void TearDown() override {
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }
    // Appends one receipt line to the shop's HISTORIA. Lines with the same register and receipt
    // number add up to one receipt value, and the default date is the day that gets listed.
    void linia(const char* kasa, const char* paragon, const char* godz, const char* wartosc, const char* data = "20260310") {
        dopisz("S_1/HISTORIA.DBF", {{"DATA", data}, {"KASA", kasa}, {"PARAGON", paragon}, {"GODZINA", godz}, {"WARTOSC", wartosc}});
    }
    // Opens HISTORIA in area 0 under its alias, as the receipt list expects to find it.
    void otworz() {
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.alias = "HISTORIA";
        ASSERT_TRUE(core::OTWORZ_DBF("S_1/HISTORIA", true, 5, o));
    }
    // Holds the clock on the listed day, 2026.03.10.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 18, 0, 0, 0}};
};

// 10.00 in the first bracket, 10.01 (two lines) in the second; by register
// and, with F5, by hour band.
TEST_F(WgKwot, TheDaysReceiptsByValue) {
    // Traced: register 1 has receipt 1 = 10.00 (bracket 0) and receipt 2 = 6.00 + 4.01 = 10.01
    // (bracket 1), averaging 10.01. Register 2 has 150.00 (bracket 6). The 9.99 line is dated
    // another day and drops out. That gives 3 receipts totalling 170.01, so the R-m average is
    // 56.67 and each bracket holds 33.33%.
    linia("1", "   1", "0730", "10.00");
    linia("1", "   2", "0815", "6.00");
    linia("1", "   2", "0815", "4.01");
    linia("2", "   1", "2030", "150.00");
    linia("2", "   1", "2030", "9.99", "20260309");  // another day
    otworz();
    std::vector<std::string> e;
    // The keys are queued before the list runs. The first F5 shows the table by register, the
    // second switches it to hour bands, and F10 then Esc leave the view and the list.
    klawisze().parse("{F5}").then([&] { e.push_back(ekran()); });
    klawisze().parse("{F5}").then([&] { e.push_back(ekran()); });
    klawisze().parse("{F10}{Esc}");
    sales::LISTA_PARAGONOW("20260310");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(e[0].find("Wtorek 2026.03.10 - PARAGONY WG WARTOŚCI"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find(" 1        1      1                                          2   10.01"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find(" 2                                                  1       1  150.00"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("R-m       1      1                                  1       3   56.67"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("%     33.33  33.33"), std::string::npos) << e[0];
    // The hour bands follow GODZINA: 0730 falls in "do 8", 0815 in "8-9" and 2030 in "po20".
    EXPECT_NE(e[1].find("do 8      1                                                 1   10.00"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find(" 8-9             1                                          1   10.01"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("po20                                                1       1  150.00"), std::string::npos) << e[1];
    EXPECT_TRUE(klawisze().empty());
}

// F2 ends the view and prints the table shown with the counts of all
// registers and the brackets' shares; from the hour table its hour bands.
TEST_F(WgKwot, F2PrintsTheTableShown) {
    // These are the same three receipts as above without the split line, so the shares and the
    // 56.67 average come out the same.
    linia("1", "   1", "0730", "10.00");
    linia("1", "   2", "0815", "10.01");
    linia("2", "   1", "2030", "150.00");
    otworz();
    auto& r = core::rs();
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    r.VEDUV = "JEDEN";
    struct {
        const char* klawisze;
        std::vector<std::string> wiersze;
    } przypadki[] = {
        {"{F5}{F2}{wait 1}{Esc}", {"JEDEN", "1    │     1│     1│      │", "2    │      │      │      │", "│      2│ 10.01│",
                                   "R-m        1      1", "%      33.33  33.33"}},
        {"{F5}{F5}{F2}{wait 1}{Esc}", {"do 8 │     1│      │", "8-9  │      │     1│", "po20 │      │", "R-m        1      1"}},
    };
    // Each case resets the print job and sends the printer to a fresh file, so LPT.OUT holds only
    // that case's output.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.klawisze);
        core::reset_druku();
        drukarka_w_pliku();
        klawisze().parse(p.klawisze);
        sales::LISTA_PARAGONOW("20260310");
        // An empty key queue shows that F2 ended the view and the trailing Esc was consumed.
        EXPECT_TRUE(klawisze().empty()) << ekran();
        std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
        // Code page 852 on the printer: "Ś" is 0x97.
        const std::string druk = text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
        EXPECT_NE(druk.find("Wtorek 2026.03.10 - PARAGONY WG WARTO"), std::string::npos) << druk;
        for (const auto& w : p.wiersze) EXPECT_NE(druk.find(w), std::string::npos) << w << "\n" << druk;
        EXPECT_NE(druk.find("R-m"), std::string::npos) << druk;
        EXPECT_NE(druk.find("33.33"), std::string::npos) << "the brackets' shares\n" << druk;
        // 56.67 is 170.01 spread over the 3 receipts of both registers.
        EXPECT_NE(druk.find("56.67"), std::string::npos) << "the basket of all\n" << druk;
    }
    // Resets the print state so the file printer does not carry over into later tests.
    core::reset_druku();
}

// With no HISTORIA lines for the day, F5 shows a message naming the date. The wait lets the
// message appear before the two Esc close it and the list.
TEST_F(WgKwot, ADayWithoutReceiptsSaysSo) {
    otworz();
    bool komunikat = false;
    klawisze().parse("{F5}").then([&] { komunikat = widac("Brak danych o paragonach") && widac("z dnia 2026.03.10"); });
    klawisze().parse("{wait 1}{Esc}{Esc}");
    sales::LISTA_PARAGONOW("20260310");
    EXPECT_TRUE(komunikat) << ekran();
}

}  // namespace
}  // namespace torva::statistics::testing
