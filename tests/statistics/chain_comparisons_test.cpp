// The chain comparisons of the combined sales menu (statistics item 1):
// the holiday weeks, the names of the ranking's days, the working and free
// days and the net sales, through the menu as the program reaches them.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/chain_rankings.h"
#include "statistics/holiday_weeks.h"
#include "statistics/turnover_rankings.h"
#include "store/upgrades.h"
#include "core/close_data.h"
#include "core/print_job.h"

#include <fstream>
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


// The chain's daily totals: brought up to date from 14 days before the
// newest date, RAZEM the sum of the shop columns; twice equals once.
class Rankingi : public Porownania {
protected:
    void SetUp() override {
        Porownania::SetUp();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        chain.shop_directories = {"S_1", "S_2"};
        tabele_wspolne(chain, {"OBROTY_R"});
    }
    void obrot(const char* data, const char* razem, const char* s1, const char* s2) {
        dopisz("OBROTY_R.DBF", {{"DATA", data}, {"RAZEM", razem}, {"S_1", s1}, {"S_2", s2}});
    }
    std::vector<Pola> obroty() { return rekordy("OBROTY_R.DBF", {"DATA", "RAZEM", "S_1", "S_2"}); }
};

TEST_F(Rankingi, TheDailyTotalsAreBroughtUpToDateOnce) {
    obrot("20260201", "70.00", "40.00", "30.00");   // before the 14 days: kept
    obrot("20260305", "80.00", "50.00", "30.00");
    dzien(1, "20260201", "999.00");
    dzien(1, "20260305", "100.00");
    dzien(1, "20260306", "20.00");
    dzien(2, "20260306", "5.00");
    dzien(3, "20260306", "7.00");  // no column: not a shop of the table
    const std::vector<Pola> oczekiwane{
        {{"DATA", "20260201"}, {"RAZEM", "70.00"}, {"S_1", "40.00"}, {"S_2", "30.00"}},
        {{"DATA", "20260305"}, {"RAZEM", "130.00"}, {"S_1", "100.00"}, {"S_2", "30.00"}},
        {{"DATA", "20260306"}, {"RAZEM", "25.00"}, {"S_1", "20.00"}, {"S_2", "5.00"}},
    };
    for (int raz = 0; raz < 2; ++raz) {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("OBROTY_R", true, 5, {.alias = "OBROTY_R", .indeks = true}));
        EXPECT_TRUE(aktualizuj_obroty_r());
        core::CLOSE_DATA();
        // The second run starts from 14 days before 6 March: the same rows.
        EXPECT_EQ(obroty(), oczekiwane) << raz;
    }
    // Held by another process: shown without the update.
    obrot("20260307", "0", "0", "0");
    auto inny = xbase::Table::open(dir_ / "OBROTY_R.DBF", {true, false, true}).table;
    ASSERT_EQ(inny->lock_file(), xbase::LockStatus::Ok);
    dzien(1, "20260307", "1.00");
    core::obszary().select(0);
    ASSERT_TRUE(core::OTWORZ_DBF("OBROTY_R", true, 5, {.alias = "OBROTY_R", .indeks = true}));
    EXPECT_FALSE(aktualizuj_obroty_r());
    core::CLOSE_DATA();
    EXPECT_EQ(obroty().back().at("RAZEM"), "0.00");
}

// The daily ranking through the menu: largest day first with its name, the
// shops of the day beside it; the date column sorts by date.
TEST_F(Rankingi, TheDailyRankingNamesItsDays) {
    obrot("20251231", "500.00", "300.00", "200.00");
    obrot("20250418", "900.00", "100.00", "800.00");
    obrot("20250417", "10.00", "10.00", "0");
    klawisze().parse(pozycja(3));
    klawisze().then([&] {
        EXPECT_TRUE(widac("OBROTY DZIENNE")) << ekran();
        const int piatek = wiersz("2025.04.18│W. PIĄTEK   │      900.00");
        const int sylwester = wiersz("2025.12.31│SYLWESTER   │      500.00");
        const int czwartek = wiersz("2025.04.17│czwartek    │       10.00");
        EXPECT_NE(piatek, -1) << ekran();
        EXPECT_LT(piatek, sylwester);
        EXPECT_LT(sylwester, czwartek);
        // Beside it: the shops of Good Friday, the larger first.
        EXPECT_LT(wiersz("VEDUV NR 2       │    800.00"), wiersz("VEDUV NR 1       │    100.00")) << ekran();
    });
    // F2: a day with data takes the cursor there; another says so.
    klawisze().parse("{F2}20250417");
    klawisze().then([&] {
        EXPECT_NE(wiersz("VEDUV NR 1       │     10.00"), -1) << ekran();
        EXPECT_EQ(wiersz("VEDUV NR 2       │"), -1);
    });
    klawisze().parse("{F2}20250101{wait 1}");
    klawisze().then([&] { EXPECT_TRUE(widac("Brak danych dla tego dnia")) << ekran(); });
    // Enter: the shops of the day; Enter on one: its days, largest first.
    klawisze().parse("{Esc}{Up}{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_LT(wiersz(" 2025.12.31 │      300.00"), wiersz(" 2025.04.18 │      100.00")) << ekran();
    });
    klawisze().parse("{F10}{F10}{Left}");
    klawisze().then([&] { EXPECT_LT(wiersz("2025.12.31"), wiersz("2025.04.18")); });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// The monthly ranking: from the last complete month back while months have
// rows; a month without rows ends it though older months have some.
TEST_F(Rankingi, AMonthWithoutRowsEndsTheMonthlyRanking) {
    obrot("20260301", "5000.00", "5000.00", "0");   // the current month: not complete
    obrot("20260201", "100.00", "60.00", "40.00");
    obrot("20260215", "50.00", "50.00", "0");
    obrot("20260110", "300.00", "0", "300.00");
    obrot("20251105", "999.00", "999.00", "0");     // December has no row
    klawisze().parse(pozycja(4));
    klawisze().then([&] {
        EXPECT_TRUE(widac("OBROTY MIESIĘCZNE")) << ekran();
        const int styczen = wiersz("2026│Styczeń    │       300.00");
        const int luty = wiersz("2026│Luty       │       150.00");
        EXPECT_NE(styczen, -1) << ekran();
        EXPECT_LT(styczen, luty);
        EXPECT_EQ(wiersz("2025│"), -1);
        EXPECT_EQ(wiersz("5 000.00"), -1);
        EXPECT_NE(wiersz("VEDUV NR 2       │       300.00"), -1) << ekran();
    });
    // The year column: calendar order.
    klawisze().parse("{Left}{Left}");
    klawisze().then([&] { EXPECT_LT(wiersz("2026│Styczeń"), wiersz("2026│Luty")) << ekran(); });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}


// The comparison with the year before (combined sales item 2): on the 1st of
// a month the default period is the whole previous month; the totals of the
// ratio measures come from the summed parts; "+" in the current year only
// sounds a tone; "-" a year back, Ctrl with the keypad's + a month on.
class Porownanie : public Porownania {
protected:
    void SetUp() override {
        Porownania::SetUp();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}};
        std::filesystem::create_directories(dir_ / "S_1");
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KARTY_NR"), chain, {1, false, false});
    }
    void dzien_pelny(int sklep, const char* data, const char* sprzedaz, const char* klienci, const char* zakup,
                     const char* vat) {
        dopisz("S_" + std::to_string(sklep) + "/GODZINY.DBF",
               {{"DATA", data}, {"GODZINA_24", sprzedaz}, {"KLIENCI_24", klienci}, {"ZAKUP", zakup}, {"VAT", vat}});
    }
    void karta(const char* data, const char* wartosc) {
        dopisz("S_1/KARTY_NR.DBF", {{"DATA", data}, {"WARTOSC", wartosc}});
    }
    sys::FrozenClock zegar2_{{{2026, 3, 1}, 12, 0, 0, 0}};
};

TEST_F(Porownanie, ThePreviousMonthAgainstTheYearBeforeOverEightMeasures) {
    dzien_pelny(1, "20260210", "200.00", "20", "100.00", "20.00");
    dzien_pelny(1, "20250210", "100.00", "10", "60.00", "10.00");
    dzien_pelny(2, "20260215", "50.00", "10", "0", "0");
    dzien_pelny(2, "20250215", "40.00", "4", "0", "0");
    dzien_pelny(2, "20250305", "7.00", "1", "0", "0");
    karta("20260210", "30.00");
    karta("20260210", "20.00");
    karta("20250210", "10.00");
    karta("20260301", "99.00");  // today: not yet
    klawisze().parse(pozycja(2));
    klawisze().then([&] {
        EXPECT_TRUE(widac("01 - 28 Luty")) << ekran();
        EXPECT_TRUE(widac("ROK 2025")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │        100.00│        200.00│ 200.00│        100.00    1")) << ekran();
        EXPECT_TRUE(widac(" DWA           │         40.00│         50.00│ 125.00│         10.00    2")) << ekran();
        EXPECT_TRUE(widac(" RAZEM         │        140.00│        250.00│ 178.57│        110.00")) << ekran();
    });
    // The basket: totals and the running line from the summed parts.
    klawisze().parse("4");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" DWA           │         10.00│          5.00│  50.00│         -5.00")) << ekran();
        EXPECT_TRUE(widac(" RAZEM         │         10.00│          8.33│  83.30│         -1.67")) << ekran();
        EXPECT_TRUE(widac(" Do poz.       │         10.00│         10.00│ 100.00│              ")) << ekran();
    });
    klawisze().parse("{Down}");
    klawisze().then([&] { EXPECT_TRUE(widac(" Do poz.       │         10.00│          8.33│  83.30│         -1.67")) << ekran(); });
    klawisze().parse("5");
    klawisze().then([&] { EXPECT_TRUE(widac(" RAZEM         │         50.00│         52.00│ 104.00│          2.00")) << ekran(); });
    klawisze().parse("7");
    klawisze().then([&] { EXPECT_TRUE(widac(" JEDEN         │          1   │          2   │ 200.00│          1       1")) << ekran(); });
    klawisze().parse("8");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" JEDEN         │         10.00│         25.00│ 250.00│         15.00")) << ekran();
        EXPECT_TRUE(widac(" RAZEM         │         10.00│         25.00│ 250.00│         15.00")) << ekran();
    });
    klawisze().parse("8");
    klawisze().then([&] { EXPECT_EQ(session_->backend().sounds().back().first, 1400); });
    klawisze().parse("1+");
    klawisze().then([&] {
        EXPECT_EQ(session_->backend().sounds().back().first, 3100);
        EXPECT_TRUE(widac("01 - 28 Luty")) << ekran();
    });
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("ROK 2024")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │              │        100.00│       │        100.00")) << ekran();
    });
    klawisze().parse("{Ctrl+KpPlus}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("01 - 28 Marzec")) << ekran();
        EXPECT_TRUE(widac(" DWA           │              │          7.00│       │          7.00")) << ekran();
    });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// While reading, the progress box's bar follows the card receipts of the
// shop's days asked: JEDEN's four days (10 February 2025; 3, 10 and 20
// February 2026), cards on the first, second and fourth.
TEST_F(Porownanie, ReadingShowsHowFarEachShopHasGone) {
    for (const char* d : {"20250210", "20260203", "20260210", "20260220"}) dzien_pelny(1, d, "10.00", "1", "0", "0");
    dzien_pelny(2, "20260210", "10.00", "1", "0", "0");
    karta("20250210", "1.00");
    karta("20260203", "2.00");
    karta("20260220", "3.00");
    zapisuj_klatki();
    klawisze().parse(pozycja(2) + "{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
    std::vector<int> jeden;
    for (const auto& k : klatki_) {
        const std::vector<std::string> r = wiersze_ekranu(k);
        if (r.size() < 24 || r[21].find("WSZYSTKIE ZIREZU") == std::string::npos || r[22].find("JEDEN") == std::string::npos)
            continue;
        int n = 0;
        for (std::size_t p = r[23].find("█"); p != std::string::npos; p = r[23].find("█", p + 1)) ++n;
        if (jeden.empty() || jeden.back() != n) jeden.push_back(n);
    }
    // 1, 2 and 4 of 4 days: 22 / 4, 2 * 22 / 4 and 22 cells, 5, 11 and 22 whole ones.
    EXPECT_EQ(jeden, (std::vector<int>{0, 5, 11, 22}));
}

// The card figures of a period asked later (F8) are those of its days: the
// deleted card receipt and one of a date without a day record left out;
// back on the first period they are not counted again. KARTY_NR as the
// shop's first start makes it (no index) and as the shop indexing leaves it
// (its date order).
TEST_F(Porownanie, CardFiguresOfAnotherPeriodCountOnce) {
    dzien_pelny(1, "20260210", "200.00", "20", "100.00", "20.00");
    dzien_pelny(1, "20260105", "80.00", "8", "0", "0");
    dzien_pelny(1, "20260120", "60.00", "6", "0", "0");
    for (bool indeks : {false, true}) {
        SCOPED_TRACE(indeks ? "KARTY_NR with its index" : "KARTY_NR without an index");
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}};
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "KARTY_NR");
        std::filesystem::remove(dir_ / "S_1/KARTY_NR.DBF");
        std::filesystem::remove(dir_ / "S_1/KARTY_NR.CDX");
        store::create_table(dir_ / "S_1", *spec, chain, {1, false, false});
        if (indeks) {
            store::upgrade_table(dir_ / "S_1", *spec, store::Stage::Indexing, chain, store::Shop{1});
            auto o = xbase::Table::open(store::table_file(dir_ / "S_1", *spec, 1), {.shared = false});
            store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, store::Shop{1}));
            o.table->close();
        }
        karta("20260120", "7.25");
        karta("20260210", "30.00");
        karta("20260105", "12.50");
        karta("20260120", "100.00");
        karta("20260210", "20.00");
        karta("20260121", "55.00");  // no day record
        {
            auto t = xbase::Table::open(dir_ / "S_1/KARTY_NR.DBF", {true, false, true}).table;
            t->go(4);
            ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
            t->delete_record();
            t->close();
        }
        klawisze().parse(pozycja(2) + "6");
        // February: 30.00 + 20.00.
        klawisze().then([&] { EXPECT_TRUE(widac(" JEDEN         │              │         50.00│       │         50.00")) << ekran(); });
        klawisze().parse("{F8}2026010120260131");
        // January: 12.50 + 7.25 in two receipts (100.00 deleted, 55.00 on a day without a record).
        klawisze().then([&] {
            EXPECT_TRUE(widac("01 - 31 Styczeń")) << ekran();
            EXPECT_TRUE(widac(" JEDEN         │              │         19.75│       │         19.75")) << ekran();
        });
        klawisze().parse("7");
        klawisze().then([&] { EXPECT_TRUE(widac(" JEDEN         │              │          2   │       │          2")) << ekran(); });
        klawisze().parse("6{Ctrl+KpPlus}");
        klawisze().then([&] {
            EXPECT_TRUE(widac("01 - 28 Luty")) << ekran();
            EXPECT_TRUE(widac(" JEDEN         │              │         50.00│       │         50.00")) << ekran();
        });
        klawisze().parse("{F10}{Esc}");
        wykonaj(zirezu::podmenu(6), 1);
        EXPECT_TRUE(klawisze().empty());
    }
}

// The ten-day layout: days 1-10, 1-20 and the month against the month before
// and the same month a year before; a shop's days end today and a day's
// hours are those between its first and last hour with sales.
TEST_F(Porownania, TheTenDayLayoutAndADaysHours) {
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(1);
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "GODZINY.DBF", {true, false, true}).table;
        t->append_blank();
        t->set_text(t->field_or_throw("DATA"), "20260305");
        for (int h = 8; h < 18; ++h) {
            core::Decimal(1000, 2).to_field(*t, t->field_or_throw("GODZINA_" + std::to_string(h)));
            t->set_number(t->field_or_throw("KLIENCI_" + std::to_string(h)), 1);
        }
        core::Decimal(10000, 2).to_field(*t, t->field_or_throw("GODZINA_24"));
        t->set_number(t->field_or_throw("KLIENCI_24"), 10);
        t->close();
    }
    dzien(1, "20260215", "50.00");
    dzien(1, "20260225", "30.00");
    dzien(1, "20250305", "40.00");
    dzien(2, "20260302", "10.50");
    klawisze().parse(pozycja(1));
    klawisze().then([&] {
        EXPECT_TRUE(widac("SPRZEDAŻ DEKADAMI")) << ekran();
        EXPECT_TRUE(widac("2026 - Marzec")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │      100   │      100   │      100   │125.00│250.00")) << ekran();
        EXPECT_TRUE(widac(" DWA               │       10.50│       10.50│       10.50│      │      ")) << ekran();
        EXPECT_TRUE(widac(" RAZEM             │      110.50│      110.50│      110.50│138.13│276.25")) << ekran();
    });
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026 - Luty")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │            │       50   │       80   │")) << ekran();
    });
    klawisze().parse("++");
    klawisze().then([&] { EXPECT_EQ(session_->backend().sounds().back().first, 3100); });
    // The shop's days up to today, the cursor on the last; on the 5th its
    // ten hours from 8-9 to 17-18.
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("10 │Wto│")) << ekran();
        EXPECT_FALSE(widac("11 │"));
        EXPECT_TRUE(widac(" RAZEM│   │   10│      100.00│   10.00")) << ekran();
    });
    klawisze().parse("{Up}{Up}{Up}{Up}{Up}");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" 8- 9│   1 │       10.00│   10.00")) << ekran();
        EXPECT_TRUE(widac("17-18│   1 │       10.00│   10.00")) << ekran();
        EXPECT_FALSE(widac(" 7- 8│"));
        EXPECT_FALSE(widac("18-19│"));
    });
    klawisze().parse("{F10}{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Printing through the Windows print program: F2 hands the net sales table
// over with the VAT columns, (gross - net) / net x 100 of each year.
TEST_F(Porownania, NetSalesTableForTheWindowsPrintProgram) {
    dzien(1, "20250310", "123.00", "23.00");
    dzien(1, "20240310", "108.00", "8.00");
    std::filesystem::create_directories(dir_ / "FONTY");
    std::ofstream(dir_ / "FONTY" / "WYDRUK.EXE") << "x";
    core::rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    core::rs().XDOS_WIN = 2;
    std::vector<std::vector<std::string>> uruchomione;
    core::ustaw_uruchamianie([&](const std::vector<std::string>& argv, bool) {
        uruchomione.push_back(argv);
        return 0;
    });
    klawisze().parse(pozycja(5) + "2025030120250331{F2}{Enter}N{Enter}{Enter}");
    klawisze().then([&] {
        ASSERT_EQ(uruchomione.size(), 1u);
        std::ifstream f(dir_ / "_TEST1.QQQ", std::ios::binary);
        const std::string druk((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(druk.find("W OKRESIE 2025.03.01 - 2025.03.31"), std::string::npos) << druk;
        EXPECT_NE(druk.find("VAT 2024"), std::string::npos);
        EXPECT_NE(druk.find("8.000"), std::string::npos);   // 8 / 100 x 100
        EXPECT_NE(druk.find("23.000"), std::string::npos);  // 23 / 100 x 100
        EXPECT_NE(druk.find("RAZEM"), std::string::npos);
    });
    klawisze().parse("{F10}{Esc}");
    wykonaj(zirezu::podmenu(6), 1);
    core::ustaw_uruchamianie({});
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
