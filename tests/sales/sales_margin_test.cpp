// The purchase value of a period's sales worked out anew from the delivery
// prices, and the repair that runs it over the shops.
#include "tests/sales/day_end_fixture.h"

#include "core/shop_chooser.h"
#include "sales/sales_margin.h"

namespace torva::sales::testing {
namespace {

class SalesMarginTest : public DayEndTest {
protected:
    // Fixture for the recomputation: OB1 rows, a day's purchase value in both GODZINY and DOWODY,
    // and MARZE_OBLICZ run on fresh work areas.
    void wiersz(const char* data, int kod, const char* ro, const char* tresc, const char* ilosc, const char* cena_z,
                const char* cena_d = "3.00") {
        // KOD is left-padded to five characters, so "1" is stored as "    1"; every row gets the
        // same document number "  1" and a CENA_D of 3.00 unless given.
        dopisz("OB1", {{{"KOD", core::pad_left(std::to_string(kod), 5)}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc},
                        {"ILOSC", ilosc}, {"CENA_Z", cena_z}, {"CENA_D", cena_d}, {"DOWOD", "  1"}}});
    }
    // Each day gets the same purchase value in its hourly record and in its document, so the test
    // can see whether both are rewritten.
    void dzien(const char* data, const char* zakup) {
        dopisz("GODZINY", {{{"DATA", data}, {"ZAKUP", zakup}}});
        dopisz("DOWODY", {{{"KONTRAHENT", "VEDUV"}, {"DATA", data}, {"RO", "r"}, {"DOWOD", "  1"}, {"NUMER", "1"},
                           {"ZAKUP_T", zakup}}});
    }
    bool oblicz(const char* od, const char* do_) {
        // Fresh work areas before the run and all of them closed after it, so the test's own reads
        // of the tables see what the computation wrote.
        core::nowe_obszary();
        const bool ok = MARZE_OBLICZ(11, 19, 42, true, od, do_);
        core::obszary().close_all();
        return ok;
    }
    std::string cena_z(const char* data, int kod) {
        // Matches the sale rows (TRESC VEDUV) of the day and goods code, and takes the first of
        // them.
        return gdzie("OB1", {{"DATA", data}, {"KOD", std::to_string(kod)}, {"TRESC", "VEDUV"}})[0]["CENA_Z"];
    }
};

// Each sale takes the price of the newest delivery (RO "p" or "P" with a quantity and a price) up
// to its date. For example, the 13th's 2 units take DOST2's 2.50 and give 5.00, and the 15th's 3 x
// 2.50 plus goods 2's 1 x 0.70 give 8.20.
TEST_F(SalesMarginTest, EachSaleTakesItsLastDeliveryAndEveryDayOfThePeriodItsValue) {
    wiersz("20240310", 1, "p", "DOST1", "10", "2.00");
    wiersz("20240311", 1, "r", "VEDUV", "1", "1.00");  // before the second delivery
    wiersz("20240312", 1, "P", "DOST2", "10", "2.50");
    wiersz("20240313", 1, "p", "PRZEC", "10", "9.99");   // a repricing is no delivery
    wiersz("20240313", 1, "p", "DOST3", "0", "7.77");    // nor one without a quantity
    wiersz("20240313", 1, "p", "DOST4", "5", "0.00");    // nor one without a price
    wiersz("20240313", 1, "r", "VEDUV", "2", "1.00");
    wiersz("20240314", 1, "r", "VEDUV", "1", "2.50");
    wiersz("20240315", 1, "r", "VEDUV", "3", "1.00");
    wiersz("20240315", 2, "r", "VEDUV", "1", "0.70");  // never delivered: keeps its price
    wiersz("20240316", 1, "r", "VEDUV", "4", "1.00");  // after the period
    // Every day, including the 16th outside the period, starts with a value of 0. The 16th keeps 0
    // and its sale keeps 1.00, which shows the period bounds hold.
    for (const char* d : {"20240311", "20240313", "20240314", "20240315", "20240316"}) dzien(d, "0");
    ASSERT_TRUE(oblicz("20240311", "20240315"));
    const struct {
        const char* data;
        const char* cena;
        const char* zakup;
    } dni[] = {{"20240311", "2.00", "2.00"}, {"20240313", "2.50", "5.00"}, {"20240314", "2.50", "2.50"},
               {"20240315", "2.50", "8.20"}, {"20240316", "1.00", "0.00"}};
    for (const auto& d : dni) {
        SCOPED_TRACE(d.data);
        EXPECT_EQ(cena_z(d.data, 1), d.cena);
        EXPECT_EQ(gdzie("GODZINY", {{"DATA", d.data}})[0]["ZAKUP"], d.zakup);
        EXPECT_EQ(gdzie("DOWODY", {{"DATA", d.data}})[0]["ZAKUP_T"], d.zakup);
    }
    // Goods 2 never had a delivery, so its sale price stays as written.
    EXPECT_EQ(cena_z("20240315", 2), "0.70");
}

// 2 x 2.00 = 4.00 equals the GODZINY total, so the document's deliberately different 3.00 must
// survive.
TEST_F(SalesMarginTest, ADayWhoseValueIsRightIsLeftAlone) {
    wiersz("20240310", 1, "p", "DOST1", "10", "2.00");
    wiersz("20240311", 1, "r", "VEDUV", "2", "2.00");
    dopisz("GODZINY", {{{"DATA", "20240311"}, {"ZAKUP", "4.00"}}});
    dopisz("DOWODY", {{{"KONTRAHENT", "VEDUV"}, {"DATA", "20240311"}, {"RO", "r"}, {"DOWOD", "  1"}, {"ZAKUP_T", "3.00"}}});
    ASSERT_TRUE(oblicz("20240311", "20240311"));
    EXPECT_EQ(gdzie("DOWODY", {{"DATA", "20240311"}})[0]["ZAKUP_T"], "3.00")
        << "the document is set only when the day's hourly total differs";
}

TEST_F(SalesMarginTest, ATableThatCannotBeOpenedEndsWithFalse) {
    // Without GODZINY the computation must report failure; the scripted Enter after up to 10 s
    // answers whatever the program shows on screen.
    std::filesystem::remove(dir_ / "S_1" / "GODZINY.DBF");
    session_->script().wait_ms(10000).key(console::key::Enter);
    EXPECT_FALSE(oblicz("20240311", "20240311"));
}

TEST_F(SalesMarginTest, AllShopsRunTheComputationShopAfterShopWithTheFlagAlternating) {
    auto& r = core::rs();
    // Three shops; CZYNNE[0] below marks shop 2 inactive, so it gets no call.
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                       {2, "DWA", true, "", false, "", false},
                       {3, "TRZY", true, "", false, "", false}};
    core::zbuduj_tab_s();
    r.CZYNNE[0] = {true, false, true};
    r.NR_SKLEPU = core::kWszystkieSklepy;
    std::vector<std::string> wywolania;
    // The period 11 to 13 March.
    session_->script().parse("2024031120240313");
    // The callback records the shop in NRMAG at each call and the flag it got. The expected list
    // shows the first active shop with the flag set and the next without it.
    MARZA_ZREALIZOWANA([&](int, int, int, bool cien, const std::string& od, const std::string& do_) {
        wywolania.push_back(std::to_string(core::rs().NRMAG) + (cien ? " cien " : " bez ") + od + "-" + do_);
        return true;
    });
    EXPECT_EQ(wywolania, (std::vector<std::string>{"1 cien 20240311-20240313", "3 bez 20240311-20240313"}));
}

}  // namespace
}  // namespace torva::sales::testing
