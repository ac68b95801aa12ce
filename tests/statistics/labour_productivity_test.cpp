// Labour productivity (statistics item 18) through the menu: the posts
// imported from the personnel system, the posts the operator enters, and
// the comparison of the shops with its totals, against figures worked out
// by hand.
#include "tests/programs/zirezu_fixture.h"

#include "sim/siblings/sibling_systems.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class Wydajnosc : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("F");
        sklepy({{1, "JEDEN", true, "AAA", false, "", false},
                {2, "DWA", true, "BBB", false, "", false},
                {3, "TRZY", true, "CCC", false, "", false}},
               1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        tabele_wspolne(chain, {"ETATY"});
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            if (n != 3) store::create_table(home, *store::find_table(store::Home::Shop, "GODZINY"), chain, {n, false, false});
        }
    }
    void dzien(int sklep, const char* data, const char* sprzedaz = "0", const char* klienci = "0") {
        dopisz("S_" + std::to_string(sklep) + "/GODZINY.DBF",
               {{"DATA", data}, {"GODZINA_24", sprzedaz}, {"KLIENCI_24", klienci}});
    }
    void etat(const char* skrot, const char* mc, const char* etaty, const char* komorka = "", const char* liczyc = "0") {
        dopisz("ETATY.DBF", {{"SKROT", skrot}, {"ROK_MC", mc}, {"ETATY", etaty}, {"KOMORKA", komorka}, {"LICZYC", liczyc}});
    }
    // ETATY as "SKROT ROK_MC ETATY LICZYC KOMORKA" rows in file order.
    std::vector<std::string> etaty() {
        std::vector<std::string> w;
        auto t = xbase::Table::open(dir_ / "ETATY.DBF", {true, true, false}).table;
        auto pole = [&](const char* f) { return core::ALLTRIM(t->text(t->field_or_throw(f))); };
        auto liczba = [&](const char* f) { return core::Decimal::from_field(*t, t->field_or_throw(f)).str(10, 2); };
        for (t->go_top(); !t->eof(); t->skip())
            w.push_back(pole("SKROT") + " " + pole("ROK_MC") + " " + core::ALLTRIM(liczba("ETATY")) + " " +
                        core::ALLTRIM(liczba("LICZYC")) + " " + pole("KOMORKA"));
        return w;
    }
    void menu(const std::string& klawisze_) {
        klawisze().parse(klawisze_);
        zirezu::wykonaj(zirezu::podmenu(6), 18);
        EXPECT_TRUE(klawisze().empty());
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Import (item 2): each person's share of the month rounded before adding;
// no register number or start date counts nothing; an empty end date runs
// to today; hourly data from the 10th gives the shop its months from the
// next one; the current month is never imported; a non-zero ETATY is kept;
// a shop without a department code gets the one typed in.
TEST_F(Wydajnosc, TheImportComputesThePostsOfEveryMonth) {
    std::vector<sim::Pracownik> ludzie = {
        {1, "A", "", "SKL1", 8, "20251116", ""},          // Nov 15/30: 0.50, then 1
        {2, "B", "", "SKL1", 4, "20251116", ""},          // Nov 0.25, then 0.50
        {0, "C", "", "SKL1", 8, "20200101", ""},          // no register number
        {4, "D", "", "SKL1", 8, "", ""},                  // no start date
        {5, "E", "", "SKL1", 8, "20200101", "20251210"},  // Nov 1, Dec 10/31: 0.32
        {6, "F", "", "SKL1", 8, "20251130", "20251130"},  // 1/30: 0.03
        {7, "G", "", "SKL1", 8, "20251130", "20251130"},  // 1/30: 0.03 (together 0.07 unrounded)
        {9, "H", "", "SKL2", 8, "20200101", ""},
        {10, "I", "", "SKL9", 8, "20200101", ""},         // another department
    };
    sim::utworz_kadry(dir_ / "KADRY", ludzie);
    core::rs().DO_KADR = "KADRY";
    dzien(1, "20251101");
    dzien(1, "20251215");
    dzien(1, "20260305");  // the current month
    dzien(2, "20251110");
    dzien(2, "20260201");
    etat("AAA", "202602", "7", "SKL1");
    std::string ekr;
    menu("{Down}{Enter}SKL2{Enter}{wait 1}" "{F10}{Esc}");
    EXPECT_EQ(etaty(), (std::vector<std::string>{"AAA 202602 7.00 0.00 SKL1", "AAA 202511 1.81 0.00 SKL1",
                                                 "AAA 202512 1.82 0.00 SKL1", "AAA 202601 1.50 0.00 SKL1",
                                                 "BBB 202512 1.00 0.00 SKL2", "BBB 202601 1.00 0.00 SKL2",
                                                 "BBB 202602 1.00 0.00 SKL2"}));
    // A second import changes nothing; the shop's code is now known.
    menu("{Down}{Enter}{wait 1}{F10}{Esc}");
    EXPECT_EQ(etaty().size(), 7u);
    EXPECT_EQ(etaty()[1], "AAA 202511 1.81 0.00 SKL1");
}

// Without the personnel system the import stops before writing anything.
TEST_F(Wydajnosc, TheImportNeedsThePersonnelSystem) {
    dzien(1, "20251101");
    std::string e;
    klawisze().parse("{Down}{Enter}{wait 1}");
    klawisze().then([&] { e = ekran(); });
    menu("{Enter}{Esc}");
    EXPECT_NE(e.find("Brak dostępu do systemu"), std::string::npos) << e;
    EXPECT_NE(e.find("\"KADRY\""), std::string::npos) << e;
    EXPECT_TRUE(etaty().empty());
}

// A month whose row another station holds is not stored: the import says
// so, and the next import completes it.
TEST_F(Wydajnosc, AHeldMonthIsCompletedByTheNextImport) {
    sim::utworz_kadry(dir_ / "KADRY", {{1, "A", "", "SKL1", 8, "20200101", ""}});
    core::rs().DO_KADR = "KADRY";
    dzien(1, "20260101");
    dzien(1, "20260201");
    etat("ZZZ", "202001", "1");  // record 1 is the append semaphore
    etat("AAA", "202601", "0", "SKL1");
    auto inny = xbase::Table::open(dir_ / "ETATY.DBF", {.shared = true}).table;
    ASSERT_TRUE(inny);
    inny->go(2);
    ASSERT_EQ(inny->lock_record(), xbase::LockStatus::Ok);
    std::string e;
    klawisze().parse("{Down}{Enter}{wait 1}");
    klawisze().then([&] { e = ekran(); });
    menu("{Enter}{F10}{Esc}");
    EXPECT_NE(e.find("Nie zapisano miesięcy: 1"), std::string::npos) << e;
    EXPECT_EQ(etaty(), (std::vector<std::string>{"ZZZ 202001 1.00 0.00 ", "AAA 202601 0.00 0.00 SKL1",
                                                 "AAA 202602 1.00 0.00 SKL1"}));
    inny->close();
    menu("{Down}{Enter}{wait 1}{F10}{Esc}");
    EXPECT_EQ(etaty(), (std::vector<std::string>{"ZZZ 202001 1.00 0.00 ", "AAA 202601 1.00 0.00 SKL1",
                                                 "AAA 202602 1.00 0.00 SKL1"}));
}

// The comparison of the latest month: the totals divide the totals; a shop
// without the month shows a blank row. LICZYC 3.5 entered through the
// correction replaces ETATY 4.2 in every quotient, and 0 lets ETATY count
// again; "-" shows the month before, "+" past the latest only sounds a tone.
TEST_F(Wydajnosc, TheComparisonAndTheCorrection) {
    dzien(1, "20260201", "700.00", "70");
    dzien(1, "20260215", "350.00", "35");
    dzien(1, "20260115", "99.00", "9");
    dzien(2, "20260210", "400.00", "40");
    etat("AAA", "202601", "4.2", "SKL1");
    etat("AAA", "202602", "4.2", "SKL1");
    etat("BBB", "202602", "2", "SKL2");
    auto porownaj = [&](const char* jeden, const char* razem) {
        klawisze().parse("{Home}{Enter}{wait 1}");
        klawisze().then([&, jeden, razem] {
            EXPECT_TRUE(widac("2026 - Luty")) << ekran();
            EXPECT_TRUE(widac(jeden)) << ekran();
            EXPECT_TRUE(widac("DWA                │     400.00│   2   │     40│    200│     20│  10.0")) << ekran();
            EXPECT_TRUE(widac("TRZY               │           │       │       │       │       │      ")) << ekran();
            EXPECT_TRUE(widac(razem)) << ekran();
        });
    };
    porownaj("JEDEN              │    1050.00│   4.20│    105│    250│     25│  10.0",
             "    1450.00│   6.20│    145│    234│     23│  10.0");
    klawisze().parse("+{wait 1}");
    klawisze().then([&] { EXPECT_EQ(session_->backend().sounds().back().first, 3100); });
    klawisze().parse("-{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026 - Styczeń")) << ekran();
        EXPECT_TRUE(widac("JEDEN              │      99.00│   4.20│      9│     24│      2│  11.0")) << ekran();
    });
    klawisze().parse("{F10}");
    // The correction: shop JEDEN, its last month, 3.5.
    klawisze().parse("{Down}{Down}{Enter}{wait 1}{Enter}{Enter}3.5{Enter}{F10}{F10}");
    porownaj("JEDEN              │    1050.00│   3.50│    105│    300│     30│  10.0",
             "    1450.00│   5.50│    145│    264│     26│  10.0");
    klawisze().parse("{F10}");
    klawisze().parse("{Down}{Down}{Enter}{wait 1}{Enter}{Enter}0{Enter}{F10}{F10}");
    porownaj("JEDEN              │    1050.00│   4.20│    105│    250│     25│  10.0",
             "    1450.00│   6.20│    145│    234│     23│  10.0");
    menu("{F10}{Esc}");
    EXPECT_EQ(etaty()[1], "AAA 202602 4.20 0.00 SKL1");
}

// A shop's months with the chart, and the printout of the comparison
// ordered by sales per post.
TEST_F(Wydajnosc, AShopsMonthsTheChartAndThePrintout) {
    dzien(1, "20260115", "800.00", "80");
    dzien(1, "20260201", "1050.00", "105");
    dzien(2, "20260210", "400.00", "40");
    etat("AAA", "202601", "2", "SKL1");
    etat("AAA", "202602", "4.2", "SKL1");
    etat("BBB", "202602", "1", "SKL2");
    const auto lpt = drukarka_w_pliku();
    klawisze().parse("{Enter}{wait 1}{Enter}{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026│01│    800.00│   2   │     80│    400│     40│  10.00")) << ekran();
        EXPECT_TRUE(widac("2026│02│   1050.00│   4.20│    105│    250│     25│  10.00")) << ekran();
    });
    // F5: the chart (the chart program is missing here: its message), then
    // the comparison by sales per post printed.
    klawisze().parse("{F5}{wait 1}{Enter}{F10}{Right}{Right}{Right}{Right}{F5}{wait 1}{F10}{Esc}");
    menu("");
    std::ifstream gra(dir_ / "_TEST1.GRA", std::ios::binary);
    std::string wykres((std::istreambuf_iterator<char>(gra)), {});
    EXPECT_NE(wykres.find("\r\n2\r\n2\r\nJEDEN\r\n"), std::string::npos) << wykres;  // the smaller of 12 and 2, then 2
    EXPECT_NE(wykres.find("   400:   400:01/26:"), std::string::npos) << wykres;
    std::ifstream f(lpt, std::ios::binary);
    std::string druk((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(druk.find("WYDAJNO"), std::string::npos) << druk;
    EXPECT_NE(druk.find("2026 - Luty"), std::string::npos) << druk;
    EXPECT_LT(druk.find("DWA"), druk.find("JEDEN")) << druk;  // 400 a post before 250
    EXPECT_NE(druk.find("SPRZEDA"), std::string::npos);
    EXPECT_NE(druk.find("NA 1 ETAT"), std::string::npos) << druk;
}

// Staff rows without any readable hourly table leave no month to compare;
// an empty staff table asks for the import first.
TEST_F(Wydajnosc, NothingToCompare) {
    std::string e;
    klawisze().parse("{Enter}{wait 1}");
    klawisze().then([&] { e = ekran(); });
    menu("{Enter}{Esc}");
    EXPECT_NE(e.find("Brak danych o zatrudnieniu."), std::string::npos) << e;
    EXPECT_NE(e.find("Wykonaj pkt 2 lub 3"), std::string::npos) << e;
    etat("CCC", "202602", "3", "SKL3");
    klawisze().parse("{Enter}{wait 1}");
    klawisze().then([&] { e = ekran(); });
    menu("{Enter}{Esc}");
    EXPECT_NE(e.find("Brak danych o sprzedaży sklepów."), std::string::npos) << e;
}

}  // namespace
}  // namespace torva::statistics::testing
