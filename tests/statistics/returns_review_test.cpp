// The returns statement (submenu 2 item 9) through the menu, over shops made
// by the program's first start: a shop's value from its return documents,
// its positions from the returned lines, and the one-shop printout.
#include "tests/programs/zirezu_shop_fixture.h"

#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuSklepTest;

class Zwroty : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "JEDEN"}, {2, "DWA"}}, {0, 1});
        stanowisko("ABCDEFGHIJKLMNOP");
        for (int n : {1, 2}) {
            const auto home = dir_ / ("S_" + std::to_string(n));
            if (!std::filesystem::exists(home / "ZWROTY.DBF"))
                store::create_table(home, *store::find_table(store::Home::Shop, "ZWROTY"), {}, {n, false, false});
        }
        dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}});
    }
    int wiersz(std::string_view tekst) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return r;
        return -1;
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// A return document of -120.50 shows 120.50; the positions count every
// returned line of the period, the list only those with a quantity.
TEST_F(Zwroty, TheGeneralStatementAndAShopsPositions) {
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "ZWROT"}, {"DATA", "20260305"}, {"RO", "r"}, {"TOWARY_D", "-120.50"}});
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "ZWROT"}, {"DATA", "20260311"}, {"RO", "r"}, {"TOWARY_D", "-9.00"}});
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "HURT "}, {"DATA", "20260305"}, {"RO", "r"}, {"TOWARY_D", "-50.00"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260305"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "2"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260306"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "0"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260311"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "1"}});
    klawisze().parse("{Enter}2026030120260310");
    klawisze().then([&] {
        EXPECT_TRUE(widac("OKRES 2026.03.01 - 2026.03.10")) << ekran();
        EXPECT_TRUE(widac(" JEDEN              │     120.50│100.00│    2")) << ekran();
        EXPECT_TRUE(widac(" DWA                │           │      │     ")) << ekran();
        EXPECT_TRUE(widac(" RAZEM              │     120.50│100.00│    2")) << ekran();
    });
    // By positions: JEDEN first; Enter on DWA only sounds a tone.
    klawisze().parse("{Right}{Right}{Right}{Down}{Enter}");
    klawisze().then([&] {
        EXPECT_LT(wiersz(" JEDEN "), wiersz(" DWA "));
        EXPECT_EQ(session_->backend().sounds().back().first, 1400);
    });
    klawisze().parse("{Up}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("26.03.05│1            │MLEKO                     │    2.50│    2    │    5.00")) << ekran();
        EXPECT_FALSE(widac("26.03.06│"));
    });
    klawisze().parse("{F10}{F10}");
    wykonaj(zirezu::podmenu(2), 9);
    EXPECT_TRUE(klawisze().empty());
}

// A shop without ZWROTY.DBF (as the first start leaves it) has no returns
// and the statement goes on; a deleted returned line counts nowhere; an end
// before the start is asked again. By hand: JEDEN 120.50 in 2 positions.
TEST_F(Zwroty, AShopWithoutItsReturnsTableAndADeletedLine) {
    for (const char* p : {"S_2/ZWROTY.DBF", "S_2/ZWROTY.CDX"}) std::filesystem::remove(dir_ / p);
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "ZWROT"}, {"DATA", "20260305"}, {"RO", "r"}, {"TOWARY_D", "-120.50"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260305"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "2"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260306"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "0"}});
    dopisz("S_1/ZWROTY.DBF", {{"DATA_ZW", "20260307"}, {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC_ZW", "3"}});
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "ZWROTY.DBF", {.shared = false}).table;
        t->go(t->record_count());
        t->delete_record();
        t->close();
    }
    bool odmowa = false;
    klawisze().parse("{Enter}2026031020260301").then([&] { odmowa = !widac("OKRES 2026.03.10") && widac("Okres od"); });
    klawisze().parse("2026030120260310");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" JEDEN              │     120.50│100.00│    2")) << ekran();
        EXPECT_TRUE(widac(" DWA                │           │      │     ")) << ekran();
        EXPECT_TRUE(widac(" RAZEM              │     120.50│100.00│    2")) << ekran();
    });
    klawisze().parse("{F10}");
    wykonaj(zirezu::podmenu(2), 9);
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(klawisze().empty());
}

// The one-shop printout: the shop's returns printout asks its period.
TEST_F(Zwroty, TheShopPrintoutHandsOverToTheReturnsPrintout) {
    klawisze().parse("{Down}{Enter}{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("WYDRUK REKLAMACJI W OKRESIE")) << ekran(); });
    klawisze().parse("{Esc}");
    wykonaj(zirezu::podmenu(2), 9);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
