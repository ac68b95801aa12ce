// The packaging order of the Posnet registers (register menu item 18) and
// the chain's fiscal-memory occupancy (service menu item 10 for all shops).
#include "tests/programs/readback_fixture.h"

#include "core/shops.h"
#include "devices/posnet.h"
#include "core/codepages.h"
#include "sim/posnet_sim.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/mazovia.h"

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;

class Opakowania : public OdczytTest {
protected:
    void SetUp() override {
        OdczytTest::SetUp();
        sim_ = std::make_shared<sim::PosnetSymulator>();
        // The simulator's registers are reached by their plain addresses, while the device table
        // below gives them zero-padded; the writes that land in kasa2_ and kasa3_ show the program
        // matches the two forms.
        kasa2_ = &sim_->dodaj_kase("192.168.1.12", "6666", "2");
        kasa3_ = &sim_->dodaj_kase("192.168.1.13", "6666", "3");
        ustaw_biblioteke_posnet(sim_);
        // Devices 1 to 3 are listed, but only 2 and 3 are typed "P", so only those two take part
        // in the Posnet packaging writes.
        urzadzenia({1, 2, 3}, {{2, "P"}, {3, "P"}},
                   {{2, {"192.168.001.012", "6666"}}, {3, {"192.168.001.013", "6666"}}});
        karta({{"KOD", "81"}, {"RODZAJT", "O"}, {"NAZWA", "BUTELKA A"}, {"SKROT_2", "BUT A"}, {"CENA_D", "0.50"}});
        karta({{"KOD", "82"}, {"RODZAJT", "O"}, {"NAZWA", "SKRZYNKA"}, {"SKROT_2", "SKRZ"}, {"CENA_D", "12.00"}});
        karta({{"KOD", "83"}, {"RODZAJT", "O"}, {"NAZWA", "BUTELKA B"}, {"SKROT_2", "BUT B"}, {"CENA_D", "0.80"}});
        // Card 84 has no RODZAJT "O", so it never enters the packaging order; the expected lists
        // hold only 81, 82 and 83.
        karta({{"KOD", "84"}, {"NAZWA", "PIWO"}});
        // The order saved before: 82, 81 (83 is new).
        auto t = xbase::Table::create(dir_ / "S_1" / "OPAK.DBF", {{"KOD", 'C', 5, 0}});
        // Codes go in right-aligned to the field's width of 5, as the program stores them; the
        // readback compares them without the padding.
        for (const char* k : {"   82", "   81"}) {
            t.table->append_blank();
            t.table->set_text(0, k);
        }
        t.table->close();
    }
    void TearDown() override {
        // Posnet is closed before the simulated library is detached, and both happen before the
        // base teardown.
        ZAKONCZ_POSNET();
        ustaw_biblioteke_posnet(nullptr);
        OdczytTest::TearDown();
    }
    void pozycja_18(std::string_view klawisze) {
        // The leading keys walk from main menu item 5 to the packaging item, the test's own keys
        // follow, and the final F10 leaves.
        session_->script().parse("{Enter}{wait 1}{End}{Enter}{wait 1}").parse(klawisze).parse("{wait 1}{F10}");
        zirezu::wykonaj(zirezu::menu_glowne(), 5);
    }
    std::vector<std::string> kody(const sim::PosnetKasa& k) {
        std::vector<std::string> w;
        // Prices arrive in the register's minor units: CENA_D 0.50 becomes "50" and 12.00 becomes
        // "1200".
        for (const auto& [rekord, o] : k.opakowania) w.push_back(std::to_string(rekord) + ":" + o.kod + ":" + o.cena);
        return w;
    }
    std::vector<std::string> zapisane() {
        std::vector<std::string> w;
        for (auto& p : rekordy("S_1/OPAK.DBF", {"KOD"})) w.push_back(p["KOD"]);
        return w;
    }
    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa2_ = nullptr;
    sim::PosnetKasa* kasa3_ = nullptr;
};

TEST_F(Opakowania, SavedOrderWithTheNewCardLastGoesToEveryPosnetRegister) {
    // Record 7 is a leftover that must be gone afterwards, since the expected list holds only
    // records 1 to 3.
    kasa2_->opakowania[7] = {"STARE", "99", "10"};
    pozycja_18("{F5}{wait 1}{F10}");
    EXPECT_EQ(zapisane(), (std::vector<std::string>{"82", "81", "83"}));
    // Record numbers follow the saved order: 82 is first at 12.00 → "1:82:1200", and the new 83 is
    // last.
    const std::vector<std::string> oczekiwane{"1:82:1200", "2:81:50", "3:83:80"};
    EXPECT_EQ(kody(*kasa2_), oczekiwane) << "the old packaging records deleted first";
    EXPECT_EQ(kody(*kasa3_), oczekiwane);
    EXPECT_EQ(kasa2_->opakowania[1].nazwa, core::POL("82... SKRZ", 2, 5));
    // No register connection is left open after the run.
    EXPECT_EQ(sim_->otwarte(), 0);
}

TEST_F(Opakowania, HomeMovesUpAndAFailedWriteStopsAtThatRegister) {
    // Only register 3 fails, on its packaging write; register 2 is written first and completes.
    kasa3_->bledy[PosnetZadanie::ZapisOpak] = sim::kPosnetZleDane;
    // 81 (second) up; then 81 down again and back up: ends first.
    pozycja_18("{Down}{Home}{End}{Home}{F5}{wait 1}{Enter}{wait 1}{F10}");
    // The order file is saved before any register is written, so a failing register does not undo
    // it.
    EXPECT_EQ(zapisane(), (std::vector<std::string>{"81", "82", "83"})) << "the order stays saved";
    EXPECT_EQ(kody(*kasa2_), (std::vector<std::string>{"1:81:50", "2:82:1200", "3:83:80"}));
    EXPECT_TRUE(kody(*kasa3_).empty()) << "stopped at its first failing write";
    std::string s = pokazane();
    EXPECT_NE(s.find(std::to_string(sim::kPosnetZleDane) + " -  NIEZNANY BŁĄD"), std::string::npos);
}

class PamiecFiskalna : public OdczytTest {
protected:
    struct Raport {
        int sklep;
        const char* kasa;
        const char* data;
        const char* nr_rap;
        const char* rekord;
        const char* gener;
    };
    void raporty(std::initializer_list<Raport> r) {
        // Both shops get an empty RAP_FISK table, even a shop without report rows.
        for (int s : {1, 2}) {
            std::filesystem::create_directories(dir_ / ("S_" + std::to_string(s)));
            store::create_table(dir_ / ("S_" + std::to_string(s)),
                                *store::find_table(store::Home::Shop, "RAP_FISK"), chain_, {s, false, false});
        }
        for (const auto& x : r)
            dopisz("S_" + std::to_string(x.sklep) + "/RAP_FISK.DBF",
                   {{"KASA", x.kasa}, {"DATA", x.data}, {"NR_RAP", x.nr_rap}, {"REKORD", x.rekord}, {"GENER", x.gener}});
    }
};

TEST_F(PamiecFiskalna, RemainingRecordsPerRegisterAndTheExpectedEnd) {
    auto& r = core::rs();
    r.MOZLIWOSCI = "LP";
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false},
                       {3, "TRZY", true, "", false, "", false}};
    core::zbuduj_tab_s();
    core::ZMIENNE(1);
    chain_.shops = {{1, false, false}, {2, false, false}};
    raporty({
        {1, " 1", "20261201", "  50", " 100", "2"},  // two on the latest date: the smaller remaining
        {1, " 1", "20261201", "  90", " 200", "2"},
        {1, " 2", "20261201", "  10", "  18", "1"},  // generation 1
        {1, " 3", "20261201", " 100", " 300", "2"},  // records >= 3 x reports: the report limit
        {1, " 4", "20261130", "   5", "  10", "2"},  // an earlier date
        {2, " 1", "20261205", " 700", "2000", "2"},
    });
    std::string ramka, tabela;
    session_->script()
        .parse("{Ctrl+F2}{wait 1}")
        .then([&] { ramka = pokazane(); })
        .parse("{F2}{wait 1}")
        .then([&] { tabela = session_->dump(); })
        .parse("{Esc}{wait 1}{Down}{Down}{wait 1}{F10}");
    zirezu::wykonaj(zirezu::podmenu(18), 10);
    struct Linia {
        const char* nazwa;
        const char* tekst;
    };
    // The last column is the fourth less the records (register 1: 2058 − 200 = 1858; register 2:
    // 3018 − 18 = 3000), or, where records reach 3 × reports, less the reports (register 3: 300 ≥
    // 300, so 1830 − 100 = 1730).
    const Linia linie[] = {
        {"smaller remaining kept", " 1 │         90 │        200 │       2058 │       1858"},
        {"generation 1", " 2 │         10 │         18 │       3018 │       3000"},
        {"report limit", " 3 │        100 │        300 │       1830 │       1730"},
    };
    for (const auto& l : linie) EXPECT_NE(ramka.find(l.tekst), std::string::npos) << l.nazwa;
    EXPECT_EQ(ramka.find(" 4 │"), std::string::npos) << "earlier dates ignored";
    // By date: shop 2's register first (58 days), then shop 1's 3, 1, 2.
    auto p = [&](const char* t) { return tabela.find(t); };
    ASSERT_NE(p("DWA"), std::string::npos) << tabela;
    // Shop 1's registers follow in rising remaining count: 3 (1730), then 1 (1858), then 2 (3000).
    EXPECT_LT(p("DWA"), p("│  3 │"));
    EXPECT_LT(p("│  3 │"), p("│  1 │   1858"));
    EXPECT_LT(p("│  1 │   1858"), p("│  2 │"));
    EXPECT_NE(p("2027.02.09"), std::string::npos) << "2026-12-13 + 58 days";
    // The run over the shops leaves the shop that was current before it.
    EXPECT_EQ(r.NRMAG, 1);
    EXPECT_EQ(r.SCIEZKA, "S_1/");
}

}  // namespace
}  // namespace torva::devices::testing
