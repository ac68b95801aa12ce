// The goods catalogue's items of the ZIREZU menus, through the menus.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <iterator>

namespace torva::zirezu::testing {
namespace {

class ZirezuKatalog : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("P");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "ZAKRES"), chain);
        for (int n : {1, 2}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            for (const char* t : {"MA{n}", "KODY"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
    }
    void dopisz(const std::string& plik, const char* pole, const char* wartosc, const char* pole2 = nullptr,
                const char* wartosc2 = nullptr) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw(pole), wartosc);
        if (pole2) t.table->set_text(t.table->field_or_throw(pole2), wartosc2);
        t.table->close();
    }
};

// Submenu 18 item 12 counts every shop's codes: internal codes up to the
// boundary, service codes, automatic codes above it, and the additional
// barcodes that go to the registers.
TEST_F(ZirezuKatalog, TheCodeOccupancyReportCountsEveryShopsCodes) {
    for (const char* k : {"1", "12", "4000", "5003", "4001", "6000", "  "}) dopisz("S_1/MA1.DBF", "KOD", k);
    dopisz("S_2/MA2.DBF", "KOD", "7");
    dopisz("S_1/KODY.DBF", "KOD_K", "5900000000015", "W_KASIE", "d");
    dopisz("S_1/KODY.DBF", "KOD_K", "5900000000022", "W_KASIE", "*");
    dopisz("S_1/KODY.DBF", "KOD_K", "", "W_KASIE", "d");
    klawisze().then([&] {
        EXPECT_TRUE(widac("ZAJĘTOŚĆ KODÓW NA SKLEPACH"));
        EXPECT_TRUE(widac("VEDUV          │ZAKŁADOWE│ USŁUGI │KRESKOWE│ RAZEM │DODATKOWE"));
        EXPECT_TRUE(widac("JEDEN          │      3  │     1  │     2  │    6  │      1  │"));
        EXPECT_TRUE(widac("DWA            │      1  │     0  │     0  │    1  │      0  │"));
        EXPECT_TRUE(widac("F10 - Rezygnacja i powrót do MENU"));
    });
    klawisze().parse("{F10}");
    wykonaj(podmenu(18), 12);
    EXPECT_FALSE(widac("ZAJĘTOŚĆ KODÓW"));
}

// Submenu 9 item 20 (with Windows printing, or WYDR_WIN.QL) sets the label
// size, what a graphic label shows and the price-list converter.
TEST_F(ZirezuKatalog, TheLabelSettingsAreStoredInTheirFiles) {
    stanowisko("K");
    std::ofstream(dir_ / "WYDR_WIN.QL") << "";
    std::ofstream(dir_ / "LOGO.QL") << "FIRMA.BMP";
    auto czytaj = [&](const char* p) {
        std::ifstream f(dir_ / p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    struct Case {
        const char* klawisze;
        const char* cenowki;
        bool logo, d_cena;
        const char* d_cena_tekst;
        bool cennik;
    };
    const Case cases[] = {
        // 80 x 50, a large price with the barcode, the converter on
        {"80{Enter}50{Enter}{Down}{Down}{Enter}{Enter}{Up}{Enter}", " 80: 50:", false, true, "KOD", true},
        // the barcode picture erases the logo and the large price
        {"70{Enter}45{Enter}{Up}{Up}{Enter}{Down}{Enter}", " 70: 45:", false, false, "", false},
        // Esc in the size leaves every file; the converter still asks
        {"{Esc}{Esc}", " 70: 45:", false, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.klawisze);
        klawisze().parse(c.klawisze);
        wykonaj(podmenu(9), 20);
        EXPECT_EQ(czytaj("CENOWKI.QL"), c.cenowki);
        EXPECT_EQ(std::filesystem::exists(dir_ / "LOGO.QL"), c.logo);
        EXPECT_EQ(std::filesystem::exists(dir_ / "D_CENA.QL"), c.d_cena);
        if (c.d_cena) {
            EXPECT_EQ(czytaj("D_CENA.QL"), c.d_cena_tekst);
        }
        EXPECT_EQ(std::filesystem::exists(dir_ / "CENNIK_P.QL"), c.cennik);
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
