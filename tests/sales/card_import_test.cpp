// Card receipts of both register families: the card and discount tables,
// one card customer per receipt, the value points around the minimum, the
// chain's points table, and the calls out to the card system.
#include "tests/sales/import_fixture.h"

namespace torva::sales::testing {
namespace {

std::string posnet(int typ, const std::vector<std::string>& pola) {
    std::string l = "$0\t" + std::to_string(typ);
    for (const auto& p : pola) l += "\t" + p;
    return l + "\t20240315\t21:00:00";
}

class CardImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        // 1 point per zloty above 50, 10 for reaching it; the card code is
        // characters 3-7 of the number.
        punkty("50", 1, 10);
        towary({{101, "1.00"}});
    }
    // A receipt of `grosze` worth of goods 101 (plus a negative line when
    // asked) on a card, by the register family.
    std::vector<std::string> paragon(bool posnet_kasa, int nr, long grosze, long minus, const std::string& karta) {
        const std::string ilosc = std::to_string(grosze);
        std::vector<std::string> l;
        if (posnet_kasa) {
            l.push_back(posnet(10, {"  101", "0", "", "100", std::to_string(grosze * 10), ilosc}));
            if (minus) l.push_back(posnet(10, {"  101", "0", "", "100", std::to_string(-minus * 10), std::to_string(-minus)}));
            l.push_back(posnet(21, {"", "", "", "0", karta}));
            l.push_back(posnet(19, {"5", "2024-03-15 12:00", "", "", "", "", "", std::to_string(nr)}));
        } else {
            l.push_back(karta3(nr, karta.c_str()));
            l.push_back(elzab(nr, 1, 101, (std::to_string(grosze / 100) + "." + core::pad_left(std::to_string(grosze % 100), 2, '0')).c_str(),
                              grosze, "24-03-15", "12:00"));
            if (minus)
                l.push_back(elzab(nr, 2, 101, (std::to_string(minus / 100) + "." + core::pad_left(std::to_string(minus % 100), 2, '0')).c_str(),
                                  minus, "24-03-15", "12:00", 1, -1, true));
        }
        return l;
    }
};

TEST_F(CardImport, ValuePointsAroundTheMinimumAlikeForBothFamilies) {
    struct Przypadek {
        const char* nazwa;
        long grosze, minus;
        const char* punkty_w;
    };
    const Przypadek przypadki[] = {
        {"below the minimum", 4999, 0, "0"},
        {"at the minimum", 5000, 0, "10"},
        {"23 whole zloty above it", 7340, 0, "33"},
        {"taken below it by a negative line", 5500, 1000, "0"},
    };
    for (bool posnet_kasa : {false, true}) {
        SCOPED_TRACE(posnet_kasa ? "Posnet" : "ELZAB");
        TearDown();
        SetUp();
        kasy({{1, posnet_kasa ? "P" : " "}});
        int nr = 0;
        for (const auto& p : przypadki) {
            ++nr;
            const std::string karta = "20000" + std::to_string(nr) + "0000000";
            dopisz_linie(posnet_kasa ? "Z_KASYP.1" : "Z_KASY.1", paragon(posnet_kasa, nr, p.grosze, p.minus, karta));
        }
        ASSERT_TRUE(importuj().ok());
        auto kn = rekordy("KARTY_NR");
        ASSERT_EQ(kn.size(), std::size(przypadki));
        auto pk = rekordy("PUNKTY");
        ASSERT_EQ(pk.size(), std::size(przypadki));
        for (std::size_t i = 0; i < kn.size(); ++i) {
            EXPECT_EQ(kn[i]["PUNKTY_W"], przypadki[i].punkty_w) << przypadki[i].nazwa;
            // The chain's table holds the receipt's points under the card's code.
            EXPECT_EQ(pk[i]["KOD"], "000" + std::to_string(i + 1) + "0") << przypadki[i].nazwa;
            EXPECT_EQ(pk[i]["RAZEM"], przypadki[i].punkty_w) << przypadki[i].nazwa;
            EXPECT_EQ(pk[i]["S_1"], przypadki[i].punkty_w) << przypadki[i].nazwa;
            EXPECT_EQ(pk[i]["ZOSTALO"], przypadki[i].punkty_w) << przypadki[i].nazwa;
        }
        auto g = rekordy("GODZINY");
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0]["ILE_KART"], "4");
    }
}

// A register marked "+" writes the card record after the receipt's lines; a
// line first taken as a discounted receipt's then counts as a card line only.
TEST_F(CardImport, TheCardRecordAfterTheLinesCountsTheReceiptOnce) {
    kasy({{1, "+"}, {2, " "}});
    const std::vector<std::string> trzy = {elzab(4, 1, 101, "1", 90, "24-03-15", "12:00", 1, 100),
                                           elzab(4, 2, 101, "2", 200, "24-03-15", "12:00"),
                                           elzab(4, 3, 101, "3", 270, "24-03-15", "12:01", 1, 300)};
    std::vector<std::string> po = trzy;
    po.push_back(karta3(4, "2000090000000", 10));
    dopisz_linie("Z_KASY.1", po);
    std::vector<std::string> przed = {karta3(4, "2000080000000", 10)};
    przed.insert(przed.end(), trzy.begin(), trzy.end());
    dopisz_linie("Z_KASY.2", przed);
    std::vector<std::string> wywolania;
    ustaw_stany_kart([&](std::string_view alias) { wywolania.emplace_back(alias); });
    std::vector<std::string> katalogi;
    ustaw_zapis_w_karcie([&](const std::string& k) { katalogi.push_back(k); });

    ASSERT_TRUE(importuj().ok());
    for (auto& l : rekordy("HISTORIA")) EXPECT_EQ(l["KARTA"], "*") << l["KASA"] << "/" << l["POZYCJA"];
    EXPECT_EQ(rekordy("RABATY").size(), 0u);
    EXPECT_EQ(rekordy("RABAT_NR").size(), 0u);
    EXPECT_EQ(rekordy("KARTY").size(), 6u);
    auto kn = rekordy("KARTY_NR");
    ASSERT_EQ(kn.size(), 2u);
    for (auto& k : kn) {
        EXPECT_EQ(k["WARTOSC"], "5.60");
        EXPECT_EQ(k["RABAT_KW"], "0.40");
        EXPECT_EQ(k["RABAT_PR"], "10");
        EXPECT_EQ(k["GODZINA"], "1200");
    }
    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["ILE_KART"], "2");
    EXPECT_EQ(g[0]["KARTY"], "11.20");
    EXPECT_EQ(g[0]["KLIENCI_12"], "2");
    EXPECT_EQ(wywolania, std::vector<std::string>(6, "KARTY_NR"));
    EXPECT_EQ(katalogi, std::vector<std::string>{"C:\\KARTY"});
}

TEST_F(CardImport, ADiscountedReceiptWithoutACard) {
    kasy({{1, " "}});
    dopisz_linie("Z_KASY.1", {elzab(4, 1, 101, "2", 200, "24-03-15", "12:00"),
                              elzab(4, 2, 101, "1", 90, "24-03-15", "12:00", 1, 100),
                              elzab(4, 3, 101, "3", 300, "24-03-15", "12:00"),
                              elzab(5, 1, 101, "1", 100, "24-03-15", "12:05")});
    ASSERT_TRUE(importuj().ok());
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 4u);
    // From the receipt's first line on, once its first discount shows.
    EXPECT_EQ(h[0]["KARTA"], "R");
    EXPECT_EQ(h[1]["KARTA"], "R");
    EXPECT_EQ(h[2]["KARTA"], "R");
    EXPECT_EQ(h[3]["KARTA"], "");
    EXPECT_EQ(rekordy("RABATY").size(), 3u);
    auto rn = rekordy("RABAT_NR");
    ASSERT_EQ(rn.size(), 1u);
    EXPECT_EQ(rn[0]["WARTOSC"], "5.90");
    EXPECT_EQ(rn[0]["RABAT_KW"], "0.10");
}

}  // namespace
}  // namespace torva::sales::testing
