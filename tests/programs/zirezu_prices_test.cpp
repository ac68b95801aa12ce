// Prices of goods across the active shops, through item 4 of the receipts
// submenu.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/print_job.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuCeny : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", false, "", false}};
        core::zbuduj_tab_s();
        r.CZYNNE_ZIREZU = r.TAB_S;  // shop 3 has no tables: left out
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        for (const char* t : {"MA", "KODY", "GRUPY", "ZAKRES"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        for (int n : {1, 2}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            fs::create_directories(home);
            for (const char* t : {"MA{n}", "KODY", "OB{n}", "XX{n}"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
        // an internal code (below the boundary 4000) and a barcode card
        dopisz("MA.DBF", {{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "CUKIER"}});
        dopisz("MA.DBF", {{"KOD", " 5001"}, {"KOD_KASA", "5900000000029"}, {"NAZWA", "MAKA"}});
        dopisz("KODY.DBF", {{"KOD_Z", " 5001"}, {"KOD_K", "5900000000029"}});
        karta(1, "   12", "12", "3.00", "4.59", "10", "2", "22");
        karta(1, " 5002", "5900000000029", "2.10", "3.20", "1.5", "0", "7");
        dopisz("S_1/KODY.DBF", {{"KOD_Z", " 5002"}, {"KOD_K", "5900000000029"}});
        // shop 2: the sugar without stock, the flour's card not among its barcodes
        karta(2, "   12", "12", "2.90", "4.49", "0", "0", "22");
        karta(2, " 5001", "5900000000029", "2.00", "3.00", "4", "0", "7");
        obrot(1, "   12", "20261201", "P", "DOSTA", "10", "3.00", "4.59", "10");
        obrot(1, "   12", "20261202", "S", "VEDUV", "2", "3.00", "4.59", "8");
        obrot(1, "   12", "20261203", "S", "VEDUV", "0", "3.00", "4.59", "8");
    }
    void karta(int n, const char* kod, const char* kk, const char* cz, const char* cd, const char* ilosc,
               const char* dzis, const char* vat) {
        dopisz("S_" + std::to_string(n) + "/MA" + std::to_string(n) + ".DBF",
               {{"KOD", kod}, {"KOD_KASA", kk}, {"CENA_Z", cz}, {"CENA_D", cd}, {"ILOSCK2", ilosc}, {"DZISIAJ", dzis},
                {"VAT", vat}, {"NAZWA", "X"}});
    }
    void obrot(int n, const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc,
               const char* cz, const char* cd, const char* stan) {
        dopisz("S_" + std::to_string(n) + "/OB" + std::to_string(n) + ".DBF",
               {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"CENA_Z", cz},
                {"CENA_D", cd}, {"STAN", stan}, {"DOWOD", "D1"}});
    }
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            t.table->set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
        t.table->close();
    }
};

TEST_F(ZirezuCeny, EveryActiveShopsPriceAndStockOfTheHighlightedItem) {
    klawisze().then([&] {
        EXPECT_TRUE(widac("CENY TOWARÓW")) << ekran();
        // the sugar by its code; shop 2 holds none: an empty line with "*"
        EXPECT_TRUE(widac("    1│     3.00│     4.59│        8│22"));
        EXPECT_TRUE(widac("    *│         │         │         │"));
        EXPECT_FALSE(widac("    2│"));
        EXPECT_FALSE(widac("    3│"));
        EXPECT_TRUE(widac("Stan na sklepach:                8"));
    });
    // the flour only through the shops' barcodes
    klawisze().parse("{Down}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("    1│     2.10│     3.20│    1.500│ 7"));
        EXPECT_TRUE(widac("Stan na sklepach:            1.500"));
    });
    // by code, then into the shop table and the sugar's last turnover
    klawisze().parse("12{Enter}{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026.12.02│D1       │         │     3.00│    2.000│     4.59│     8.000"));
        EXPECT_TRUE(widac("2026.12.01│D1       │   10.000│"));
        EXPECT_FALSE(widac("2026.12.03"));  // no quantity
        EXPECT_TRUE(widac("SPRZEDAŻ"));
    });
    klawisze().parse("{F10}{F10}");
    // a code that is no card
    klawisze().parse("99{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("Brak kartoteki")); EXPECT_TRUE(widac("o kodzie \"99\"")); });
    klawisze().parse("{wait 1}{Enter}{F10}");
    wykonaj(podmenu(1), 4);
    EXPECT_FALSE(widac("CENY TOWARÓW"));
    EXPECT_EQ(core::obszary().table("C_MA1"), nullptr);
}

// F7 keeps the names holding a fragment; an empty fragment shows all again.
TEST_F(ZirezuCeny, NameFragment) {
    klawisze().parse("{F7}AK{Enter}");
    klawisze().then([&] { EXPECT_FALSE(widac("CUKIER")); EXPECT_TRUE(widac("MAKA")); });
    klawisze().parse("{F7} {Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("CUKIER")); });
    klawisze().parse("{F10}");
    wykonaj(podmenu(1), 4);
}

// Item 11: each shop's register price, today's sales from its receipts and
// its current stock; F2 the item's sales in a period in every shop, with a
// shop's days.
TEST_F(ZirezuCeny, CurrentSalesAndAPeriod) {
    store::Chain chain;
    chain.shops = {{1, false, false}, {2, false, false}};
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "HISTORIA"), chain, {1, false, false});
    dopisz("S_1/HISTORIA.DBF", {{"DATA", sys::today().text()}, {"KOD", "12"}, {"ILOSC", "1.5"}});
    dopisz("S_1/HISTORIA.DBF", {{"DATA", sys::today().text()}, {"KOD", "13"}, {"ILOSC", "4"}});
    klawisze().then([&] {
        EXPECT_TRUE(widac("SPRZEDAŻ I ZAPASY BIEŻĄCE")) << ekran();
        // the sugar: sold today 1.5, the stock of its last row
        EXPECT_TRUE(widac("    1│     0.00│    1.500│        8│22")) << ekran();
        // shop 2 holds it without stock or sales
        EXPECT_TRUE(widac("    2│     0.00│        0│        0│22"));
        EXPECT_TRUE(widac("      Razem:       1.500         8"));
    });
    klawisze().parse("{F2}2026120120261203");
    klawisze().then([&] {
        EXPECT_TRUE(widac("    1│      2.000│        9.18│        3.18│  34.6")) << ekran();
        EXPECT_TRUE(widac("    2│      0.000│        0.00│        0.00│"));
    });
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("2026.12.02│Śro│     2.000│       9.18│      3.18│  34.6")) << ekran(); });
    klawisze().parse("{F10}{F10}{F10}");
    wykonaj(podmenu(1), 11);
}

// Without groups the screen says so and ends.
TEST_F(ZirezuCeny, NoGroups) {
    fs::remove(dir_ / "GRUPY.DBF");
    store::create_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), {});
    klawisze().then([&] { EXPECT_TRUE(widac("Zarejestruj grupy statystyczne")); }).parse("{Enter}");
    wykonaj(podmenu(1), 4);
}

}  // namespace
}  // namespace torva::zirezu::testing
