// A stocktaking from start to settlement through ZIREZU's menus: a shop with
// a delivery and a day's sales starts its period, a plain sheet is typed,
// printed, continued and corrected, a control-strip page joins it; the
// settlement sets the count of both pages against the books by the
// fixture's own sums, and a later sale carries the running stock on from
// the count.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <fstream>
#include <map>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuRozliczenieRemanentu : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 9, 0, 0, 0});
        stanowisko("EGJ");
        core::rs().FIRMA = "FIRMA TESTOWA";
        sklepy({{1, "JEDEN", true, "", false, "RADOM", false}});
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_wspolne(chain, {"JEDNOSTK", "ZAKRES", "GRUPY", "DOSTAWCA", "MA", "KODY", "PARAMETR"});
        // The cards and the documents as the shop indexing leaves them.
        for (const char* t : {"MA{n}", "DOWODY"}) tabela_po_indeksowaniu(chain, chain.shops[0], t);
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "OB{n}", "KODY", "KODY_ZW"});
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        naglowek({{"DATAR", "20240110"}, {"DATA", "20240110"}});
        // MLEKO: 10 delivered, 4 sold before the stocktaking; BUTELKA is packaging
        dopisz("S_1/MA1.DBF", {{"KOD", "   12"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"VAT", "8"},
                               {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}, {"ILOSCK2", "6"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "   13"}, {"NAZWA", "BUTELKA"}, {"VAT", "23"}, {"CENA_D", "0.50"},
                               {"CENA_Z", "0.40"}, {"RODZAJT", "O"}});
        dopisz("S_1/DOWODY.DBF", {{"DATA", "20240201"}, {"RO", "p"}, {"KONTRAHENT", "DOST1"}, {"NUMER", "FV1"},
                                  {"DOWOD", "  1"}, {"TOWARY_Z", "28.00"}, {"TOWARY_D", "35.00"}});
        dopisz("S_1/DOWODY.DBF", {{"DATA", "20240301"}, {"RO", "r"}, {"KONTRAHENT", "VEDUV"}, {"NUMER", "1"},
                                  {"DOWOD", "  1"}, {"TOWARY_Z", "11.20"}, {"TOWARY_D", "14.00"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240201"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"DOWOD", "  1"},
                               {"ILOSC", "10"}, {"STAN", "10"}, {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240301"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                               {"ILOSC", "4"}, {"STAN", "6"}, {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}});
        drukarka_ = drukarka_w_pliku("drukarka.prn");
    }
    void TearDown() override {
        zegar_.reset();
        ZirezuTest::TearDown();
    }
    std::string wydruk() {
        std::ifstream f(drukarka_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return text::mazovia_to_utf8(s.str());
    }
    std::unique_ptr<sys::FrozenClock> zegar_;
    fs::path drukarka_;
};

TEST_F(ZirezuRozliczenieRemanentu, FromThePeriodsStartToTheSettlement) {
    // Item 2: the period starts today; a plain page (MLEKO 5, BUTELKA 2)
    // closed and printed in one fast copy (the wait keeps the keys after it
    // from the print job's clearing of the keyboard).
    klawisze()
        .parse("{Enter}{Enter}tt{F2}{F2}12{Enter}5{Enter}13{Enter}2{Enter}{Esc}t")
        .parse("1{Enter}{wait 1}")  // one copy, fast
        .parse("{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const std::string w = wydruk();
    EXPECT_NE(w.find("SPIS Z NATURY - 2024.03.15"), std::string::npos) << w;
    EXPECT_NE(w.find("STRONA 1"), std::string::npos) << w;
    EXPECT_NE(w.find("MLEKO"), std::string::npos);

    // The page continued (the crews list, empty, passed with F2) and MLEKO
    // corrected to 7; no copies this time.
    klawisze().parse("{Enter}{Enter}t{F2}{Enter}{F8}{F8}7{Enter}{Esc}{Esc}t0{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(wydruk(), w);

    // A crew typed into the list turns the register to the control strip:
    // the next page ("KOLEJNA", page 2) counts BUTELKA 4 at position 2 and
    // MLEKO 3 at position 1, takes the crew and is printed as a strip.
    const std::string osiem = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
    bool sumy = false;
    klawisze()
        .parse("{Enter}{Enter}t{Enter}KOWALSKI" + osiem + "{F2}{F2}{F2}")
        .parse("13{Enter}4{Enter}2{Enter}12{Enter}3{Enter}1{Enter}{Esc}")
        .then([&] { sumy = widac("SUMY KONTROLNE") && widac("7.000") && widac("Brak pozycji") && widac("3 4 5 6"); })
        .parse("t1{Enter}{wait 1}{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(sumy) << ekran();
    const std::string pasek = wydruk().substr(w.size());
    EXPECT_NE(pasek.find("PASEK KONTROLNY - 2024.03.15"), std::string::npos) << pasek;
    EXPECT_NE(pasek.find("STRONA 2"), std::string::npos) << pasek;
    EXPECT_NE(pasek.find("BUTELKA"), std::string::npos) << pasek;
    const auto d = rekordy("S_1/DOWODY.DBF", {"NUMER", "KOSZTY", "TOWARY_Z", "TOWARY_D", "OPAKOW_Z", "OPAKOW_D"});
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3], (Pola{{"NUMER", "2"}, {"KOSZTY", "\x01"}, {"TOWARY_Z", "8.40"}, {"TOWARY_D", "10.50"},
                          {"OPAKOW_Z", "1.60"}, {"OPAKOW_D", "2.00"}}));
    {
        const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "RO", "DOWOD", "ILOSC", "LP"});
        ASSERT_EQ(ob.size(), 6u);
        EXPECT_EQ(ob[4], (Pola{{"KOD", "13"}, {"RO", "s"}, {"DOWOD", "2"}, {"ILOSC", "4.000"}, {"LP", "0002"}}));
        EXPECT_EQ(ob[5], (Pola{{"KOD", "12"}, {"RO", "s"}, {"DOWOD", "2"}, {"ILOSC", "3.000"}, {"LP", "0001"}}));
    }

    // Item 6: the count of both pages, 10 x 3.50 and 6 x 0.50 of packaging,
    // against the books 35.00 delivered less 14.00 sold.
    std::string e;
    klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{F10}");
    wykonaj(podmenu(3), 6);
    EXPECT_NE(e.find("ROZLICZENIE INWENTARYZACJI Z DNIA 2024.03.15"), std::string::npos) << e;
    EXPECT_NE(e.find(" WARTOŚĆ WG SPISU   │         35.00│          3.00│         38.00"), std::string::npos) << e;
    EXPECT_NE(e.find(" WARTOŚĆ KSIĘGOWA   │         21.00│          0.00│         21.00"), std::string::npos) << e;
    EXPECT_NE(e.find(" NADWYŻKI           │         14.00│          3.00│         17.00"), std::string::npos) << e;
    EXPECT_NE(e.find(" BRAKI              │          0.00│          0.00│          0.00"), std::string::npos) << e;

    // A sale of 3 the day after: the stock recount (receipts item 28, without
    // reindexing) carries the running stock on from the count of 7 + 3.
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240316"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  2"},
                           {"ILOSC", "3"}, {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}});
    klawisze().parse("{wait 1}n{wait 10}");
    wykonaj(podmenu(1), 28);
    const auto ob = rekordy("S_1/OB1.DBF", {"DATA", "RO", "ILOSC", "STAN"});
    ASSERT_FALSE(ob.empty());
    EXPECT_EQ(ob.back(), (Pola{{"DATA", "20240316"}, {"RO", "r"}, {"ILOSC", "3.000"}, {"STAN", "7.000"}}));
}

}  // namespace
}  // namespace torva::zirezu::testing
