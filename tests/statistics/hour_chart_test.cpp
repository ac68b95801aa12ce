// The day details' F5: the hour chart of the shop's last days from the
// day's GODZINY record, in the chart's 18 bands; 9 days asked give 7.
#include "tests/programs/zirezu_fixture.h"

#include "sales/day_details.h"
#include "statistics/hour_chart.h"
#include "sys/clock.h"

#include <fstream>

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

// Fixture for one shop with its HISTORIA and GODZINY tables, the clock frozen at noon on 10 March
// 2026, and HISTORIA left open under its alias in work area 0.
class WykresDni : public ZirezuTest {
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
        // Days 3 to 10 of March make eight GODZINY rows. GODZINA_5 and GODZINA_23 are the same
        // every day, while GODZINA_6 is the day plus .50, so 10 March gives 10.50 and 9 March
        // gives 9.50.
        for (int d = 3; d <= 10; ++d)
            dopisz("S_1/GODZINY.DBF", {{"DATA", "202603" + std::string(d < 10 ? "0" : "") + std::to_string(d)},
                                       {"GODZINA_5", "1.00"}, {"GODZINA_6", std::to_string(d) + ".50"}, {"GODZINA_23", "2.00"}});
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
    // Reads _TEST1.GRA line by line and strips a trailing CR so that CRLF lines compare as plain
    // text; a missing file yields an empty vector.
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
    // The frozen date matches the day passed to DZIENNE_ZESTAWIENIE, and it heads the first series
    // as 2026.03.10 Wtorek.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

TEST_F(WykresDni, TheDayDetailsChartTheLastDaysByBands) {
    struct {
        const char* dni;
        std::size_t serie;
    } przypadki[] = {{"2", 2}, {"9", 7}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.dni);
        // The old file is removed so each case reads only the chart written in that run.
        std::filesystem::remove(dir_ / "_TEST1.GRA");
        klawisze() = console::KeyScript{};
        // The chart program is absent, so the message about it is expected on screen; Esc then F10
        // leave the message and the day details.
        klawisze().parse(std::string("{F5}{wait 1}") + p.dni).then([&] { EXPECT_TRUE(widac("Brak pliku WYKRESY.EXE")) << ekran(); });
        klawisze().parse("{wait 1}{Esc}{F10}");
        sales::DZIENNE_ZESTAWIENIE("20260310");
        // An empty key script shows the dialog consumed every scripted key.
        EXPECT_TRUE(klawisze().empty());
        const auto l = plik_wykresu();
        ASSERT_EQ(l.size(), 24u);
        EXPECT_EQ(l[0], "TORVA");
        EXPECT_EQ(l[1], "SPRZEDA\xBD W GODZINACH");
        EXPECT_EQ(l[2], "18");
        EXPECT_EQ(std::count(l[4].begin(), l[4].end(), ':'), static_cast<long>(p.serie)) << l[4];
        EXPECT_EQ(l[4].substr(0, 18), "2026.03.10 Wtorek:");
        // Hours 0-5, then 6-7 of the newest day first, then after 22.
        EXPECT_EQ(l[6].substr(0, 38), "   do 6  \xB3        1.00:        1.00:1:");
        // 10.50 is 10 March's GODZINA_6, and the band's number 2 follows the amounts.
        EXPECT_EQ(l[7].substr(0, 38), "  6 - 7  \xB3       10.50:       10.50:2:");
        if (p.serie == 2) {
            // In the two-day case the second series starts at column 38: 9 March's 9.50, with its
            // band number left empty.
            EXPECT_EQ(l[7].substr(38), "  6 - 7  \xB3        9.50:        9.50::");
        }
        // The last band, number 18, carries the constant GODZINA_23 value of 2.00.
        EXPECT_EQ(l[23].substr(0, 39), "   po 22 \xB3        2.00:        2.00:18:");
    }
}

}  // namespace
}  // namespace torva::statistics::testing
