// The printouts and the settlement of the last stocktaking: sheet pages in
// page order with the VAT settlement, the page summary and the control
// strips side by side, the alphabetical list at the frozen prices, the
// quantity differences and the settlement screen.
#include "stock/stocktaking_printouts.h"

#include "tests/stock/shop_fixture.h"

#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <fstream>
#include <sstream>

namespace torva::stock::testing {
namespace {

using Pola = std::initializer_list<std::pair<const char*, std::string>>;

class Remanent : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.VEDUV = "JEDEN";
        drukarka_ = dir_ / "drukarka.prn";
        std::ofstream(drukarka_).flush();
        r.DRUKARKA_PORT = drukarka_.string();
        xbase::Table& xx = otworz(store::Home::Shop, "XX{n}");
        xx.go_top();
        core::obszary().select(core::obszary().area_of("XX1"));
        ASSERT_TRUE(core::CHRON_REK(1));
        xx.set_raw(xx.field_or_throw("DATAR"), "20240310");
        xx.set_raw(xx.field_or_throw("POPRZEDNI"), "20240131");
        core::ODBLOK();
        xbase::Table& ma = otworz(store::Home::Shop, "MA{n}");
        karta(ma, "1", "MLEKO", "23", "T", "10", "8", "3.00", "2.00");
        karta(ma, "2", "BUTELKA", "23", "O", "5", "5.004", "0.50", "0.40");
        karta(ma, "3", "CHLEB", "8", "T", "2", "5", "4.00", "3.00");
        karta(ma, "4", "ZAPALKI", "23", "T", "0", "0", "1.00", "0.50");
        karta(ma, "5", "KAWA", "23", "T", "0", "1", "9.00", "7.00");
        xbase::Table& d = otworz(store::Home::Shop, "DOWODY");
        // the previous count and a sale between: the book stock at the date
        dopisz(d, {{"DATA", "20240131"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "1"}, {"DOWOD", "  1"},
                   {"TOWARY_D", "100"}, {"OPAKOW_D", "5"}});
        sprzedaz_ = dopisz(d, {{"DATA", "20240210"}, {"RO", "r"}, {"KONTRAHENT", "VEDUV"}, {"NUMER", "1"},
                               {"TOWARY_D", "60"}, {"OPAKOW_D", "1"}});
        // the sheets of the stocktaking: page 1, collected page 12 of terminal 1, a page of zeros
        dopisz(d, {{"DATA", "20240310"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "1"}, {"DOWOD", "  1"},
                   {"TOWARY_D", "30"}, {"OPAKOW_D", "2.5"}});
        dopisz(d, {{"DATA", "20240310"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "001\\000012"},
                   {"DOWOD", "  2"}, {"TOWARY_D", "8"}});
        dopisz(d, {{"DATA", "20240310"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "3"}, {"DOWOD", "  3"}});
        xbase::Table& ob = otworz(store::Home::Shop, "OB{n}");
        linia(ob, "  1", "    1", "10", "2.00", "3.00", "23", "0001");
        linia(ob, "  1", "    2", "5", "0.40", "0.50", "23", "0002");
        linia(ob, "  2", "    3", "2", "3.00", "4.00", "8", "0001");
        linia(ob, "  3", "    1", "0", "2.00", "3.00", "23", "0001");
        core::nowe_obszary();
    }
    void karta(xbase::Table& ma, const char* kod, const char* nazwa, const char* vat, const char* rodzaj,
               const char* spis, const char* ksiegi, const char* cena_d, const char* cena_z) {
        dopisz(ma, {{"KOD", core::pad_left(kod, 5)}, {"NAZWA", nazwa}, {"VAT", vat}, {"RODZAJT", rodzaj},
                    {"JEDNOSTKA", "SZT"}, {"ILOSCP2", spis}, {"ILOSCK1", ksiegi}, {"CENA_ID", cena_d},
                    {"CENA_IZ", cena_z}, {"CENA_D", cena_d}, {"CENA_Z", cena_z}});
    }
    void linia(xbase::Table& ob, const char* dowod, const char* kod, const char* ilosc, const char* cz, const char* cd,
               const char* vat, const char* lp) {
        dopisz(ob, {{"KOD", kod}, {"DATA", "20240310"}, {"RO", "s"}, {"TRESC", "SPIS "}, {"DOWOD", dowod},
                    {"ILOSC", ilosc}, {"CENA_Z", cz}, {"CENA_D", cd}, {"VAT", vat}, {"LP", lp}});
    }
    std::string wydruk() {
        std::ifstream f(drukarka_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::ofstream(drukarka_, std::ios::trunc).flush();
        return text::mazovia_to_utf8(s.str());
    }
    static bool ma(const std::string& w, const std::string& t) { return w.find(t) != std::string::npos; }

    std::filesystem::path drukarka_;
    std::uint32_t sprzedaz_ = 0;
};

// By sheet pages, in full: pages in page order with their shown numbers,
// the page of zeros left out, the VAT settlement per rate.
TEST_F(Remanent, FullPrintoutByPagesWithTheVatSettlement) {
    klawisze().parse("{Enter}{Enter}{Enter}");  // by pages, in full, fast
    WYDR1();
    const std::string w = wydruk();
    EXPECT_TRUE(ma(w, "STAN REMANENTOWY TOWARÓW NA DZIEŃ 2024.03.10")) << w;
    EXPECT_TRUE(ma(w, "DO PASKA NR 1\\12")) << w;
    EXPECT_FALSE(ma(w, "DO PASKA NR 3")) << "a page whose lines are all 0 is left out";
    EXPECT_LT(w.find("DO PASKA NR 1\r"), w.find("DO PASKA NR 1\\12")) << w;
    EXPECT_TRUE(ma(w, "|  1|    1|             |MLEKO                         |SZT|    10.000|     2.00|      20.00|     3.00|      30.00|"))
        << w;
    // page 1: 15 pieces, purchase 20 + 2, retail 30 + 2.50
    EXPECT_TRUE(ma(w, "|    15.000|         |      22.00|         |      32.50|")) << w;
    EXPECT_TRUE(ma(w, "ROZLICZENIE VAT"));
    EXPECT_TRUE(ma(w, "23 %               32.50            6.08           26.42")) << w;
    EXPECT_TRUE(ma(w, "8 %                 8.00            0.59            7.41")) << w;
    EXPECT_TRUE(ma(w, "ZW                  0.00            0.00            0.00")) << w;
}

// The page summary and the control strips five to a row.
TEST_F(Remanent, PageSummaryAndControlStrips) {
    klawisze().parse("{Enter}{Down}{Enter}{Down}{Enter}");  // by pages, page summary, with frames
    WYDR1();
    std::string w = wydruk();
    EXPECT_TRUE(ma(w, "│ 1          │          22.00│          32.50│           2.00│           2.50│")) << w;
    EXPECT_TRUE(ma(w, "│ 1\\12       │           6.00│           8.00│           0.00│           0.00│")) << w;
    EXPECT_TRUE(ma(w, "│ RAZEM      │          28.00│          40.50│           2.00│           2.50│")) << w;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF")) << "the page table is erased";

    klawisze().parse("{Enter}{Down}{Down}{Enter}{Enter}");  // by pages, control strips, fast
    WYDR1();
    w = wydruk();
    EXPECT_TRUE(ma(w, "| STRONA 1          | STRONA 1\\12       |")) << w;
    EXPECT_TRUE(ma(w, "|  1|    10.000     3.00|     2.000     4.00|")) << w;
    EXPECT_TRUE(ma(w, "|  2|     5.000     0.50|                   |")) << w;
    EXPECT_TRUE(ma(w, "| 25|                   |                   |")) << w;
}

// Alphabetically at the frozen retail prices: counted cards only.
TEST_F(Remanent, AlphabeticalAtTheFrozenPrices) {
    klawisze().parse("{Down}{Enter}{Enter}");
    WYDR1();
    const std::string w = wydruk();
    EXPECT_TRUE(ma(w, "STAN REMANENTOWY NA DZIEŃ 2024.03.10")) << w;
    const auto b = w.find("BUTELKA"), c = w.find("CHLEB"), m = w.find("MLEKO");
    ASSERT_NE(m, std::string::npos) << w;
    EXPECT_LT(b, c);
    EXPECT_LT(c, m);
    EXPECT_FALSE(ma(w, "ZAPALKI"));
    EXPECT_FALSE(ma(w, "KAWA"));
    EXPECT_TRUE(ma(w, "RAZEM :         40.50")) << w;
}

// No stocktaking: nothing to print.
TEST_F(Remanent, WithoutStocktakingNothingIsPrinted) {
    auto t = xbase::Table::open(dir_ / "S_1" / "XX1.DBF", {false});
    t.table->go_top();
    t.table->set_raw(t.table->field_or_throw("DATAR"), "        ");
    t.table->close();
    std::string e;
    klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{Enter}");
    WYDR1();
    EXPECT_TRUE(ma(e, "BRAK DANYCH DO WYDRUKU")) << e;
    klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{Enter}");
    WYDR6(10, 25, 1);
    EXPECT_TRUE(ma(e, "NIE WYKONANO INWENTARYZACJI")) << e;
    EXPECT_EQ(wydruk(), "");
}

// The differences: counted against book quantities, equal at 2 decimals
// left out, cards with neither skipped.
TEST_F(Remanent, QuantityDifferences) {
    klawisze().parse("T");
    WYDR6(10, 25, 2);
    const std::string w = wydruk();
    EXPECT_TRUE(ma(w, "RÓŻNICE ILOŚCIOWE Z DNIA 2024.03.10")) << w;
    EXPECT_TRUE(ma(w, "|    1|MLEKO                         |     3.00|     10.000|        30.00|      8.000|        24.00|      2.000|         6.00|"))
        << w;
    EXPECT_TRUE(ma(w, "|    3|CHLEB")) << w;
    EXPECT_TRUE(ma(w, "|    5|KAWA")) << w;
    EXPECT_FALSE(ma(w, "BUTELKA")) << "5 against 5.004: the same at 2 decimals";
    EXPECT_FALSE(ma(w, "ZAPALKI"));
    klawisze().parse("N");
    WYDR6(10, 25, 2);
    EXPECT_EQ(wydruk(), "");
}

// The settlement: count against books per column, surpluses and shortages
// side by side, never negative; the sum column compares the sums.
TEST_F(Remanent, SettlementShowsSurplusesAndShortages) {
    struct Przypadek {
        const char* nazwa;
        const char* sprzedaz_t;
        const char* sprzedaz_o;
        const char* nadwyzki;
        const char* braki;
    };
    // the count: goods 38.00 (30 + 8), packaging 2.50; the books: 100 - sales, 5 - sales
    const Przypadek przypadki[] = {
        {"shortages only", "60", "1", "          0.00│          0.00│          0.00",
         "          2.00│          1.50│          3.50"},
        {"surplus of goods, shortage of packaging", "70", "0", "          8.00│          0.00│          5.50",
         "          0.00│          2.50│          0.00"},
    };
    for (const auto& p : przypadki) {
        {
            auto t = xbase::Table::open(dir_ / "S_1" / "DOWODY.DBF", {false});
            t.table->go(sprzedaz_);
            t.table->set_text(t.table->field_or_throw("TOWARY_D"), core::pad_left(p.sprzedaz_t, 9));
            t.table->set_text(t.table->field_or_throw("OPAKOW_D"), core::pad_left(p.sprzedaz_o, 9));
            t.table->close();
        }
        std::string e;
        klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{F10}");
        WYDR6(10, 25, 1);
        EXPECT_TRUE(ma(e, "JEDEN - ROZLICZENIE INWENTARYZACJI Z DNIA 2024.03.10")) << e;
        EXPECT_TRUE(ma(e, " WARTOŚĆ WG SPISU   │         38.00│          2.50│         40.50")) << p.nazwa << "\n" << e;
        EXPECT_TRUE(ma(e, std::string(" NADWYŻKI           │") + p.nadwyzki)) << p.nazwa << "\n" << e;
        EXPECT_TRUE(ma(e, std::string(" BRAKI              │") + p.braki)) << p.nazwa << "\n" << e;
    }
}

}  // namespace
}  // namespace torva::stock::testing
