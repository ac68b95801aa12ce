// Customers by month (statistics item 9) and receipts by value for all shops
// (statistics item 16), through the menu over the shops with communication.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/customer_stats.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class Klienci : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GLF");
        sklepy({{1, "JEDEN", true, "", false, "", false},
                {2, "DWA", true, "", false, "", false},
                {3, "TRZY", true, "", false, "", false}},
               1);
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            for (const char* t : {"GODZINY", "PARAGONY"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
    }
    void dzien(int sklep, const char* data, const char* sprzedaz, const char* klienci) {
        dopisz("S_" + std::to_string(sklep) + "/GODZINY.DBF",
               {{"DATA", data}, {"GODZINA_24", sprzedaz}, {"KLIENCI_24", klienci}});
    }
    void paragony(int sklep, const char* data, const char* kwota, const char* ilosc, const char* wartosc) {
        dopisz("S_" + std::to_string(sklep) + "/PARAGONY.DBF",
               {{"DATA", data}, {"KWOTA", kwota}, {"ILOSC", ilosc}, {"WARTOSC", wartosc}});
    }
    int wiersz(std::string_view tekst) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return r;
        return -1;
    }
    int ton() const { return session_->backend().sounds().empty() ? 0 : session_->backend().sounds().back().first; }
    sys::FrozenClock zegar_{{{2026, 6, 15}, 12, 0, 0, 0}};  // a Monday in June
};

TEST_F(Klienci, ThreeYearsInJuneAreFortyTwoMonths) {
    const auto m = miesiace_klientow(3);
    ASSERT_EQ(m.size(), 42u);
    EXPECT_EQ(m.front(), "202301");
    EXPECT_EQ(m[12], "202401");
    EXPECT_EQ(m.back(), "202606");
    EXPECT_EQ(miesiace_klientow(1).size(), 18u);
}

// The current month first with its dynamics against the month before; the
// first month of the list has none; "-" at its start only sounds a tone;
// the shop's months end with the current one, whose days end today.
TEST_F(Klienci, CustomersByMonthThroughTheMenu) {
    dzien(1, "20260610", "100.00", "10");
    dzien(1, "20260520", "50.00", "5");
    dzien(1, "20230105", "30.00", "3");
    dzien(1, "20221231", "999.00", "99");  // before the list
    dzien(2, "20260615", "40.00", "4");
    dzien(3, "20260615", "777.00", "7");  // no communication
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026 - Czerwiec")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │        100.00│            10│   10.00│   200.00")) << ekran();
        EXPECT_TRUE(widac(" DWA               │         40.00│             4│   10.00│         ")) << ekran();
        EXPECT_FALSE(widac("TRZY"));
        EXPECT_TRUE(widac("RAZEM              │        140.00│            14│   10.00│   280.00")) << ekran();
    });
    // Sorted by sales, then back to May.
    klawisze().parse("{Right}-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026 - Maj")) << ekran();
        EXPECT_LT(wiersz(" JEDEN "), wiersz(" DWA ")) << ekran();
    });
    std::string wstecz;
    for (int i = 0; i < 40; ++i) wstecz += "-";
    klawisze().parse(wstecz);
    klawisze().then([&] {
        EXPECT_TRUE(widac("2023 - Styczeń")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │         30.00│             3│   10.00│         ")) << ekran();
    });
    klawisze().parse("-");
    klawisze().then([&] { EXPECT_EQ(ton(), 1400); });
    // The shop's months: the cursor on June, its days up to today.
    klawisze().parse("{Left}{Home}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" 06│2026│      100.00│      10│ 10.00")) << ekran();
        EXPECT_TRUE(widac("10│Śro│   10│      100.00│   10.00")) << ekran();
    });
    // Into the days: the current month's end today.
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("15│Pon│     │            │")) << ekran();
        EXPECT_FALSE(widac("16│Wto│"));
    });
    klawisze().parse("{F10}{F10}{F10}");
    wykonaj(zirezu::podmenu(6), 9);
    EXPECT_TRUE(klawisze().empty());
}

// The year to date: January to June 2026 against January to June 2025.
TEST_F(Klienci, TheYearToDateAgainstTheYearBefore) {
    dzien(1, "20260110", "100.00", "10");
    dzien(1, "20260610", "100.00", "10");
    dzien(1, "20250301", "50.00", "5");
    dzien(1, "20250701", "500.00", "50");  // past June
    klawisze().parse("{Enter}{F5}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("JEDEN             │        200.00│        20│ 10.00│  400.00│  400.00")) << ekran();
        EXPECT_TRUE(widac("DWA               │              │          │      │        │        ")) << ekran();
    });
    klawisze().parse("{F10}{F10}");
    wykonaj(zirezu::podmenu(6), 9);
    EXPECT_TRUE(klawisze().empty());
}

// Every list of the customers' screens has its column titles over its
// columns: the rules of the title row stand where those of a shop's row do.
TEST_F(Klienci, TitlesStandOverTheirColumns) {
    dzien(1, "20250610", "50.00", "5");
    dzien(1, "20260610", "100.00", "10");
    klawisze().parse("{Enter}");
    tytuly_nad_kolumnami("month of all shops", "VEDUV", " JEDEN ");
    klawisze().parse("{Enter}");
    tytuly_nad_kolumnami("the shop's months", " MC│ ROK", " 06│2026", 0, 43);
    tytuly_nad_kolumnami("the days of the month", "Dz│D.T", "10│Śro", 44, 80);
    klawisze().parse("{F10}{F5}");
    tytuly_nad_kolumnami("year to date", "DYN.SPRZ", "JEDEN ");
    klawisze().parse("{Enter}");
    tytuly_nad_kolumnami("the shop's year against the one before", "KLIE.WCZ.", "  6│");
    klawisze().parse("{F10}{F10}{F10}");
    wykonaj(zirezu::podmenu(6), 9);
    EXPECT_TRUE(klawisze().empty());
}

// While counting, the progress box names the shop and its bar fills with
// the days of the shop read, "█" for the first shop and "░" over it for the
// second; the rows of the shops done stand in the list already.
TEST_F(Klienci, CountingShowsItsProgressAndTheRowsDone) {
    dzien(1, "20230115", "30.00", "3");
    dzien(1, "20240601", "50.00", "5");
    dzien(1, "20260610", "100.00", "10");
    dzien(2, "20260612", "40.00", "4");
    zapisuj_klatki();
    klawisze().parse("{Enter}{F10}");
    wykonaj(zirezu::podmenu(6), 9);
    EXPECT_TRUE(klawisze().empty());
    std::map<std::string, std::vector<std::string>> paski;  // shop -> its bars as shown
    bool wiersz_w_trakcie = false;
    for (const auto& k : klatki_) {
        const std::vector<std::string> r = wiersze_ekranu(k);
        if (r.size() < 24 || r[21].find("WSZYSTKIE ZIREZU") == std::string::npos) continue;
        const std::string sklep = r[22].find("JEDEN") != std::string::npos ? "JEDEN" : r[22].find("DWA") != std::string::npos ? "DWA" : "";
        paski[sklep].push_back(r[23]);
        if (sklep == "DWA" && k.find(" JEDEN             │        100.00│            10│   10.00│") != std::string::npos)
            wiersz_w_trakcie = true;
    }
    auto komorki = [](const std::string& w, const char* wzor) {
        int n = 0;
        for (std::size_t p = w.find(wzor); p != std::string::npos; p = w.find(wzor, p + 1)) ++n;
        return n;
    };
    // The list runs over 1 262 days, 1 January 2023 to 15 June 2026. JEDEN's
    // days are the 15th, the 518th and the 1 257th of them: 15 * 22 / 1262,
    // 518 * 22 / 1262 and 1257 * 22 / 1262 cells, 0, 9 and 21 whole ones.
    std::vector<int> jeden;
    for (const auto& w : paski["JEDEN"]) jeden.push_back(komorki(w, "█"));
    jeden.erase(std::unique(jeden.begin(), jeden.end()), jeden.end());
    EXPECT_EQ(jeden, (std::vector<int>{0, 9, 21}));
    // DWA starts on JEDEN's bar made full and fills it with its own pattern:
    // its day, the 1 259th, gives 21 cells.
    ASSERT_FALSE(paski["DWA"].empty());
    EXPECT_EQ(komorki(paski["DWA"].front(), "█"), 22);
    EXPECT_EQ(komorki(paski["DWA"].back(), "░"), 21);
    EXPECT_EQ(komorki(paski["DWA"].back(), "█"), 1);
    EXPECT_TRUE(wiersz_w_trakcie);
}

TEST(Podzial, ABandOfTheThresholdIsUpToIt) {
    std::map<std::string, Przedzial> pasma{{"     30", {core::Decimal(2, 0), core::Decimal(5500, 2)}},
                                           {"     31", {core::Decimal(1, 0), core::Decimal(3150, 2)}}};
    auto p = podziel(pasma, 30);
    EXPECT_EQ(p.do_il, core::Decimal(2, 0));
    EXPECT_EQ(p.pow_wart, core::Decimal(3150, 2));
    p = podziel(pasma, 31);
    EXPECT_EQ(p.do_wart, core::Decimal(8650, 2));
    EXPECT_TRUE(p.pow_il.is_zero());
}

// Receipts by value for all shops: the band of the threshold counts as "up
// to", "+" moves the next band, "-" at 1 only sounds a tone; a day without
// records gives zeros; the days of one shop.
TEST_F(Klienci, ReceiptsByValueForAllShops) {
    paragony(1, "20260601", "     30", "2", "55.00");
    paragony(1, "20260601", "     31", "1", "31.50");
    paragony(1, "20260602", "      5", "4", "12.00");
    paragony(1, "20260603", "      5", "9", "9.00");  // past the period
    paragony(2, "20260602", "    100", "1", "100.00");
    klawisze().parse("{Ctrl+F2}2026060120260602{Enter}{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("DO 30 ZŁ")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │      6 │       67.00│      1 │       31.50│ 14.29│ 31.98")) << ekran();
        EXPECT_TRUE(widac(" DWA           │        │            │      1 │      100.00│100   │100   ")) << ekran();
    });
    klawisze().parse("+");
    klawisze().then([&] {
        EXPECT_TRUE(widac("DO 31 ZŁ")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │      7 │       98.50│        │            │      │      ")) << ekran();
    });
    std::string w_dol;
    for (int i = 0; i < 30; ++i) w_dol += "-";
    klawisze().parse(w_dol);
    klawisze().then([&] {
        EXPECT_TRUE(widac("DO 1 ZŁ")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │        │            │      7 │       98.50│100   │100   ")) << ekran();
    });
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_EQ(ton(), 1400);
        EXPECT_TRUE(widac("DO 1 ZŁ"));
    });
    std::string w_gore;
    for (int i = 0; i < 29; ++i) w_gore += "+";
    // One day of all shops: DWA has nothing on the 1st.
    klawisze().parse(w_gore + "{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("DZIEŃ 2026.06.01")) << ekran();
        EXPECT_TRUE(widac(" JEDEN         │      2 │       55.00│      1 │       31.50│ 33.33│ 36.42")) << ekran();
        EXPECT_TRUE(widac(" DWA           │        │            │        │            │      │      ")) << ekran();
    });
    klawisze().parse("+");
    klawisze().then([&] { EXPECT_TRUE(widac(" DWA           │        │            │      1 │      100.00│100   │100   ")) << ekran(); });
    klawisze().parse("+");
    klawisze().then([&] {
        EXPECT_EQ(ton(), 3100);
        EXPECT_TRUE(widac("DZIEŃ 2026.06.02"));
    });
    // The days of JEDEN.
    klawisze().parse("{F10}{F7}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026.06.02│      4 │       12.00│        │            │      │      ")) << ekran();
    });
    klawisze().parse("{F10}{F10}");
    wykonaj(zirezu::podmenu(6), 16);
    EXPECT_TRUE(klawisze().empty());
}

// F5 during the reading: the table browsed plainly, then the reading goes on.
TEST_F(Klienci, F5WhileReadingBrowsesTheTable) {
    paragony(1, "20260601", "     30", "2", "55.00");
    paragony(1, "20260602", "      5", "4", "12.00");
    klawisze().parse("{Ctrl+F2}2026060120260602{Enter}{F5}");
    klawisze().then([&] { EXPECT_TRUE(widac("20260601│     30│     2│     55.00")) << ekran(); });
    klawisze().parse("{Esc}{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" JEDEN         │      6 │       67.00│        │            │      │      ")) << ekran();
    });
    klawisze().parse("{F10}");
    wykonaj(zirezu::podmenu(6), 16);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
