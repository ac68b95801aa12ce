// The effects of price changes (receipts items 19 to 21) through the menu,
// over shops made by the program's first start: each shop's change value
// against its margin and sales, its documents and their positions, and the
// breakdown by group or supplier, against figures worked out by hand.
#include "tests/programs/zirezu_shop_fixture.h"

#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuSklepTest;

class Przeceny : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "JEDEN"}, {2, "DWA"}}, {0, 1});
        stanowisko("ABCDEFGHIJKLMNOP");
        dopisz("S_1/MA1.DBF", {{"KOD", "1"}, {"NAZWA", "MLEKO"}, {"NUMER", "7"}, {"DOSTAWCA", "AB"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "    2"}, {"NAZWA", "SER"}, {"NUMER", "008"}, {"DOSTAWCA", "XYZ"}});
        dopisz("GRUPY.DBF", {{"NUMER", "  7"}, {"PELNA_NAZ", "NABIAL"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "AB"}, {"NAZWA", "HURTOWNIA AB"}});
        // Margin 1 000.00 of sales 2 000.00 on 5 March.
        dopisz("S_1/GODZINY.DBF", {{"DATA", "20260305"}, {"GODZINA_24", "2000"}, {"ZAKUP", "800"}, {"VAT", "200"}});
        dopisz("S_1/GODZINY.DBF", {{"DATA", "20260306"}, {"GODZINA_24", "400"}, {"ZAKUP", "100"}, {"VAT", "100"}});
    }
    void dowod(const char* kontrahent, const char* data, const char* ro, const char* dowod, const char* numer,
               const char* wartosc) {
        dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", kontrahent}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod},
                                  {"NUMER", numer}, {"TOWARY_D", wartosc}});
    }
    void obrot(const char* tresc, const char* data, const char* ro, const char* dowod, const char* lp, const char* kod,
               const char* ilosc, const char* cena_d, const char* cena_z = "0") {
        dopisz("S_1/OB1.DBF", {{"TRESC", tresc}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod}, {"LP", lp}, {"KOD", kod},
                               {"ILOSC", ilosc}, {"CENA_D", cena_d}, {"CENA_Z", cena_z}});
    }
    int wiersz(std::string_view tekst) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return r;
        return -1;
    }
    void pozycja(int n, const std::string& k) {
        klawisze().parse(k);
        zirezu::wykonaj(zirezu::podmenu(1), n);
        EXPECT_TRUE(klawisze().empty());
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Automatic reductions (item 21) of one day (the end left empty): 10 units
// from 5.00 to 4.00 give -10.00, -1.00 % of the margin of 1 000.00; the
// document's positions, the breakdown by group with its goods, and by
// supplier; a shop without a change only sounds a tone.
TEST_F(Przeceny, AutomaticReductionsOfOneDay) {
    dowod("PAUTO", "20260305", "c", "001", "PA/1", "-10.00");
    dowod("PAUTO", "20260311", "c", "002", "PA/2", "-99.00");  // past the period
    obrot("PAUTO", "20260305", "c", "001", "0001", "    1", "10", "4.00", "5.00");
    obrot("PAUTO", "20260305", "c", "001", "0002", "    2", "0", "4.00", "5.00");  // no quantity
    klawisze().parse("20260305{Enter}{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" PRZECENY AUTOM. 2026.03.05 - 2026.03.05 ")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │      -10.00│     1000.00│     2000.00│ -1.00│ -0.50")) << ekran();
        EXPECT_TRUE(widac(" DWA               │            │            │            │      │      ")) << ekran();
        EXPECT_TRUE(widac(" RAZEM             │      -10.00│     1000.00│     2000.00│ -1.00│ -0.50")) << ekran();
    });
    klawisze().parse("{Down}{Enter}");
    klawisze().then([&] { EXPECT_EQ(session_->backend().sounds().back().first, 1400); });
    klawisze().parse("{Up}{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac(" 2026.03.05│PA/1      │      -10.00")) << ekran(); });
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("MLEKO                         │   10.000│    5.00│    4.00│   -10.00")) << ekran();
        EXPECT_EQ(wiersz("SER "), -1);
    });
    klawisze().parse("{F10}{F10}{F4}");
    klawisze().then([&] { EXPECT_TRUE(widac("  7│NABIAL                  │    -10.00")) << ekran(); });
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("1    │MLEKO                         │    10    │    -10.00")) << ekran(); });
    klawisze().parse("{F10}{F10}{F5}");
    klawisze().then([&] { EXPECT_TRUE(widac("  1│HURTOWNIA AB            │    -10.00")) << ekran(); });
    klawisze().parse("{F10}{F10}");
    pozycja(21, "");
}

// The lists with ruled titles have them over their columns: the rules of
// the title row stand where those of the rows do.
TEST_F(Przeceny, TitlesStandOverTheirColumns) {
    dowod("PAUTO", "20260305", "c", "001", "PA/1", "-10.00");
    obrot("PAUTO", "20260305", "c", "001", "0001", "    1", "10", "4.00", "5.00");
    klawisze().parse("20260305{Enter}{wait 1}");
    tytuly_nad_kolumnami("shops", "VEDUV", " JEDEN ");
    klawisze().parse("{Enter}{Enter}");
    tytuly_nad_kolumnami("the positions of a document", "CENA_S", "MLEKO ");
    klawisze().parse("{F10}{F10}{F4}{Enter}");
    tytuly_nad_kolumnami("the goods of a group", " KOD ", "MLEKO ");
    klawisze().parse("{F10}{F10}{F10}");
    pozycja(21, "");
}

// Price reductions (item 19): the two lines of each reduction paired in a
// document of several items; a group without its record is named so; the
// document's positions come from the partial repricings, with a removed
// card named so.
TEST_F(Przeceny, ReductionsPairTheirTwoLines) {
    dowod("PRZEC", "20260306", "p", "002", "PR/2", "-8.00");
    obrot("PRZEC", "20260306", "p", "002", "0001", "1", "-4", "5.00");
    obrot("PRZEC", "20260306", "p", "002", "0002", "1", "4", "4.50");    // -20.00 + 18.00
    obrot("PRZEC", "20260306", "p", "002", "0003", "2", "-2", "10.00");
    obrot("PRZEC", "20260306", "p", "002", "0004", "2", "2", "7.00");    // -20.00 + 14.00
    dopisz("S_1/P_CZESC.DBF", {{"DATA", "20260306"}, {"KOD", "    3"}, {"ILOSC", "1"}, {"CENA_D", "3.00"}, {"NOWA_CD", "2.00"}});
    klawisze().parse("2026030120260310{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac(" PRZECENY 2026.03.01 - 2026.03.10 ")) << ekran();
        EXPECT_TRUE(widac(" JEDEN             │       -8.00│     1200.00│     2400.00│ -0.67│ -0.33")) << ekran();
    });
    klawisze().parse("{F4}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("  7│NABIAL                  │     -2.00")) << ekran();
        EXPECT_TRUE(widac("  8│BRAK NR GRUPY           │     -6.00")) << ekran();
        EXPECT_TRUE(widac("   │RAZEM                   │     -8.00")) << ekran();
    });
    klawisze().parse("{Down}{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("2    │SER                           │     2    │     -6.00")) << ekran(); });
    klawisze().parse("{F10}{F10}{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("Kart. zlikwidowana / połączona│    1.000│    3.00│    2.00│    -1.00")) << ekran();
    });
    klawisze().parse("{F10}{F10}{F10}");
    pozycja(19, "");
}

// Price changes (item 20): a log record with an empty ILOSC_S is left out
// of the breakdown; the supplier's name from its record.
TEST_F(Przeceny, PriceChangesLeaveOutAnEmptyQuantity) {
    dowod("ZM_CE", "20260307", "c", "003", "ZC/3", "3.00");
    dopisz("S_1/PRZECENY.DBF", {{"DATA", "20260307"}, {"KOD", "1"}, {"CENA_S", "5.00"}, {"ILOSC_S", "3"},
                                {"CENA_N", "6.00"}, {"ILOSC_N", "3"}});
    dopisz("S_1/PRZECENY.DBF", {{"DATA", "20260307"}, {"KOD", "2"}, {"CENA_S", "1.00"}, {"CENA_N", "9.00"}});
    klawisze().parse("2026030120260310{wait 1}{F5}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("  1│HURTOWNIA AB            │      3.00")) << ekran();
        EXPECT_FALSE(widac("BRAK OZNACZENIA")) << ekran();
    });
    klawisze().parse("{F10}{Enter}{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("MLEKO                         │    3.000│    5.00│    6.00│     3.00")) << ekran(); });
    klawisze().parse("{F10}{F10}{F10}");
    pozycja(20, "");
}

}  // namespace
}  // namespace torva::statistics::testing
