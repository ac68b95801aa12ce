// Submenu 6 item 2 for all shops: the chain's sales in hour bands, their
// totals, the sorting, one shop's day and the chart files.
#include "tests/programs/zirezu_fixture.h"

#include "core/close_data.h"
#include "core/print_job.h"
#include "statistics/hour_bands.h"
#include "sys/clock.h"

#include <fstream>

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;
using namespace torva::text::literals;

TEST(PasmaHandlu, TheBandOfEachHourField) {
    struct {
        int h;
        const char* pasmo;
    } przypadki[] = {{0, "do 06"}, {5, "do 06"}, {6, "06-07"}, {10, "10-11"}, {21, "21-22"}, {22, "po 22"}, {23, "po 22"}};
    for (const auto& p : przypadki) EXPECT_STREQ(XGODZINY[static_cast<std::size_t>(pasmo_godziny(p.h) - 1)], p.pasmo) << p.h;
}

class Pasma : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("F");
        sklepy({{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}});
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        core::rs().CZYNNE_ZIREZU = core::rs().TAB_S;
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}, {2}};
        for (int n : {1, 2}) {
            const auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            store::create_table(home, *store::find_table(store::Home::Shop, "GODZINY"), chain, {n, false, false});
        }
        // Tuesday and Wednesday of shop 1; shop 2 on Tuesday.
        dzien(1, "20260310", {{5, "10.40"}, {6, "20.00"}, {22, "1.30"}, {23, "2.30"}});
        dzien(1, "20260311", {{6, "5.00"}});
        dzien(2, "20260310", {{6, "0.40"}, {10, "100.00"}});
        dzien(2, "20260301", {{10, "999.00"}});  // outside the period
    }
    void dzien(int sklep, const char* data, const std::map<int, const char*>& godziny) {
        std::map<std::string, std::string> p{{"DATA", data}};
        for (const auto& [h, v] : godziny) p["GODZINA_" + std::to_string(h)] = v;
        p["KLIENCI_6"] = "2";
        dopisz("S_" + std::to_string(sklep) + "/GODZINY.DBF", p);
    }
    std::vector<std::string> plik_wykresu() {
        std::ifstream f(dir_ / "_TEST1.GRA", std::ios::binary);
        std::vector<std::string> l;
        std::string s;
        while (std::getline(f, s)) {
            if (!s.empty() && s.back() == '\r') s.pop_back();
            l.push_back(s);
        }
        return l;
    }
    int wiersz(std::string_view t) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(t) != std::string::npos) return r;
        return -1;
    }
    sys::FrozenClock zegar_{{{2026, 3, 12}, 12, 0, 0, 0}};
};

// One day: the title, each shop's bands rounded per shop and the totals
// their sum; a band column sorts largest first; Enter shows the shop's day.
TEST_F(Pasma, OneDayByBands) {
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().parse("{Ctrl+F2}{wait 1}20260310{Enter}").then(z);
    klawisze().parse("{Right}{Right}").then(z);
    klawisze().parse("{Enter}").then(z);
    klawisze().parse("{F10}{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find(" 2026.03.10 - SPRZEDAŻ W GODZINACH "), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("JEDEN             │       10│       20│         │         │         "), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("DWA               │         │         │         │         │         "), std::string::npos) << e[0];
    // 0.40 rounds to nothing in shop 2: the total of 06-07 is the shown 20.
    EXPECT_NE(e[0].find("                  │       10│       20│         │         │         "), std::string::npos) << e[0];
    // Sorted by 06-07: JEDEN first; the cursor on it.
    EXPECT_LT(e[1].find("JEDEN  "), e[1].find("DWA  "));
    EXPECT_NE(e[2].find(" 6- 7 │     20.00│     2│  10.00"), std::string::npos) << e[2];
    EXPECT_NE(e[2].find("22-23 │      1.30│"), std::string::npos) << e[2];
    EXPECT_TRUE(klawisze().empty());
}

// With no shop of the list read, the keys about the shop under the cursor
// do nothing (they read past the list's end before) and F10 leaves.
TEST_F(Pasma, AnEmptyListTakesNoShopKey) {
    core::rs().CZYNNE_ZIREZU.clear();
    std::string e;
    klawisze().parse("{Ctrl+F2}{wait 1}20260310{Enter}{Enter}{F5}{Right}{F7}{F10}").then([&] { e = ekran(); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(e.find("SPRZEDAŻ W GODZINACH"), std::string::npos) << e;
}

TEST_F(Pasma, EnterOnAPeriodSaysItIsForOneDayOnly) {
    bool komunikat = false;
    klawisze().parse("{Ctrl+F2}{wait 1}2026031020260311");
    klawisze().parse("{Enter}").then([&] { komunikat = widac("Możliwe dla zestawień") && widac("jednodniowych"); });
    klawisze().parse("{wait 1}{Esc}{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_TRUE(komunikat) << ekran();
    EXPECT_TRUE(klawisze().empty());
}

// The chart files of shop 1 over Tuesday and Wednesday: the period's
// rounded bands, and the seven weekdays (Monday, without a day here, at 0).
TEST_F(Pasma, TheChartFilesOfAShop) {
    klawisze().parse("{Ctrl+F2}{wait 1}2026031020260311");
    klawisze().parse("{F5}{Enter}{wait 1}{Esc}");
    klawisze().then([&] {
        const auto l = plik_wykresu();
        ASSERT_EQ(l.size(), 24u);
        EXPECT_EQ(l[0], "TORVA");
        EXPECT_EQ(l[1], "JEDEN - SPRZEDA\xBD W GODZINACH");  // code page 852
        EXPECT_EQ(l[2], "18");
        EXPECT_EQ(l[3], "18");
        EXPECT_EQ(l[4], "JEDEN:");
        EXPECT_EQ(l[5], "GODZ   SPRZEDA\xBD   %DNIA");
        // 10 + 25 + 4 = 39.
        EXPECT_EQ(l[6], "do 06\xB3        10\xB3 25.64:       10.00:6:");
        EXPECT_EQ(l[7], "06-07\xB3        25\xB3 64.10:       25.00:7:");
        EXPECT_EQ(l[8], "07-08\xB3          \xB3      :        0.00:8:");
        EXPECT_EQ(l[23], "po 22\xB3         4\xB3 10.26:        4.00:po 22:");
    });
    klawisze().parse("{F5}{Down}{Enter}{wait 1}{Esc}");
    klawisze().then([&] {
        const auto l = plik_wykresu();
        ASSERT_EQ(l.size(), 24u);
        EXPECT_EQ(l[4], "NIEDZIELA:PONIEDZIA\x9D" "EK:WTOREK:\x97RODA:CZWARTEK:PI\xA4TEK:SOBOTA:");
        const std::string zero6 = "do 06\xB3          \xB3      :        0.00:";
        // Tuesday: 10.40 of 34.00; Wednesday nothing before 6.
        EXPECT_EQ(l[6], zero6 + "6:" + zero6 + ":" + "do 06\xB3        10\xB3 30.59:       10.40::" + zero6 + ":" + zero6 + ":" + zero6 +
                            ":" + zero6 + ":");
        // 06-07: Tuesday 20.00 of 34.00, Wednesday 5.00 of 5.00.
        EXPECT_NE(l[7].find("06-07\xB3        20\xB3 58.82:       20.00::06-07\xB3         5\xB3" "100.00:        5.00::"),
                  std::string::npos)
            << l[7];
    });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_TRUE(klawisze().empty());
}


// Sixty shops: each one's hourly table stays open for the whole view, and
// the view's end closes them all.
TEST_F(Pasma, SixtyShopsKeepTheirTablesOpen) {
    std::vector<core::SklepListy> lista;
    store::Chain chain;
    for (int n = 1; n <= 60; ++n) {
        lista.push_back({n, "SKLEP " + std::to_string(n), true, "", false, "", false});
        chain.shops.push_back({n});
    }
    sklepy(lista);
    for (int n = 3; n <= 60; ++n) {
        const auto home = dir_ / ("S_" + std::to_string(n));
        std::filesystem::create_directories(home);
        store::create_table(home, *store::find_table(store::Home::Shop, "GODZINY"), chain, {n, false, false});
    }
    core::rs().CZYNNE_ZIREZU = core::rs().TAB_S;
    const auto w = sprzedaz_w_godzinach("20260310", "20260310");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->sklepy.size(), 60u);
    for (int i = 1; i <= 60; ++i) EXPECT_NE(core::obszary().table("G_" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(w->razem[1], core::Decimal::whole(20));
    core::CLOSE_DATA();
    for (int i = 1; i <= 60; ++i) EXPECT_EQ(core::obszary().table("G_" + std::to_string(i)), nullptr) << i;
}

// Item 2 for one shop: its hours over the period with their shares, the
// days of an hour (Enter), and for one day "+" to the next day of the table.
TEST_F(Pasma, OneShopsHoursOverAPeriod) {
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().parse("{Enter}{wait 1}2026031020260311").then(z);
    klawisze().parse("{Enter}").then(z);
    klawisze().parse("{F10}{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(e[0].find("Sprzedaż 2026.03.10 - 2026.03.11"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("05.01 - 06│       10.40│ 26.67│      │      │       "), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("06.01 - 07│       25.00│ 64.10│     4│100.00│   6.25"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("23.01 - 24│        2.30│  5.90│"), std::string::npos) << e[0];
    EXPECT_EQ(e[0].find("07.01 - 08"), std::string::npos) << "an hour without sales";
    EXPECT_NE(e[0].find("  RAZEM   │       39.00│100.00│     4│100.00│   9.75"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("2026.03.10│     10.40│"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("2026.03.11│          │"), std::string::npos) << e[1];
    EXPECT_TRUE(klawisze().empty());

    e.clear();
    klawisze().parse("{Enter}{wait 1}20260310{Enter}").then(z);
    klawisze().parse("+").then(z);
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(e[0].find("Sprzedaż - 2026.03.10"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Wtorek"), std::string::npos);
    EXPECT_NE(e[1].find("Sprzedaż - 2026.03.11"), std::string::npos) << e[1];
    EXPECT_NE(e[1].find("06.01 - 07│        5.00│100.00│     2│100.00│   2.50"), std::string::npos) << e[1];
    EXPECT_TRUE(klawisze().empty());
}

// F2 prints the shop's name, the period and the rows in the order shown
// (here by sales) with the totals.
TEST_F(Pasma, OneShopsHoursPrintedInTheOrderShown) {
    core::reset_druku();
    auto& r = core::rs();
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    drukarka_w_pliku();
    klawisze().parse("{Enter}{wait 1}2026031020260311{Right}{F2}{wait 1}{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
    const std::string druk = text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
    core::reset_druku();
    EXPECT_NE(druk.find("JEDEN"), std::string::npos) << druk;
    EXPECT_NE(druk.find(" WG GODZIN (2026.03.10 - 2026.03.11)"), std::string::npos) << druk;
    const auto a = druk.find("06.01 - 07"), b = druk.find("05.01 - 06"), c = druk.find("23.01 - 24"), d = druk.find("22.01 - 23");
    ASSERT_NE(d, std::string::npos) << druk;
    EXPECT_TRUE(a < b && b < c && c < d) << druk;
    EXPECT_NE(druk.find("25.00"), std::string::npos) << druk;
    EXPECT_NE(druk.find("RAZEM"), std::string::npos) << druk;
    EXPECT_NE(druk.find("39.00"), std::string::npos) << druk;
}

// F5 of one shop's hours: the chart file headed "VEDUV", the 24 hours of
// the sales column (code page 852 in the file).
TEST_F(Pasma, OneShopsHoursChartFile) {
    std::vector<std::string> l;
    klawisze().parse("{Enter}{wait 1}2026031020260311{F5}{wait 1}{Esc}").then([&] { l = plik_wykresu(); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    ASSERT_EQ(l.size(), 30u);
    EXPECT_EQ(l[0], "VEDUV");
    EXPECT_EQ(l[1], "SPRZEDA\xBD W GODZINACH");
    EXPECT_EQ(l[2], "24");
    EXPECT_EQ(l[3], "24");
    EXPECT_EQ(l[4], "Sprzeda\xBE:");
    EXPECT_EQ(l[6], "00-01\xB3            :        0.00:1:");
    EXPECT_EQ(l[11], "05-06\xB3       10.40:       10.40:6:");
    EXPECT_EQ(l[12], "06-07\xB3       25.00:       25.00:7:");
    EXPECT_EQ(l[29], "23-24\xB3        2.30:        2.30:24:");
}

// A deleted record of GODZINY counts in no view: shop 1's 10 March and 11
// March less the deleted 500.00 of 10 March. By hand, the shop view's total
// is 10.40 + 20.00 + 1.30 + 2.30 + 5.00 = 39.00; the chain view's bands of
// shop 1, each rounded, are 10 (10.40), 25 (20.00 + 5.00), 4 (3.60) and 0
// for 10-11: also 39.
TEST_F(Pasma, ADeletedDayCountsInNoViewAndTheViewsAgree) {
    dzien(1, "20260310", {{10, "500.00"}});
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "GODZINY.DBF", {.shared = false}).table;
        t->go(t->record_count());
        t->delete_record();
        t->close();
    }
    const auto w = sprzedaz_w_godzinach("20260310", "20260311");
    core::CLOSE_DATA();
    ASSERT_TRUE(w);
    const auto& jeden = w->sklepy.at(0);
    core::Decimal pasma;
    for (const auto& b : jeden.pasma) pasma += b;
    EXPECT_EQ(pasma, core::Decimal::whole(39));
    EXPECT_EQ(jeden.pasma[static_cast<std::size_t>(pasmo_godziny(10) - 1)], core::Decimal::whole(0));

    std::string e;
    klawisze().parse("{Enter}{wait 1}2026031020260311").then([&] { e = ekran(); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(6), 2);
    EXPECT_NE(e.find("  RAZEM   │       39.00│100.00│"), std::string::npos) << e;
    EXPECT_EQ(e.find("10.01 - 11"), std::string::npos) << e;
}

// A shop whose GODZINY.CDX is missing: each view says so and ends; the
// program goes on to its menu.
TEST_F(Pasma, AMissingIndexEndsTheScreenNotTheProgram) {
    std::filesystem::remove(dir_ / "S_2" / "GODZINY.CDX");
    std::filesystem::remove(dir_ / "S_1" / "GODZINY.CDX");
    std::vector<std::string> e;
    for (const char* wybor : {"{Ctrl+F2}", "{Enter}"}) {
        klawisze() = console::KeyScript{};
        klawisze().parse(std::string(wybor) + "{wait 1}2026031020260311").then([&] { e.push_back(ekran()); });
        klawisze().parse("{Esc}{wait 1}{Esc}{wait 1}{F10}");
        EXPECT_NO_THROW(zirezu::wykonaj(zirezu::podmenu(6), 2)) << wybor;
    }
    ASSERT_EQ(e.size(), 2u);
    for (const auto& x : e) EXPECT_NE(x.find("Brak pliku"), std::string::npos) << x;
    for (const auto& x : e) EXPECT_NE(x.find("GODZINY.CDX"), std::string::npos) << x;
}

}  // namespace
}  // namespace torva::statistics::testing
