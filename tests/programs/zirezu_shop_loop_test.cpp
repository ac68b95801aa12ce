// Submenu 2's shop loop: the shops chosen, each one's register lists, the
// shop sales routine per shop, the shops whose day summary was not done, and
// the reading items that wait for no background register job.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/shop_loop.h"
#include "sys/clock.h"

#include "sys/mazovia.h"

#include <map>
#include <vector>

namespace torva::zirezu::testing {
namespace {

using namespace torva::text::literals;

// Fixture with three listed shops, all link-marked, and recorders registered for the three
// routines the loop may start. TearDown unregisters them before the base TearDown, so later tests
// in the same process do not find them.
class ZirezuPetla : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        auto& r = core::rs();
        stanowisko("ABCDEFGHIJKLMNOP");
        // The list is filled before core::zbuduj_tab_s() is called, the same order the other
        // fixtures here use after they change LISTA_SKLEPOW.
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", false, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 3; ++i) core::oznacz_lacznosc(i);
        // Shop 1: registers 1 and 3 configured, readout files of 1 and 7.
        konfig("S_1", {{"K_1", "1"}, {"K_3", "3"}});
        // Shop 1's expected register digits "137" come from KONFIG's 1 and 3 plus these files'
        // extensions 1 and 7. Register 1, present in both, appears once, and the digits come out
        // ascending.
        std::filesystem::create_directories("S_1/ODCZYTY");
        std::ofstream("S_1/ODCZYTY/Z_KASY.7");
        std::ofstream("S_1/ODCZYTY/Z_KASY.1");
        // Shop 2: register 2; shop 3 has no KONFIG.DBF.
        konfig("S_2", {{"K_2", "2"}});
        // S_3 exists but holds no KONFIG.DBF, so choosing shop 3 is the case where the loop starts
        // no routine.
        std::filesystem::create_directories("S_3");
        for (const char* n : {"SKLEP_", "LACZNIE_ZIREZU", "ODCZYT_SKLEPOW"}) zapisuj(n);
    }
    void TearDown() override {
        for (const char* n : {"SKLEP_", "LACZNIE_ZIREZU", "ODCZYT_SKLEPOW"}) wyrejestruj_akcje(n);
        ZirezuTest::TearDown();
    }
    // Builds a one-record KONFIG.DBF with TEL (set to "COM1") and the one-character columns K_1 to
    // K_5. Only the columns named in `kasy` get their digit; the rest stay blank.
    void konfig(const char* katalog, std::vector<std::pair<const char*, const char*>> kasy) {
        std::filesystem::create_directories(katalog);
        std::vector<xbase::FieldSpec> pola{{"TEL", 'C', 12, 0}};
        for (const char* k : {"K_1", "K_2", "K_3", "K_4", "K_5"}) pola.push_back({k, 'C', 1, 0});
        auto t = xbase::Table::create(dir_ / katalog / "KONFIG.DBF", pola);
        t.table->append_blank();
        t.table->set_text(0, "COM1");
        for (auto& [pole, wartosc] : kasy) t.table->set_text(t.table->field_index(pole), wartosc);
        t.table->close();
    }
    // A stand-in that records "<routine>(<arg>)@<shop>:<register digits>"
    // and does what the test asks of it.
    void zapisuj(const std::string& nazwa) {
        // `nazwa` is captured by value, and NRMAG and KASA_PORT are read when the routine is
        // called, so each entry shows the shop and registers the loop set for that call. For
        // example, shop 1 through item 3 records "SKLEP_(3,T)@1:137".
        zarejestruj_akcje(nazwa, [this, nazwa](std::string_view arg) {
            std::string kasy;
            for (const auto& k : core::rs().KASA_PORT) kasy += k.kasa;
            wywolania_.push_back(nazwa + "(" + std::string(arg) + ")@" + std::to_string(core::rs().NRMAG) + ":" +
                                 kasy);
            // The hook lets a case act from inside the routine, for example to set Esc as the last
            // key or to erase a shop's KONIEC.NIE. It is skipped while empty.
            if (po_wywolaniu_) po_wywolaniu_();
        });
    }
    std::vector<std::string> wywolania_;
    std::function<void()> po_wywolaniu_;
};

// One case: the submenu 2 item, the keys typed, and the routine calls expected in order.
struct Przebieg {
    const char* nazwa;
    int pozycja;
    const char* klawisze;
    bool esc_w_sklepie;  // the shop's routine ends with Esc
    std::vector<std::string> wywolania;
};

TEST_F(ZirezuPetla, TheShopLoopRunsTheShopsRoutineWithItsRegisters) {
    const Przebieg przypadki[] = {
        {"one shop: registers of KONFIG and of the readout files, then the submenu", 3, "{Enter}", false,
         {"SKLEP_(3,T)@1:137"}},
        {"a shop whose KONFIG does not open is skipped", 3, "{Down}{Down}{Enter}", false, {}},
        {"all shops of the mask, the first flagged, then the chooser again", 11, "{Ctrl+F2}{Enter}{Esc}", false,
         {"SKLEP_(11,T)@1:137", "SKLEP_(11,F)@2:2"}},
        {"Esc as the last key of a shop stops the loop", 11, "{Ctrl+F2}{Esc}", true,
         {"SKLEP_(11,T)@1:137"}},
        {"invoices take one shop and pass F", 10, "{Down}{Enter}", false, {"SKLEP_(10,F)@2:2"}},
        {"all shops of item 1: the chain's monitor, then the chooser again", 1, "{Ctrl+F2}{Esc}", false,
         {"LACZNIE_ZIREZU(F)@0:"}},
        {"Esc in the chooser", 5, "{Esc}", false, {}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        wywolania_.clear();
        // Run state is reset per case so a shop or register list from the previous case cannot
        // leak into this one's records. Item 1 over all shops expects "@0:", meaning NRMAG 0 and
        // no registers.
        core::rs().NR_SKLEPU = 0;
        core::rs().NRMAG = 0;
        core::rs().KASA_PORT.clear();
        // The marker is recreated each time; only item 1's case checks that it is gone afterwards.
        std::ofstream("_TEST1.AKT");
        po_wywolaniu_ = [&] {
            // With Esc as the last key, the all-shops case stops after shop 1 and records a single
            // call.
            if (p.esc_w_sklepie) console::console().set_last_key(console::key::Esc);
            // Shop 2's mark survives, so in the all-shops case of item 11 the not-done list
            // appears and takes the {Enter} typed before the chooser's {Esc}.
            std::filesystem::remove("S_1/KONIEC.NIE");  // shop 1's summary always done
        };
        klawisze().parse(p.klawisze);
        wykonaj(podmenu(2), p.pozycja);
        // Both the exact call list and an empty key script are required; a leftover key shows the
        // loop stopped before the keys expected it to.
        EXPECT_EQ(wywolania_, p.wywolania);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        if (p.pozycja == 1) {
            EXPECT_FALSE(std::filesystem::exists("_TEST1.AKT"));
        }
        klawisze() = console::KeyScript{};
    }
}

TEST_F(ZirezuPetla, TheDaySummaryListsTheShopsWhoseMarkSurvived) {
    // Shop 1's routine finishes its summary (erases the mark); shop 2's does
    // not. Each routine runs under the progress box with its shop's name.
    std::vector<std::string> postep;
    // Rows 7 to 11 are joined and searched for the current shop's name: "JEDEN" when NRMAG is 1,
    // otherwise "DWA".
    po_wywolaniu_ = [&] {
        std::filesystem::remove("S_1/KONIEC.NIE");
        std::string pole;
        for (int w = 7; w <= 11; ++w) pole += session_->row(w);
        postep.push_back(pole.find(core::rs().NRMAG == 1 ? "JEDEN" : "DWA") != std::string::npos ? "jest" : "brak");
    };
    bool lista = false;
    klawisze()
        .parse("{Ctrl+F2}")
        .then([&] { lista = widac("NIE WYKONANO") && widac("DWA") && !widac("JEDEN"); })
        .parse("{Enter}{Esc}");
    wykonaj(podmenu(2), 11);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_EQ(wywolania_.size(), 2u);
    EXPECT_EQ(postep, (std::vector<std::string>{"jest", "jest"}));
    // The loop writes the mark itself, since the hook only removes marks. The first line of the
    // surviving mark holds today's date.
    std::ifstream f("S_2/KONIEC.NIE");
    std::string znacznik;
    std::getline(f, znacznik);
    EXPECT_EQ(znacznik, sys::today().text());

    // Every summary done: no list, straight back to the chooser.
    po_wywolaniu_ = [&] {
        std::filesystem::remove("S_1/KONIEC.NIE");
        std::filesystem::remove("S_2/KONIEC.NIE");
    };
    // Starting true makes the assertion fail unless the check runs and finds no list.
    lista = true;
    klawisze().parse("{Ctrl+F2}").then([&] { lista = widac("NIE WYKONANO"); }).parse("{Esc}");
    wykonaj(podmenu(2), 11);
    EXPECT_FALSE(lista);
    EXPECT_TRUE(klawisze().empty());
}

TEST_F(ZirezuPetla, TheHelpPageFollowsTheScreenInFront) {
    int w_wyborze = 0, w_akcji = 0;
    po_wywolaniu_ = [&] { w_akcji = core::rs().POMOC_NR; };
    // PODMENU(2) drives the submenu itself. Two Downs and Enter choose item 3 (hence "(3,T)"), the
    // check runs in the shop chooser, Enter picks shop 1, and Esc leaves the submenu.
    klawisze()
        .parse("{Down}{Down}{Enter}")
        .then([&] { w_wyborze = core::rs().POMOC_NR; })
        .parse("{Enter}{Esc}");
    PODMENU(2);
    EXPECT_EQ(w_wyborze, 999) << "the shop chooser's page";
    EXPECT_EQ(w_akcji, 20) << "the submenu's page once the shop is chosen";
    EXPECT_EQ(core::rs().POMOC_NR, 0) << "the page before the submenu comes back";
    EXPECT_EQ(wywolania_, std::vector<std::string>{"SKLEP_(3,T)@1:137"});
}

TEST_F(ZirezuPetla, TheLinkErrorReportGoesShopAfterShopUntilAllOrLeave) {
    for (const char* n : {"BLEDY_TRANSMISJI", "LACZNIE_BLEDY_TRANSMISJI"}) zapisuj(n);
    // The first case picks shop 1, then shop 2, then all shops. The whole-chain report records
    // NRMAG 2, left by the last pick. The second case relies on that state: its single Enter
    // records shop 2.
    const std::pair<const char*, std::vector<std::string>> przypadki[] = {
        {"{Enter}{Down}{Enter}{Ctrl+F2}",
         {"BLEDY_TRANSMISJI()@1:", "BLEDY_TRANSMISJI()@2:", "LACZNIE_BLEDY_TRANSMISJI()@2:"}},
        {"{Enter}{Esc}", {"BLEDY_TRANSMISJI()@2:"}},
    };
    for (const auto& [k, oczekiwane] : przypadki) {
        SCOPED_TRACE(k);
        wywolania_.clear();
        klawisze().parse(k);
        wykonaj(podmenu(18), 8);
        EXPECT_EQ(wywolania_, oczekiwane);
        EXPECT_TRUE(klawisze().empty());
    }
    // Removed here, not in TearDown, because only this test registers these two names.
    for (const char* n : {"BLEDY_TRANSMISJI", "LACZNIE_BLEDY_TRANSMISJI"}) wyrejestruj_akcje(n);
}

TEST_F(ZirezuPetla, TheDiskBoxStopsTheClockWhereTheShopAsksForIt) {
    auto& con = console::console();
    for (bool zegar_ql : {true, false}) {
        SCOPED_TRACE(zegar_ql ? "ZEGAR.QL" : "no ZEGAR.QL");
        // The file is removed first so the second pass really has no ZEGAR.QL.
        std::filesystem::remove("S_1/ZEGAR.QL");
        if (zegar_ql) std::ofstream("S_1/ZEGAR.QL");
        core::ZMIENNE(1);
        con.start_clock(0, 72, console::parse_colour("GR+/B"));
        // Each flag starts at the value that fails its assertion, so a check that never runs
        // cannot pass.
        bool w_okienku = !zegar_ql, pusto = false, potem = false;
        klawisze()
            .parse("{F12}")
            .then([&] {
                // With ZEGAR.QL the clock stops and its eight columns at row 0 are blank while the
                // box is shown. Either way it runs again once the box is closed.
                w_okienku = con.clock_running();
                pusto = session_->text(0, 72, 8) == "        ";
                EXPECT_TRUE(widac("Wolne miejsce"));
            })
            .parse("{Enter}")
            .then([&] { potem = con.clock_running(); })
            .parse("{Esc}");
        PODMENU(16);
        EXPECT_EQ(w_okienku, !zegar_ql);
        EXPECT_EQ(pusto, zegar_ql);
        EXPECT_TRUE(potem);
        // Stopped so the next pass and later tests start without a running clock.
        con.stop_clock();
    }
}

struct Punkty {
    const char* nazwa;
    bool wlaczone;        // KONF_PKT.DBF exists
    bool jest_procedura;  // the item's routine has joined
    const char* komunikat;
};

TEST_F(ZirezuPetla, ThePointsItemsNeedTheLoyaltySystem) {
    const Punkty przypadki[] = {
        {"points on", true, true, nullptr},
        {"points off", false, true, "BRAK SYSTEMU PUNKTOWEGO"},
        {"points off, routine not joined", false, false, "BRAK SYSTEMU PUNKTOWEGO"},
        {"points on, routine not joined", true, false, "Funkcja niedostępna"},
    };
    // The items' routines as this test says, whatever an earlier test of the
    // same process put in the table; put back at the end.
    const std::pair<int, const char*> pozycje[] = {{18, "PUNKTY_S"}, {19, "POLICZ_PUNKTY"}};
    // Any registrations already present are saved and removed so each case alone decides whether a
    // routine exists; they are restored at the end of the test.
    std::vector<std::pair<std::string, Akcja>> byly;
    for (const auto& [pozycja, akcja] : pozycje) {
        if (const Akcja* a = znajdz_akcje(akcja)) byly.emplace_back(akcja, *a);
        wyrejestruj_akcje(akcja);
    }
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove("KONF_PKT.DBF");
        if (p.wlaczone) std::ofstream("KONF_PKT.DBF");
        if (p.jest_procedura)
            for (const auto& [pozycja, akcja] : pozycje) zapisuj(akcja);
        // (Item 17 is chosen only where the card system is; the rule is the same.)
        for (const auto& [pozycja, akcja] : pozycje) {
            wywolania_.clear();
            bool komunikat = false;
            // Where a message is expected, the check runs while it is shown and Enter dismisses
            // it, so the key script ends empty.
            if (p.komunikat) klawisze().then([&] { komunikat = widac(p.komunikat); }).parse("{Enter}");
            wykonaj(podmenu(2), pozycja);
            EXPECT_EQ(komunikat, p.komunikat != nullptr) << pozycja;
            EXPECT_TRUE(klawisze().empty());
            // The routine runs only when both KONF_PKT.DBF exists and a routine is registered. A
            // missing file gives the loyalty message; a missing routine alone gives "Funkcja
            // niedostępna".
            const bool wywolana = p.wlaczone && p.jest_procedura;
            EXPECT_EQ(wywolania_.size(), wywolana ? 1u : 0u) << pozycja;
            if (wywolana && !wywolania_.empty()) {
                // An rfind at position 0 that returns 0 is a starts-with test on the recorded
                // call.
                EXPECT_EQ(wywolania_[0].rfind(std::string(akcja) + "(", 0), 0u) << wywolania_[0];
            }
        }
        // Unregistered after each case, so a following case without a routine finds none.
        for (const auto& [pozycja, akcja] : pozycje) wyrejestruj_akcje(akcja);
    }
    for (auto& [nazwa, akcja] : byly) zarejestruj_akcje(nazwa, akcja);
}

struct Zadanie {
    const char* nazwa;
    int rodzaj;         // the background register job running
    int pozycja;
    bool wywolane;
    const char* komunikat;  // nullptr: none
};

TEST_F(ZirezuPetla, TheShopsAreReadOnlyWithoutABackgroundRegisterJob) {
    const Zadanie przypadki[] = {
        {"no job: the reading runs", 0, 2, true, nullptr},
        {"no job: the continuous reading runs and its marker goes", 0, 14, true, nullptr},
        {"the goods read-back runs: told so", 3, 2, false, "TRWA ODCZYT LISTY TOWARÓW Z KASY"},
        {"another job runs: nothing", 1, 14, false, nullptr},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        wywolania_.clear();
        // Kind 0 lets both items run, kind 3 stops them with a message, and kind 1 stops them
        // silently.
        core::rs().ZADANIA_KORVEL.rodzaj = p.rodzaj;
        std::ofstream("_TEST1.AKT");
        bool komunikat = false;
        if (p.komunikat) klawisze().then([&] { komunikat = widac(p.komunikat); }).parse("{Enter}");
        wykonaj(podmenu(2), p.pozycja);
        EXPECT_EQ(wywolania_.size(), p.wywolane ? 1u : 0u);
        EXPECT_EQ(komunikat, p.komunikat != nullptr);
        // Only item 14, when it runs, removes the marker; item 2 and the blocked cases leave it.
        EXPECT_EQ(std::filesystem::exists("_TEST1.AKT"), !(p.wywolane && p.pozycja == 14));
        EXPECT_TRUE(klawisze().empty());
    }
}

// Main item 14 over every computerised shop: which shops this station reaches.
class ZirezuSkomputeryzowane : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        auto& r = core::rs();
        stanowisko("L");
        r.LISTA_SKLEPOW.clear();
        for (int n = 1; n <= 5; ++n)
            r.LISTA_SKLEPOW.push_back({n, "SKLEP " + std::to_string(n), true, "", n != 5, "", false});
        core::zbuduj_tab_s();
        // Five link records, VEDUV "1" to "5", with STACJA blank. After a run, record 3 is checked
        // for the station that served it.
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"NAZWA", 'C', 20, 0},
                                                           {"STACJA", 'C', 8, 0}});
        for (int n = 1; n <= 5; ++n) {
            l.table->append_blank();
            l.table->set_text(0, std::to_string(n));
        }
        l.table->close();
        // 1: automatic modem link set for this station; 2: automatic, not set;
        // 3: network, its location holds the shop program's table; 4: network,
        // the location lacks it.
        konfig(1, 1, "0123456");
        konfig(2, 1, "");
        konfig(3, 0, std::string("SIEĆ"_mz));
        konfig(4, 0, std::string("SIEĆ"_mz));
        lokaliz(3, "LOK3");
        lokaliz(4, "LOK4");
        std::filesystem::create_directories("LOK3");
        std::filesystem::create_directories("LOK4");
        std::ofstream("LOK3/_SKLEP.DBF");
    }
    void TearDown() override {
        wyrejestruj_akcje("KOPIUJ_ZIREZU");
        ZirezuTest::TearDown();
    }
    // Column 1 (DZWONKI) takes a number through set_scaled, and column 2, named TEST1, takes the
    // per-shop text. Shop 1 gets a digit string, shop 2 a blank, and shops 3 and 4 the `_mz` word.
    void konfig(int n, int dzwonki, const std::string& kolumna) {
        std::filesystem::path k = "S_" + std::to_string(n);
        std::filesystem::create_directories(k);
        auto t = xbase::Table::create(dir_ / k / "KONFIG.DBF",
                                      {{"TEL", 'C', 12, 0}, {"DZWONKI", 'N', 1, 0}, {"TEST1", 'C', 12, 0}});
        t.table->append_blank();
        t.table->set_scaled(1, dzwonki);
        t.table->set_text(2, kolumna);
        t.table->close();
    }
    // Two rows: one for station "INNA" with "BRAK", and one for "test1" with the real location.
    // Only LOK3 holds _SKLEP.DBF, so shop 3 is served and shop 4 is not.
    void lokaliz(int n, const char* lokal) {
        auto t = xbase::Table::create(dir_ / ("S_" + std::to_string(n)) / "LOKALIZ.DBF",
                                      {{"STACJA", 'C', 8, 0}, {"LOKAL", 'C', 40, 0}});
        t.table->append_blank();
        t.table->set_text(0, "INNA");
        t.table->set_text(1, "BRAK");
        t.table->append_blank();
        t.table->set_text(0, "test1");
        t.table->set_text(1, lokal);
        t.table->close();
    }
};

TEST_F(ZirezuSkomputeryzowane, AllShopsServeTheShopsThisStationReaches) {
    std::vector<std::string> wywolania;
    // Each call records its argument and the shop number current when it ran.
    zarejestruj_akcje("KOPIUJ_ZIREZU", [&](std::string_view arg) {
        wywolania.push_back(std::string(arg) + "@" + std::to_string(core::rs().NRMAG));
    });
    // All shops, then " Wysyłka danych ".
    klawisze().parse("{Ctrl+F2}{Down}{Enter}");
    wykonaj(menu_glowne(), 14);
    // Only shops 1 (modem link set for this station) and 3 (network location holding the table)
    // are served. Shop 2 has no number set, and shop 4's location lacks the table.
    EXPECT_EQ(wywolania, (std::vector<std::string>{"FFTT@1", "FFTF@3"}));
    EXPECT_TRUE(klawisze().empty());
    auto l = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true, .read_only = true});
    // Record 3 belongs to shop 3, the network shop served in this run.
    l.table->go(3);
    EXPECT_EQ(core::ALLTRIM(l.table->text(2)), "TEST1") << "the link record names the station that served it";

    // While the goods read-back runs in the background nothing is offered.
    wywolania.clear();
    // Kind 3 is set directly; item 14 then shows only the message, which the scripted Enter
    // dismisses.
    core::rs().ZADANIA_KORVEL.rodzaj = 3;
    bool komunikat = false;
    klawisze().then([&] { komunikat = widac("POŁĄCZENIE NIE MOŻE BYĆ WYKONANE"); }).parse("{Enter}");
    wykonaj(menu_glowne(), 14);
    EXPECT_TRUE(komunikat);
    EXPECT_TRUE(wywolania.empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
