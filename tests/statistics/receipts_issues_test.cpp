// Submenu 2 items 12 and 13: the receipts against the day's posted issues of
// every shop with communication, and the sales up to a given minute.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/receipts_issues.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class RozchodyGodziny : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJ");
        sklepy({{1, "JEDEN", true, "", false, "", false},
                {2, "DWA", true, "", false, "", false},
                {3, "TRZY", true, "", false, "", false}});
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}, {2}, {3}};
        for (int n : {1, 2, 3}) {
            const auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            for (const char* t : {"HISTORIA", "OB{n}"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
    }
    void linia(int sklep, const char* godz, const char* paragon, const char* wartosc, const char* ster = "",
               const char* data = "20260310", const char* kasa = "1") {
        dopisz("S_" + std::to_string(sklep) + "/HISTORIA.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa},
                                                                {"PARAGON", paragon}, {"WARTOSC", wartosc}, {"STER", ster},
                                                                {"KOD", "5900000000011"}});
    }
    void obrot(int sklep, const char* tresc, const char* ilosc, const char* cena, const char* roznica = "0",
               const char* data = "20260310") {
        dopisz("S_" + std::to_string(sklep) + "/OB" + std::to_string(sklep) + ".DBF",
               {{"TRESC", tresc}, {"DATA", data}, {"RO", "r"}, {"ILOSC", ilosc}, {"CENA_D", cena}, {"ROZNICA", roznica},
                {"KOD", "    1"}});
    }
    // A screen row (UTF-8) from the column after `kolumna` on.
    static std::string za_kolumna(const std::string& w, int kolumna) {
        int kol = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if ((static_cast<unsigned char>(w[i]) & 0xC0) == 0x80) continue;
            if (kol++ == kolumna + 1) return w.substr(i);
        }
        return {};
    }
    // The columns of a screen row (UTF-8) where `znak` stands.
    static std::vector<int> kolumny_znaku(const std::string& w, std::string_view znak) {
        std::vector<int> out;
        int kol = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if ((static_cast<unsigned char>(w[i]) & 0xC0) == 0x80) continue;
            if (w.compare(i, znak.size(), znak) == 0) out.push_back(kol);
            ++kol;
        }
        return out;
    }
    int wiersz(std::string_view t) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(t) != std::string::npos) return r;
        return -1;
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 18, 0, 0, 0}};
};

// Shop 1 agrees (its issue of 0.333 at 3.00 is 1.00 at two decimals; "SKUP "
// and "KAUCJ" are its packaging); shop 2 does not; shop 3 has no
// communication and is not listed.
TEST_F(RozchodyGodziny, ReceiptsAgainstTheDaysIssues) {
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(1);
    linia(1, "0930", "   1", "10.00");
    linia(1, "0930", "   1", "1.00");
    linia(1, "0930", "   1", "0.50", "O");
    linia(1, "0931", "   2", "-0.30", "O");
    linia(1, "0931", "   2", "99.00", "", "20260309");  // another day
    obrot(1, "VEDUV", "1", "10.00");
    obrot(1, "VEDUV", "0.333", "3.00");
    obrot(1, "KAUCJ", "1", "0.50");
    obrot(1, "SKUP ", "-1", "0.30");
    obrot(1, "VEDUV", "5", "5.00", "0", "20260309");
    linia(2, "1200", "   1", "20.00");
    obrot(2, "VEDUV", "1", "19.00");
    linia(3, "1200", "   1", "20.00");
    std::vector<std::string> zrzuty;
    klawisze().parse("{Enter}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Down}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Up}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Up}{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 12);
    ASSERT_EQ(zrzuty.size(), 3u);
    const std::string& e = zrzuty[0];
    EXPECT_NE(e.find(" JEDEN              │     11.00│      0.20│     11.00│      0.20"), std::string::npos) << e;
    EXPECT_NE(e.find(" DWA                │     20.00│          │     19.00│"), std::string::npos) << e;
    EXPECT_EQ(e.find("TRZY"), std::string::npos);
    EXPECT_NE(e.find("     31.00│      0.20│     30.00│      0.20"), std::string::npos) << e;
    EXPECT_EQ(e.find("BRAK ZGODNOŚCI"), std::string::npos);
    EXPECT_NE(zrzuty[1].find(" BRAK ZGODNOŚCI "), std::string::npos) << zrzuty[1];
    EXPECT_EQ(zrzuty[2].find("BRAK ZGODNOŚCI"), std::string::npos);
    ASSERT_FALSE(session_->backend().sounds().empty());
    EXPECT_EQ(session_->backend().sounds().back().first, 2000);
    EXPECT_TRUE(klawisze().empty());
}

// A shop whose HISTORIA.CDX is missing is left out with its reason: no
// amounts, no " BRAK ZGODNOŚCI", nothing in the totals (by hand: shop 1's
// 11.00 and 0.20 alone).
TEST_F(RozchodyGodziny, AShopWithoutItsHistoryIndexIsLeftOutWithItsReason) {
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(1);
    linia(1, "0930", "   1", "11.00");
    linia(1, "0930", "   1", "0.20", "O");
    obrot(1, "VEDUV", "1", "11.00");
    obrot(1, "KAUCJ", "1", "0.20");
    linia(2, "1200", "   1", "20.00");
    obrot(2, "VEDUV", "1", "20.00");
    std::filesystem::remove(dir_ / "S_2" / "HISTORIA.CDX");
    const auto w = zgodnosc_rozchodow("20260310");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(w[0].powod.empty());
    EXPECT_EQ(w[1].powod, "Brak pliku HISTORIA.CDX");
    EXPECT_TRUE(w[1].zgodne());
    EXPECT_TRUE(w[1].towary_paragony.is_zero());

    std::vector<std::string> zrzuty;
    klawisze().parse("{Enter}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Down}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 12);
    ASSERT_EQ(zrzuty.size(), 2u);
    EXPECT_NE(zrzuty[0].find(" DWA                │Brak pliku HISTORIA.CDX"), std::string::npos) << zrzuty[0];
    EXPECT_NE(zrzuty[0].find("     11.00│      0.20│     11.00│      0.20"), std::string::npos) << zrzuty[0];
    EXPECT_EQ(zrzuty[1].find("BRAK ZGODNOŚCI"), std::string::npos) << zrzuty[1];
    EXPECT_TRUE(klawisze().empty());
}

// The list shows each shop's row, and the totals so far, as soon as the
// shop is read: while the second shop is read the first one's row stands
// in the list alone.
TEST_F(RozchodyGodziny, TheListShowsTheRowsAsTheyAreDone) {
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(1);
    linia(1, "0930", "   1", "11.00");
    obrot(1, "VEDUV", "1", "11.00");
    linia(2, "1200", "   1", "20.00");
    obrot(2, "VEDUV", "1", "19.00");
    zapisuj_klatki();
    klawisze().parse("{Enter}{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 12);
    EXPECT_TRUE(klawisze().empty());
    bool sam_pierwszy = false;
    for (const auto& k : klatki_)
        if (k.find(" JEDEN              │     11.00│") != std::string::npos && k.find(" DWA ") == std::string::npos &&
            k.find("     11.00│          │     11.00│") != std::string::npos)
            sam_pierwszy = true;
    EXPECT_TRUE(sam_pierwszy);
}

// Up to 10:00: that minute counts, a receipt of packaging only counts no
// receipt; the time shows only where nothing follows; a day without lines
// gives blanks. Sorting by the basket puts 100.00 above smaller ones.
TEST_F(RozchodyGodziny, SalesUpToAnHour) {
    linia(1, "0958", "   1", "10.00");
    linia(1, "0958", "   1", "5.00");
    linia(1, "0930", "   7", "0.50", "O");
    linia(1, "1000", "   2", "3.00");
    linia(1, "1005", "   3", "7.00");
    linia(2, "0800", "   1", "100.00");
    linia(3, "0800", "   1", "1.00", "", "20260309");
    std::vector<std::string> zrzuty;
    klawisze().parse("{Enter}{wait 1}1000{Enter}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Right}{Right}{Right}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{Right}").then([&] { zrzuty.push_back(ekran()); });
    klawisze().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 13);
    ASSERT_EQ(zrzuty.size(), 3u);
    const std::string& e = zrzuty[0];
    EXPECT_NE(e.find(" JEDEN              │      18.00│     2│  9.00│     "), std::string::npos) << e;
    EXPECT_NE(e.find(" DWA                │     100.00│     1│100.00│08:00"), std::string::npos) << e;
    EXPECT_NE(e.find(" TRZY               │           │      │      │     "), std::string::npos) << e;
    EXPECT_NE(e.find("     118.00│     3│ 39.33"), std::string::npos) << e;
    EXPECT_NE(e.find(" 1/3 "), std::string::npos);
    // The heads, the rule under them and a row have their column rules in
    // the same columns (the row: name 20 from column 14, sales 11, receipts
    // 6, basket 6, time 5, the frame's edges at 13 and 66), and nothing runs
    // past the frame's right edge.
    const std::vector<std::string> w = wiersze_ekranu(e);
    for (int r = 7; r <= 20; ++r) EXPECT_EQ(za_kolumna(w[static_cast<std::size_t>(r)], 66), std::string(13, ' ')) << r << "\n" << e;
    EXPECT_EQ(kolumny_znaku(w[9], "┬"), (std::vector<int>{34, 46, 53, 60})) << e;
    EXPECT_EQ(kolumny_znaku(w[8], "│"), (std::vector<int>{13, 34, 46, 53, 60, 66})) << e;
    EXPECT_EQ(kolumny_znaku(w[10], "│"), (std::vector<int>{13, 34, 46, 53, 60, 66})) << e;
    // By the basket: DWA first.
    EXPECT_LT(zrzuty[1].find(" DWA "), zrzuty[1].find(" JEDEN ")) << zrzuty[1];
    ASSERT_FALSE(session_->backend().sounds().empty());
    EXPECT_EQ(session_->backend().sounds().back().first, 3100);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
