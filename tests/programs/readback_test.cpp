// Goods read back from the devices: the register menu's read of a group or
// one item (item 7), VESTRAND's read of a whole device against the tools'
// stand-in and a Posnet register, and the background tick's collection of a
// VESTRAND run, all judged by BRAKI.DBF, KASUJEMY.TXT, KOMUNIK.QL, the
// cards' flags and what the screens showed.
#include "tests/programs/readback_fixture.h"

#include "core/background_tick.h"
#include "core/codepages.h"
#include "devices/posnet.h"
#include "devices/readback_files.h"
#include "sim/posnet_sim.h"
#include "sys/mazovia.h"

#include <signal.h>

#include <thread>

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;
using namespace std::chrono_literals;

// A Mazovia text as VESTRAND writes it (its "=" escapes expanded).
std::string mz(std::string_view s) { return core::POL(s, 2, 2); }
// The same from a UTF-8 text of a table of cases.
std::string mzu(const char* utf8) { return mz(text::utf8_to_mazovia(utf8)); }

// The comparison cases: a card, what the device holds instead of the card's
// own record, and what the read-back makes of it.
struct Przypadek {
    const char* nazwa;
    int kod;
    Pola karta;
    std::map<int, std::string> w_kasie;  // record fields the device holds otherwise
    const char* operacja;                // "" no row; "NOWE CENY" the price row of each program
    const char* opis;
    const char* flaga;                   // K_1 afterwards
    const char* cena_kasa;
};
const Przypadek kPrzypadki[] = {
    {"price only", 11, {{"CENA_KASA", "10.00"}}, {{9, "1250"}}, "NOWE CENY", "", "3", "12.50"},
    {"name and rate", 12, {}, {{2, "12... INNA NAZWA "}, {3, "2"}}, "WERYFIKACJA", "BŁĄD POLA: NAZWA", "1", "10.00"},
    {"packaging with another name", 13, {{"RODZAJT", "O"}}, {{2, "13... INNA "}}, "", "", "", "10.00"},
    {"group 15 outside group 15", 14, {{"GRUPA_15", "*"}}, {{4, "1"}}, "WERYFIKACJA", "BŁĄD POLA: GRUPA RABATOWA",
     "1", "10.00"},
    {"barcode 0 on an internal-code card", 15, {{"KOD_KASA", "15"}, {"K_1", "3"}}, {{8, "0"}}, "", "", "", "10.00"},
};

class Odczyt : public OdczytTest {
protected:
    // The cases' cards in group 1, the register holding them as the cases
    // say; price checker 8 holds card 16 with another rate.
    void karty_przypadkow() {
        utworz("GRUPY");
        dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"PELNA_NAZ", "SPOZYWCZE"}});
        std::vector<std::string> towary;
        for (const auto& p : kPrzypadki) {
            Pola k = p.karta;
            k["KOD"] = std::to_string(p.kod);
            k["NUMER"] = "  1";
            karta(k);
        }
        karta({{"KOD", "16"}, {"NUMER", "  1"}, {"K_8", "1"}});
        for (const auto& p : kPrzypadki) towary.push_back(rekord(p.kod, p.w_kasie));
        towary.push_back(rekord(16));
        w_urzadzeniu(1, towary);
        w_urzadzeniu(8, {rekord(16, {{3, "2"}})});
    }
    void sprawdz_karty() {
        for (const auto& p : kPrzypadki) {
            Pola k = karta_kodu(p.kod, {"K_1", "CENA_KASA"});
            EXPECT_EQ(k["K_1"], p.flaga) << p.nazwa;
            EXPECT_EQ(k["CENA_KASA"], p.cena_kasa) << p.nazwa;
        }
        EXPECT_EQ(karta_kodu(16, {"K_8"})["K_8"], "") << "a price checker's rate is not compared";
        EXPECT_EQ(karta_kodu(16, {"K_1"})["K_1"], "");
    }
    // Main item 5 of shop 1 with the given keys after the register menu's item 7.
    void pozycja_7(std::string_view klawisze) {
        session_->script().parse("{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}").parse(klawisze);
        zirezu::wykonaj(zirezu::menu_glowne(), 5);
    }
};

TEST_F(Odczyt, ComparisonInTheRegisterMenusGroupRead) {
    urzadzenia({1, 8});
    karty_przypadkow();
    std::string listy;
    // All devices, group 1 (the only one); each device's differences list
    // is walked to its last row and left.
    pozycja_7(
        "{Enter}{Down}{Enter}{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{F10}{wait 1}{F10}{wait 1}{F10}");
    listy = pokazane();
    sprawdz_karty();
    EXPECT_NE(listy.find("│ NOWE CENY"), std::string::npos);
    EXPECT_NE(listy.find("RÓŻNICE POMIĘDZY KASĄ NR. 1, A KOMPUTEREM"), std::string::npos);
    EXPECT_NE(listy.find("RÓŻNICE POMIĘDZY INF. NR. 1, A KOMPUTEREM"), std::string::npos);
    EXPECT_NE(listy.find("BŁĄD POLA: NAZWA"), std::string::npos) << "the second row's description";
    EXPECT_FALSE(jest("BRAKI.DBF")) << "erased after each device";
    EXPECT_FALSE(jest("S_1/BLOKADA.QL")) << "the session closed on leaving";
}

TEST_F(Odczyt, ComparisonInVestrand) {
    urzadzenia({1, 8});
    karty_przypadkow();
    ASSERT_EQ(vestrand(1), 0) << plik("vestrand.out");
    EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mz("Odczyt zakończony poprawnie."_mz));
    auto b = braki();
    for (const auto& p : kPrzypadki) {
        std::string kod = core::pad_left(std::to_string(p.kod), 5);
        std::string op = std::string(p.operacja) == "NOWE CENY" ? "NOWE CENY " : p.operacja;
        std::size_t ile = 0;
        for (const auto& x : b) {
            if (x.kod != core::ALLTRIM(kod)) continue;
            ++ile;
            EXPECT_EQ(x.operacja, core::pad_right(op, 11)) << p.nazwa;
            EXPECT_EQ(x.opis, mzu(p.opis)) << p.nazwa;
        }
        EXPECT_EQ(ile, *p.operacja ? 1u : 0u) << p.nazwa;
    }
    EXPECT_FALSE(jest("S_1/KASUJEMY.TXT")) << "no device item without a card";
    ASSERT_EQ(vestrand(8), 0) << plik("vestrand.out");
    sprawdz_karty();
    EXPECT_EQ(operacje(braki(), "NOWE TOWARY").count("11"), 1u) << "the checker lacks card 11";
    EXPECT_FALSE(jest("INFO/ODCZYT.KAS"));
}

TEST_F(Odczyt, RegisterMenuRefusalsAndAPosnetItemNotHeld) {
    auto sim = std::make_shared<sim::PosnetSymulator>();
    sim->dodaj_kase("192.168.1.10", "6666", "2");
    ustaw_biblioteke_posnet(sim);
    urzadzenia({1, 2}, {{2, "P"}}, {{2, {"192.168.001.010", "6666"}}});
    karta({{"KOD", "21"}, {"K_2", ""}});
    // All devices with all goods.
    pozycja_7("{Enter}{Enter}{wait 1}{F10}{wait 1}{F10}");
    EXPECT_NE(pokazane().find("ODCZYT WSZYSTKICH TOWARÓW W TLE"), std::string::npos);
    // One item on the Posnet register, which does not hold it.
    pozycja_7("{Down}{Down}{Enter}{Down}{Down}{Enter}21{Enter}{wait 1}{F10}{wait 1}{F10}");
    EXPECT_NE(pokazane().find("NOWE TOWARY"), std::string::npos);
    EXPECT_EQ(karta_kodu(21, {"K_2"})["K_2"], "2");
    EXPECT_EQ(sim->otwarte(), 0);
    ustaw_biblioteke_posnet(nullptr);
}

TEST_F(Odczyt, VestrandFindsWhatTheDeviceAndTheCardsLack) {
    urzadzenia({1});
    karta({{"KOD", "31"}});
    karta({{"KOD", "32"}});  // the device lacks it
    karta({{"KOD", "33"}, {"STER", "N"}});  // not sent: not missed either
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   31"}, {"KOD_K", "5900000000017"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   31"}, {"KOD_K", "012345678901"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   32"}, {"KOD_K", "5900000000024"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   33"}, {"KOD_K", "5900000000031"}, {"W_KASIE", "d"}});
    w_urzadzeniu(1, {rekord(31), "$00123\tOBCY TOWAR\t1\t1\t0\t1\t0\t0\t100\t0"},
                 {"$31\t05900000000017", "$31\t12345678901", "$31\t5900000000031", "$31\t5900000000048"});
    ASSERT_EQ(vestrand(1), 0) << plik("vestrand.out");
    auto b = braki();
    auto bez_karty = operacje(b, "BRAK KART.");
    ASSERT_EQ(bez_karty.count("123"), 1u);
    EXPECT_EQ(bez_karty["123"].opis, "TOWAR NA KASIE, A BRAK KARTOTEKI");
    EXPECT_EQ(plik("S_1/KASUJEMY.TXT"), "#1\r\n#\r\n#\r\n$123\r\n");
    auto nowe = operacje(b, "NOWE TOWARY");
    EXPECT_EQ(nowe.size(), 1u);
    EXPECT_EQ(nowe.count("32"), 1u);
    EXPECT_EQ(karta_kodu(32, {"K_1"})["K_1"], "2");
    EXPECT_EQ(karta_kodu(31, {"K_1"})["K_1"], "");
    // Additional barcodes: the two with a leading zero and without the
    // 13th digit are found; one of another card's, one unknown, and one to
    // send that the device lacks.
    std::map<std::string, std::string> kody;
    for (const auto& x : b)
        if (core::ALLTRIM(x.operacja) == "WER.DOD.KOD") kody[x.kod_kasa] = x.opis;
    EXPECT_EQ(kody.size(), 3u);
    EXPECT_EQ(kody["5900000000031"], "INNY PLU NA KASIE, INNE NA KOMPUTERZE");
    EXPECT_EQ(kody["5900000000048"], "KOD NA KASIE - BRAK KODU W KOMPUTERZE");
    EXPECT_EQ(kody["5900000000024"], "BRAK KODU NA KASIE");
}

// Every way the goods tool's run can end, judged as ZIREZU judges it: a run
// that failed ends with its message and leaves every card's flag and register
// price as they were; a good run (also one with a huge report) flags the
// price the device holds and the goods it lacks.
TEST_F(Odczyt, VestrandToolFailuresEndWithTheMessageAndChangeNoCard) {
    struct Awaria {
        const char* nazwa;
        const char* scenariusz;
        const char* komunikat;  // nullptr: the run went well
    };
    const char* const kTowary = "NIE WSZYSTKIE TOWARY ZOSTAŁY SPRAWDZONE";
    const Awaria awarie[] = {
        {"good run", "", nullptr},
        {"huge report", "TOWARMAX 1 raport_mb=30", nullptr},
        {"error in the report", "TOWARMAX 1 kod=21", "21"},
        {"non-zero exit", "TOWARMAX 1 wyjscie=3", "903"},
        {"killed after its output", "TOWARMAX 1 zabity", "904"},
        {"dies before its report", "TOWARMAX 1 umiera", "905"},
        {"empty report", "TOWARMAX 1 raport=pusty", "905"},
        {"report without a result", "TOWARMAX 1 raport=bez_kodu", "906"},
        {"number out of range", "TOWARMAX 1 kod=-999999999", "906"},
        {"hangs past the time-out", "TOWARMAX 1 zawies_przed_raportem", "900"},
        {"barcodes: error in the report", "ODBARKOD 1 kod=20", "20"},
    };
    urzadzenia({1});
    karta({{"KOD", "41"}});
    karta({{"KOD", "42"}});
    for (const auto& a : awarie) {
        {
            // The cards as before every run: nothing pending, sold at 10.00.
            auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {false, false, true});
            for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
                t.table->set_text(t.table->field_or_throw("K_1"), " ");
                t.table->set_text(t.table->field_or_throw("CENA_KASA"), "    10.00");
            }
            t.table->close();
        }
        w_urzadzeniu(1, {rekord(41, {{9, "999"}})});  // the device sells card 41 at 9.99 and lacks 42
        std::filesystem::remove_all(dir_ / "S_1" / "SIM_KASY" / "WYWOLANIA");
        scenariusz(a.scenariusz);
        // A short wait for output only where the tool hangs: a tool that
        // answers gets all the time a loaded machine needs.
        const bool zawieszony = std::string(a.scenariusz).find("zawies") != std::string::npos;
        ASSERT_EQ(vestrand(1, zawieszony ? std::map<std::string, std::string>{{"TORVA_CZAS_ODCZYTU_TOWAROW", "2"}}
                                         : std::map<std::string, std::string>{}),
                  0)
            << a.nazwa;
        const bool kody = std::string(a.scenariusz).starts_with("ODBARKOD");
        const bool dobrze = !a.komunikat || kody;  // the goods were judged before the barcodes failed
        if (!a.komunikat)
            EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mz("Odczyt zakończony poprawnie."_mz)) << a.nazwa;
        else if (kody)
            EXPECT_EQ(plik("S_1/KOMUNIK.QL"),
                      mzu((std::string("BŁĄD TRANSMISJI NR ") + a.komunikat + ":NIE WSZYSTKIE KODY DODATKOWE:ZOSTAŁY SPRAWDZONE").c_str()))
                << a.nazwa;
        else
            EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mzu((std::string("BŁĄD TRANSMISJI NR ") + a.komunikat + ":" + kTowary).c_str()))
                << a.nazwa;
        EXPECT_EQ(karta_kodu(41, {"K_1", "CENA_KASA"}),
                  (Pola{{"K_1", dobrze ? "3" : ""}, {"CENA_KASA", dobrze ? "9.99" : "10.00"}}))
            << a.nazwa;
        EXPECT_EQ(karta_kodu(42, {"K_1"})["K_1"], dobrze ? "2" : "") << a.nazwa;
        EXPECT_EQ(operacje(braki(), "NOWE TOWARY").size(), dobrze ? 1u : 0u) << a.nazwa;
    }
}

TEST_F(Odczyt, VestrandReadsAGrowingFileLineByLineOnce) {
    urzadzenia({1});
    std::vector<std::string> towary;
    for (int k = 51; k <= 60; ++k) {
        karta({{"KOD", std::to_string(k)}, {"K_1", "3"}});
        towary.push_back(rekord(k));
    }
    w_urzadzeniu(1, towary, {"$51\t5900000000055"});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   51"}, {"KOD_K", "5900000000055"}, {"W_KASIE", "d"}});
    scenariusz("TOWARMAX 1 porcje=7\nODBARKOD 1 porcje=5\n");
    ASSERT_EQ(vestrand(1), 0) << plik("vestrand.out");
    EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mz("Odczyt zakończony poprawnie."_mz));
    EXPECT_TRUE(braki().empty()) << braki().front().operacja << " " << braki().front().kod;
    for (int k = 51; k <= 60; ++k) EXPECT_EQ(karta_kodu(k, {"K_1"})["K_1"], "") << k;
}

TEST_F(Odczyt, VestrandAgainstAPosnetRegister) {
    sim::PosnetKasa kasa("2");
    // The register's port must fit the 4 characters of KONFIG.PORT_n.
    std::unique_ptr<sim::PosnetSerwer> s;
    for (int port = 5000 + ::getpid() % 4000; !s; ++port) {
        try {
            s = std::make_unique<sim::PosnetSerwer>(kasa, port);
        } catch (const std::runtime_error&) {
        }
    }
    sim::PosnetSerwer& serwer = *s;
    urzadzenia({2}, {{2, "P"}}, {{2, {"127.000.000.001", std::to_string(serwer.port())}}});
    karta({{"KOD", "61"}, {"K_2", "2"}});
    karta({{"KOD", "62"}});
    karta({{"KOD", "63"}, {"RODZAJT", "O"}, {"CENA_KASA", "0.50"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   61"}, {"KOD_K", "5900000000062"}, {"W_KASIE", "d"}});
    {
        std::lock_guard<std::mutex> g(serwer.blokada());
        kasa.plu[61] = {std::string("61... TOWAR 61  "), "", "1000", 1, 1, 0, 0, 0};
        kasa.kody[61] = {"5900000000062"};
        kasa.opakowania[1] = {"63... BUTELKA", "63", "50"};
    }
    ASSERT_EQ(vestrand(2), 0) << plik("vestrand.out");
    EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mz("Odczyt zakończony poprawnie."_mz)) << plik("vestrand.out");
    auto b = braki();
    auto nowe = operacje(b, "NOWE TOWARY");
    EXPECT_EQ(nowe.size(), 1u);
    EXPECT_EQ(nowe.count("62"), 1u);
    EXPECT_EQ(karta_kodu(61, {"K_2"})["K_2"], "");
    EXPECT_EQ(karta_kodu(62, {"K_2"})["K_2"], "2");
    EXPECT_EQ(operacje(b, "WER.DOD.KOD").size(), 0u) << "the PLU's further barcode came with it";

    // A context error ends the run with its row and no new goods.
    {
        std::lock_guard<std::mutex> g(serwer.blokada());
        kasa.bledy[PosnetZadanie::KontekstPlu] = sim::kPosnetZleDane;
    }
    std::filesystem::remove(dir_ / "S_1" / "KOMUNIK.QL");  // the collection took it
    ASSERT_EQ(vestrand(2), 0);
    b = braki();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].skrot, "BŁĄD KONTEKSTU"_mz);
    EXPECT_EQ(core::ALLTRIM(b[0].operacja), "POSNET");
    EXPECT_EQ(b[0].opis, std::string("BŁĄD NUMER: "_mz) + std::to_string(sim::kPosnetZleDane));
    EXPECT_FALSE(jest("S_1/KOMUNIK.QL"));
}

TEST_F(Odczyt, VestrandRefusesWrongArguments) {
    urzadzenia({1});
    ASSERT_EQ(vestrand(1, {}, {"3", "2", "1"}), 0);
    EXPECT_EQ(plik("KOMUNIK.QL"), mz("BŁEDNE PARAMETRY DLA VESTRANA"_mz)) << "no shop directory: the working one";
    ASSERT_EQ(vestrand(1, {}, {"7", "2", "1", "TEST1", "1", "S_1/"}), 0);
    EXPECT_EQ(plik("S_1/KOMUNIK.QL"), mz("BŁEDNE NUMER ZADANIA"_mz));
    EXPECT_FALSE(jest("S_1/BRAKI.DBF"));
}

TEST(OdczytPliki, BarcodesAsTheCardsHoldThem) {
    struct P {
        const char* z;
        const char* na;
    };
    const P przypadki[] = {{"05900000000017", "5900000000017"},
                           {"12345678901", "012345678901 "},
                           {" 0000123 ", "123          "},
                           {"0", "             "}};
    for (const auto& p : przypadki) EXPECT_EQ(POPRAW_KOD(p.z), p.na) << p.z;
    EXPECT_EQ(POSREPL("ABCDEF", "xy", 3), "ABxyEF");
    EXPECT_EQ(POSREPL("AB", "xyz", 2), "Axyz");
}

// The tick, as the program runs it, collecting real VESTRAND runs started
// from the register menu.
class Zbieranie : public OdczytTest {
protected:
    void SetUp() override {
        OdczytTest::SetUp();
        urzadzenia({1});
        karta({{"KOD", "71"}});
        w_urzadzeniu(1, {rekord(71), "$00124\tOBCY\t1\t1\t0\t1\t0\t0\t100\t0"});
    }
    void TearDown() override {
        core::FT_ONTICK();
        if (auto p = core::rs().ZADANIA_KORVEL.program) p->stop();
        OdczytTest::TearDown();
    }
    // Starts the read of the whole device.
    void start() {
        session_->script().parse("{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 5);
        ASSERT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 3);
        ASSERT_TRUE(core::rs().ZADANIA_KORVEL.program);
        EXPECT_TRUE(jest("S_1/BLOKADA.QL")) << "the session stays open for the collection";
    }
    bool skonczony() {
        auto p = core::rs().ZADANIA_KORVEL.program;
        return peldar::testing::eventually([&] { return p->has_ended(); });
    }
    // Tick runs until the job is collected (with these keys for its screens).
    void zbierz(std::string_view klawisze) {
        session_->script().parse(klawisze);
        core::FT_ONTICK(core::BLOKUJ_PRACE);
        for (int i = 0; i < 50 && core::rs().ZADANIA_KORVEL.rodzaj == 3; ++i) core::BLOKUJ_PRACE();
    }
};

TEST_F(Zbieranie, F10OnTheListErasesTheDeletionList) {
    start();
    ASSERT_TRUE(skonczony());
    zbierz("{F10}{wait 1}{F10}");
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 0);
    auto s = pokazane();
    EXPECT_NE(s.find("Odczyt zakończony poprawnie."), std::string::npos);
    EXPECT_NE(s.find("BRAK KART."), std::string::npos);
    EXPECT_FALSE(jest("S_1/KASUJEMY.TXT"));
    EXPECT_FALSE(jest("S_1/BLOKADA.QL")) << "the link closed";
    EXPECT_EQ(wywolania("KTOWAR"), 0);
}

TEST_F(Zbieranie, F2KeepsItAndTheCounterClearMustSucceedFirst) {
    scenariusz("KSPROP 1 kod=21\n");
    start();
    ASSERT_TRUE(skonczony());
    zbierz("{F10}{wait 1}{F2}{wait 1}T{wait 1}{Enter}");
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 0);
    auto s = pokazane();
    EXPECT_NE(s.find("LIKWIDACJA ZBĘDNYCH KODÓW Z KASY FISKALNEJ"), std::string::npos);
    EXPECT_NE(s.find("TIMEOUT ODBIERANIA"), std::string::npos) << "the counter clear's error shown";
    EXPECT_EQ(wywolania("KSPROP"), 1);
    EXPECT_EQ(wywolania("KTOWAR"), 0) << "no deletion after a failed counter clear";
    EXPECT_TRUE(jest("S_1/KASUJEMY.TXT"));
    // With the counters cleared the deletion runs.
    scenariusz("");
    std::filesystem::remove(dir_ / "S_1" / "BLOKADA.QL");
    start();
    ASSERT_TRUE(skonczony());
    zbierz("{F10}{wait 1}{F2}{wait 1}T{wait 1}");
    EXPECT_EQ(wywolania("KTOWAR"), 1);
    EXPECT_EQ(w_kasie(1).count(124), 0u);
}

TEST_F(Zbieranie, OnlyTheMessageWhenNoDifferencesTableWasLeft) {
    std::filesystem::remove(dir_ / "S_1" / "KODY.DBF");
    start();
    ASSERT_TRUE(skonczony());
    zbierz("{F10}");
    EXPECT_NE(pokazane().find("BŁĄD OTWARCIA PLIKU KODY.DBF"), std::string::npos);
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 0);
    EXPECT_FALSE(jest("S_1/BLOKADA.QL"));
    EXPECT_TRUE(jest("KONIEC.ODC"));
}

TEST_F(Zbieranie, NotCollectedBeforeVestrandEndsWhateverTheSharedFileSays) {
    // The tool works until the test says so.
    scenariusz("TOWARMAX 1 czekaj_na=DALEJ\n");
    start();
    // Another station's job erases the shared progress file.
    ASSERT_TRUE(peldar::testing::eventually([&] { return jest("INFO/ODCZYT.KAS"); }));
    std::filesystem::remove(dir_ / "INFO" / "ODCZYT.KAS");
    core::FT_ONTICK(core::BLOKUJ_PRACE);
    core::BLOKUJ_PRACE();
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 3) << "still running";
    EXPECT_TRUE(jest("S_1/BLOKADA.QL"));
    std::ofstream(dir_ / "DALEJ") << "";
    ASSERT_TRUE(skonczony());
    zbierz("{F10}{wait 1}{F10}");
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 0);
    EXPECT_NE(pokazane().find("Odczyt zakończony poprawnie."), std::string::npos);
}

TEST_F(Zbieranie, AKilledVestrandIsCollectedAsNotFinished) {
    // The tool works until the test's word, so VESTRAND is killed before it
    // ends whenever the kill comes; the word lets the tool go afterwards.
    scenariusz("TOWARMAX 1 czekaj_na=DALEJ\n");
    start();
    ::kill(core::rs().ZADANIA_KORVEL.program->pid(), SIGKILL);
    ASSERT_TRUE(skonczony());
    std::ofstream(dir_ / "DALEJ") << "";
    zbierz("{F10}{wait 1}{F10}{wait 1}{F10}");
    EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 0);
    EXPECT_NE(pokazane().find("NIE ZOSTAŁ ZAKOŃCZONY"), std::string::npos);
    EXPECT_FALSE(jest("S_1/BLOKADA.QL")) << "the link closed";
}

}  // namespace
}  // namespace torva::devices::testing
