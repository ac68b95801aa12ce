// The chain comparisons of the combined sales menu (statistics item 1):
// the holiday weeks, the names of the ranking's days, the working and free
// days and the net sales, through the menu as the program reaches them.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/chain_rankings.h"
#include "statistics/holiday_weeks.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using namespace text::literals;
using zirezu::testing::ZirezuTest;

sys::Date D(const char* t) { return *sys::Date::parse(t); }

// The weeks worked out from the Easter tables: Easter 2024 on 31 March,
// 2025 on 20 April, 2033 on 17 April; Corpus Christi 60 days after.
TEST(WielkiTydzien, TheWeeksOfAnyYear) {
    struct {
        int rok;
        char rodzaj;
        const char* od;
        const char* do_;
    } przypadki[] = {
        {2024, 'W', "20240324", "20240330"}, {2024, 'B', "20240527", "20240602"},
        {2025, 'W', "20250413", "20250419"}, {2025, 'B', "20250616", "20250622"},
        {2033, 'W', "20330410", "20330416"}, {2033, 'B', "20330613", "20330619"},
        {2022, 'W', "20220410", "20220416"}, {2023, 'W', "20230402", "20230408"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.rok) + p.rodzaj);
        const auto w = W_TYDZIEN(p.rok, p.rodzaj);
        ASSERT_EQ(w.size(), 7u);
        EXPECT_EQ(w.front().text(), p.od);
        EXPECT_EQ(w.back().text(), p.do_);
        for (std::size_t i = 1; i < w.size(); ++i) EXPECT_EQ(w[i], w[i - 1].plus_days(1));
    }
}

// The ranking's day names: every 31 December, the Friday and Saturday
// before Easter in any year, nothing before Corpus Christi.
TEST(NazwyDni, SylwesterAndTheDaysBeforeEaster) {
    struct {
        const char* data;
        const char* nazwa;
    } przypadki[] = {
        {"20081231", "SYLWESTER"},           {"20231231", "SYLWESTER"},           {"20241231", "SYLWESTER"},
        {"20080321", "W. PIĄTEK"},           {"20080322", "W. SOBOTA"},           {"20250418", "W. PIĄTEK"},
        {"20120406", "W. PIĄTEK"},           {"20250417", "czwartek"},            {"20250420", "niedziela"},
        {"20250620", "piątek"},              {"20250621", "sobota"},              {"20250414", "poniedziałek"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.data);
        EXPECT_EQ(nazwa_dnia_obrotow(D(p.data)), text::utf8_to_mazovia(p.nazwa));
    }
    // A holiday on a Wednesday is free, the Thursday after it is not.
    EXPECT_TRUE(dzien_wolny_obrotow(D("20250101")));
    EXPECT_FALSE(dzien_wolny_obrotow(D("20250102")));
    EXPECT_TRUE(dzien_wolny_obrotow(D("20250104")));
    EXPECT_EQ(rok_wstecz(D("20240229")).text(), "20230228");
}

class Porownania : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GLF");
        sklepy({{1, "JEDEN", true, "", false, "", false},
                {2, "DWA", true, "", false, "", false},
                {3, "TRZY", true, "", false, "", false}},
               1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            store::create_table(home, *store::find_table(store::Home::Shop, "GODZINY"), chain, {n, false, false});
        }
    }
    void dzien(int sklep, const char* data, const char* sprzedaz, const char* vat = "0") {
        dopisz("S_" + std::to_string(sklep) + "/GODZINY.DBF", {{"DATA", data}, {"GODZINA_24", sprzedaz}, {"VAT", vat}});
    }
    int wiersz(std::string_view tekst) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return r;
        return -1;
    }
    // The combined sales menu's item `n`.
    std::string pozycja(int n) {
        std::string k;
        for (int i = 1; i < n; ++i) k += "{Down}";
        return k + "{Enter}";
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Holy Week of 2024 against 2023 and 2022: the week totals and growths, a
// day lists only the shops with sales on it, the whole week every shop.
TEST_F(Porownania, HolyWeekComparesThreeYearsThroughTheMenu) {
    dzien(1, "20220415", "100.00");
    dzien(1, "20230407", "200.00");
    dzien(1, "20240329", "300.00");
    dzien(2, "20240324", "50.00");
    dzien(2, "20240401", "999.00");  // Easter Monday: outside the week
    klawisze().parse(pozycja(7) + "2024");
    klawisze().then([&] {
        EXPECT_TRUE(widac("\"WIELKI TYDZIEŃ\"")) << ekran();
        EXPECT_TRUE(widac("TYDZIEŃ       │      100.00│      200.00│ 200.00│      350.00│ 175.00")) << ekran();
        EXPECT_TRUE(widac("ROK 2022")) << ekran();
        // Palm Sunday: only shop 2.
        EXPECT_TRUE(widac("VEDUV   2     │            │            │       │       50.00│       ")) << ekran();
        EXPECT_EQ(wiersz("VEDUV   1"), -1);
    });
    klawisze().parse("{Down}{Down}{Down}{Down}{Down}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("VEDUV   1     │      100.00│      200.00│ 200.00│      300.00│ 150.00")) << ekran();
        EXPECT_EQ(wiersz("VEDUV   2"), -1);
        EXPECT_NE(wiersz(" WIELKI PIĄTEK│      100.00│      200.00│ 200.00│      300.00│ 150.00"), -1) << ekran();
    });
    klawisze().parse("{Down}{Down}");
    klawisze().then([&] {
        EXPECT_NE(wiersz("VEDUV   1"), -1) << ekran();
        EXPECT_TRUE(widac("VEDUV   2     │            │            │       │       50.00│       ")) << ekran();
        EXPECT_TRUE(widac("VEDUV   3     │            │            │       │            │       ")) << ekran();
    });
    // Enter: the lines as a browser sorted by the column; F10 back.
    klawisze().parse("{Enter}{Right}{Right}{Right}{Right}");
    klawisze().then([&] { EXPECT_LT(wiersz("VEDUV   1"), wiersz("VEDUV   2")); });
    klawisze().parse("{Left}{Left}{Left}{Left}{F10}{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Corpus Christi week of 2025: the dates 16 to 22 June; the day itself.
TEST_F(Porownania, CorpusChristiWeekReadsItsOwnDays) {
    dzien(3, "20250619", "80.00");
    dzien(3, "20240530", "40.00");
    klawisze().parse(pozycja(8) + "2025{Down}{Down}{Down}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("OKRES BOŻEGO CIAŁA")) << ekran();
        EXPECT_TRUE(widac("VEDUV   3     │            │       40.00│       │       80.00│ 200.00")) << ekran();
    });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Working and free days of the shops with communication: New Year on a
// Wednesday and the Saturday free, the Thursday and Friday working.
TEST_F(Porownania, WorkingAndFreeDaysSplitTheSales) {
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(1);
    dzien(1, "20250101", "100.00");
    dzien(1, "20250102", "10.00");
    dzien(1, "20250104", "5.00");
    dzien(1, "20250106", "1000.00");  // past the period
    dzien(2, "20250103", "7.50");
    dzien(3, "20250102", "3.00");  // no communication
    klawisze().parse(pozycja(9) + "2025010120250105");
    klawisze().then([&] {
        EXPECT_TRUE(widac("SPRZEDAŻ")) << ekran();
        EXPECT_TRUE(widac("JEDEN             │        10.00│       105.00│       115.00")) << ekran();
        EXPECT_TRUE(widac("DWA               │         7.50│         0.00│         7.50")) << ekran();
        EXPECT_FALSE(widac("TRZY"));
        EXPECT_TRUE(widac("Razem:            │        17.50│       105.00│       122.50")) << ekran();
    });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Net sales: a period across two years is asked again; gross and net of the
// period against the same dates a year before; a shop with nothing is left
// out, a shop without its table passed over.
TEST_F(Porownania, NetSalesAgainstTheYearBefore) {
    dzien(1, "20250310", "123.00", "23.00");
    dzien(1, "20240310", "100.00", "10.00");
    dzien(1, "20250401", "5000.00", "10.00");  // past the period
    std::filesystem::remove(dir_ / "S_3" / "GODZINY.DBF");
    std::filesystem::remove(dir_ / "S_3" / "GODZINY.CDX");
    klawisze().parse(pozycja(5) + "2025122020260105{wait 1}");
    klawisze().then([&] { EXPECT_TRUE(widac("Okres od")) << ekran(); });
    klawisze().parse("{Esc}{Enter}2025030120250331");
    klawisze().then([&] {
        EXPECT_TRUE(widac("BRUTTO 2024")) << ekran();
        EXPECT_TRUE(widac("JEDEN        │     100.00│     123.00│123.0│      90.00│     100.00│111.1")) << ekran();
        EXPECT_FALSE(widac("DWA "));
        EXPECT_TRUE(widac("RAZEM        │     100.00│     123.00│123.0")) << ekran();
    });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
