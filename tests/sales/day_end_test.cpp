// The end of day of one shop: the day tables, the printout's tables, the
// posting into the turnover and its repeats.
#include "tests/sales/day_end_fixture.h"

#include "sales/day_end_posting.h"
#include "sales/goods_lookup.h"
#include "sys/mazovia.h"
#include "tests/core/holder.h"

#include <cstdlib>

namespace torva::sales::testing {
namespace {

using namespace torva::text::literals;

// Goods A (23 %) and B (8 %); register 1 sells 2 A and 1 B on one receipt at
// 9:15; register 2 sells 1 A with a discount of 1.00 to a card at 10:05.
class DayTest : public DayEndTest {
protected:
    void dzien() {
        karty({{1, "5900000000011", "TOWAR A", "23"}, {2, "5900000000028", "TOWAR B", "8"}});
        historia({{'1', "1", "0915", "5900000000011", "2", "10.00", "20.00"},
                  {'1', "1", "0915", "5900000000028", "1", "5.50", "5.50", "0", "8"},
                  {'2', "1", "1005", "5900000000011", "1", "9.00", "9.00", "1.00", "23", "*"}});
    }
    // Everything the end of day writes, for comparing two runs.
    std::map<std::string, std::vector<Rekord>> stan() {
        std::map<std::string, std::vector<Rekord>> s;
        for (const char* t : {"OB1", "MA1", "XX1", "DOWODY", "PARAGONY", "DOBY", "DOBY_VAT", "GODZINY", "KASY", "FAKTURY"})
            s[t] = rekordy(t);
        return s;
    }
};

TEST_F(DayTest, DayTablesTurnoverAndDocuments) {
    dzien();
    ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
    EXPECT_FALSE(koniec_nie());

    auto vat1 = gdzie("DOBY_VAT", {{"KASA", "1"}});
    ASSERT_EQ(vat1.size(), 1u);
    EXPECT_EQ(vat1[0]["KWOTA_22"], "20.00");
    EXPECT_EQ(vat1[0]["KWOTA_7"], "5.50");
    EXPECT_EQ(vat1[0]["SPRZEDAZ"], "25.50");
    EXPECT_EQ(vat1[0]["VAT_22"], "3.74");
    EXPECT_EQ(vat1[0]["VAT_7"], "0.41");
    auto vat2 = gdzie("DOBY_VAT", {{"KASA", "2"}});
    ASSERT_EQ(vat2.size(), 1u);
    EXPECT_EQ(vat2[0]["SPRZEDAZ"], "9.00");
    EXPECT_EQ(vat2[0]["RABAT"], "1.00");

    auto doby = rekordy("DOBY");
    ASSERT_EQ(doby.size(), 1u);
    EXPECT_EQ(doby[0]["KASA_1"], "25.50");
    EXPECT_EQ(doby[0]["KASA_2"], "9.00");
    EXPECT_EQ(doby[0]["KWOTA_22"], "29.00");
    EXPECT_EQ(doby[0]["VAT_22"], "5.42");
    EXPECT_EQ(doby[0]["TOWARY"], "34.50");
    EXPECT_EQ(doby[0]["INDYWID"], "34.50");
    EXPECT_EQ(doby[0]["PODSTAWA"], "");

    auto godz = rekordy("GODZINY");
    ASSERT_EQ(godz.size(), 1u);
    EXPECT_EQ(godz[0]["GODZINA_9"], "25.50");
    EXPECT_EQ(godz[0]["KLIENCI_9"], "1");
    EXPECT_EQ(godz[0]["GODZINA_10"], "9.00");
    EXPECT_EQ(godz[0]["GODZINA_24"], "34.50");
    EXPECT_EQ(godz[0]["KLIENCI_24"], "2");
    EXPECT_EQ(godz[0]["KARTY"], "9.00");
    EXPECT_EQ(godz[0]["ILE_KART"], "1");
    EXPECT_EQ(godz[0]["ZAKUP"], "2.00");
    EXPECT_EQ(godz[0]["VAT"], "5.83");
    EXPECT_EQ(gdzie("KASY", {{"KASA", "2"}}).at(0)["GODZINA_10"], "9.00");

    // One sales row per goods item and price; the discounted sale at its
    // price before the discount, the difference in ROZNICA.
    auto a = gdzie("OB1", {{"KOD", "1"}, {"TRESC", "VEDUV"}});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["ILOSC"], "3.000");
    EXPECT_EQ(a[0]["CENA_D"], "10.00");
    EXPECT_EQ(a[0]["ROZNICA"], "-1.00");
    EXPECT_EQ(a[0]["DOWOD"], "1");
    EXPECT_EQ(ilosck2(1), Decimal(97, 0));
    EXPECT_EQ(ilosck2(2), Decimal(99, 0));

    auto rabat = gdzie("DOWODY", {{"KONTRAHENT", "RABAT"}});
    ASSERT_EQ(rabat.size(), 1u);
    EXPECT_EQ(rabat[0]["TOWARY_D"], "1.00");
    EXPECT_TRUE(gdzie("DOWODY", {{"KONTRAHENT", "NARZU"}}).empty());
    auto veduv = gdzie("DOWODY", {{"KONTRAHENT", "VEDUV"}});
    ASSERT_EQ(veduv.size(), 1u);
    EXPECT_EQ(veduv[0]["TOWARY_D"], "34.50");
    EXPECT_EQ(veduv[0]["ROZNICA"], "0.00");
    EXPECT_EQ(veduv[0]["TOWARY_Z"], "2.00");
    EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "35.50");

    auto u = gdzie("FAKTURY", {{"CZY_V", "U"}});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0]["RAZEM"], "34.50");
    EXPECT_EQ(u[0]["KWOTA_22"], "23.58");
    EXPECT_EQ(u[0]["VAT_22"], "5.42");
    EXPECT_EQ(u[0]["KWOTA_7"], "5.09");

    const std::string w = wydruk();
    EXPECT_NE(w.find(std::string(" - ZESTAWIENIE SPRZEDAŻY"_mz)), std::string::npos) << w;
    EXPECT_NE(w.find(std::string("SPRZEDAŻ INDYWIDUALNA"_mz)), std::string::npos);
    EXPECT_NE(w.find("R.BRUTTO"), std::string::npos);
}

TEST_F(DayTest, RepeatWithUnchangedHistoryChangesNothing) {
    dzien();
    ASSERT_EQ(koniec_dnia(), 0);
    auto przed = stan();
    ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
    auto po = stan();
    for (auto& [t, w] : przed) EXPECT_EQ(w, po[t]) << t;
}

}  // namespace
}  // namespace torva::sales::testing
