// The register settings and state checks of the register menu: the register
// modem's password (every station's driver file), rings, units, an open
// receipt, the goods counters and the printer wait.
#include "devices/register_settings.h"
#include "devices/posnet.h"
#include "devices/session.h"
#include "devices/tool_errors.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sim/posnet_sim.h"
#include "sys/mazovia.h"
#include "tests/devices/shop_devices_fixture.h"

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::ShopDevicesTest;

// Register settings fixture. TearDown ends a session left open by a failed test before the base
// teardown runs.
class UstawieniaKas : public ShopDevicesTest {
protected:
    void TearDown() override {
        if (sesja_otwarta()) KONIEC_POL(std::nullopt, true);
        ShopDevicesTest::TearDown();
    }
    // KONF_MOD with this station and another one, each with its modem.
    void dwie_stacje() {
        // KONF_MOD gives this station TEST1 COM1 at 9600 with "T", and station KASA2 COM2 at 19200
        // with "P". These letters prefix the telephone number in each station's driver line.
        auto t = xbase::Table::create(dir_ / "KONF_MOD.DBF", {{"STACJA", 'C', 8, 0},
                                                              {"COM", 'C', 1, 0},
                                                              {"PREDKOSC", 'C', 5, 0},
                                                              {"WYBIERANIE", 'C', 1, 0},
                                                              {"GLOSNOSC", 'C', 1, 0}});
        // Fields are set by position in the order of the create list above; GLOSNOSC stays blank.
        for (auto [st, com, pr, wyb] : {std::array<const char*, 4>{"TEST1", "1", "9600", "T"},
                                        std::array<const char*, 4>{"KASA2", "2", "19200", "P"}}) {
            t.table->append_blank();
            t.table->set_text(0, st);
            t.table->set_text(1, com);
            t.table->set_text(2, pr);
            t.table->set_text(3, wyb);
        }
        t.table->close();
    }
    // This station's driver file and the session opened on it.
    void sesja(std::string_view sterownik) {
        // The driver file has to exist before START_POL opens the session on it.
        pisz(dir_ / "S_1/TEST1.MOD", sterownik);
        ASSERT_TRUE(START_POL(std::nullopt, true));
    }
    bool bylo(std::string_view t) { return pokazane().find(t) != std::string::npos; }
};

// The old password "20" and the new "9600" are both texts that other fields
// of a driver line hold (":60:20:4", the speed): only the password changes,
// in every station's driver file, and only the registers the tools serve
// get it.
TEST_F(UstawieniaKas, PasswordGoesToEveryStationsDriverFile) {
    narzedzia({"MODSTART.EXE", "MODSTOP.EXE", "MODHASLO.EXE", "ONRPARAG.EXE"});
    dwie_stacje();
    {
        // Each station has its column (its telephone number) in KONFIG.
        auto t = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {});
        auto pola = t.table->structure();
        t.table->close();
        pola.push_back({"TEST1", 'C', 12, 0});
        pola.push_back({"KASA2", 'C', 12, 0});
        std::filesystem::remove(dir_ / "S_1/KONFIG.DBF");
        xbase::Table::create(dir_ / "S_1/KONFIG.DBF", pola).table->close();
        dopisz("S_1/KONFIG.DBF", {});
    }
    // Registers 1 to 3 are defined, but 2 is marked SIGMA and 3 is a Posnet register ("P"), so
    // only register 1 should be served by the tools.
    konfig({{"K_1", "1"}, {"K_2", "2"}, {"K_3", "3"}, {"SIGMA_2", "*"}, {"SIGMA_3", "P"}, {"HASLO", "20"},
            {"TEST1", "0486123456"}, {"KASA2", "0221112233"}});
    const std::string stary = "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT0486123456:20:60:20:4\r\n";
    sesja(stary);
    pisz(dir_ / "S_1/KASA2.MOD", "$1\tCOM2:19200:MUX2:1\t10\tKASA 1\tP0221112233:20:60:20:4\r\n");
    // Types the new password and confirms it.
    session_->script().parse("9600{Enter}");
    USTAW_HASLO();
    // Expected driver text after the change: one line for each of registers 1 to 3, with the
    // station's port and phone prefix, and ":9600" replacing ":20" only in the password place.
    // Both files started with a single line and end with three.
    auto linie = [](const char* com, const char* tel) {
        std::string t;
        for (int n = 1; n <= 3; ++n)
            t += "$" + std::to_string(n) + "\t" + com + ":MUX2:" + std::to_string(n) + "\t10\tKASA " +
                 std::to_string(n) + "\t" + tel + ":9600:60:20:4\r\n";
        return t;
    };
    EXPECT_EQ(czytaj(dir_ / "S_1/TEST1.MOD"), linie("COM1:9600", "T0486123456"));
    EXPECT_EQ(czytaj(dir_ / "S_1/KASA2.MOD"), linie("COM2:19200", "P0221112233"));
    // Rewritten files keep mode 0660.
    EXPECT_EQ(tryb(dir_ / "S_1/KASA2.MOD"), 0660u);
    // This station's KONFIG.TXT becomes the same text as its driver file.
    EXPECT_EQ(czytaj(dir_ / "S_1/KONFIG.TXT"), czytaj(dir_ / "S_1/TEST1.MOD"));
    EXPECT_EQ(tryb(dir_ / "S_1/KONFIG.TXT"), 0660u);
    EXPECT_EQ(w_konfigu("HASLO"), "9600");
    EXPECT_EQ(urzadzenie(1, "MODHASLO"), "$9600\r\n");
    // MODHASLO runs before MODSTART, each once and only for register 1.
    EXPECT_EQ(wywolania(), "MODHASLO 1\nMODSTART 1\n") << "neither the SIGMA nor the Posnet register";
    EXPECT_TRUE(bylo("ZMIANA HASŁA W KASIE NUMER 1"));
    // The register now takes the new password only: a line with the old one
    // is refused, the rewritten device list is accepted.
    NAGLOWEK("WEJSCIE.TXT", "1");
    EXPECT_EQ(URUCHOM_NARZEDZIE({"ONRPARAG.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"}), 0);
    pisz(dir_ / "S_1/KONFIG.TXT", stary);
    EXPECT_EQ(URUCHOM_NARZEDZIE({"ONRPARAG.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"}), 39);
}

// Cases run in order on one session. Only the last one changes the password, so MODHASLO runs
// exactly once.
TEST_F(UstawieniaKas, PasswordLeftAloneOrRefused) {
    narzedzia({"MODHASLO.EXE"});
    konfig({{"K_1", "1"}, {"RS", "TEST1"}, {"PREDKOSC", "9600"}, {"HASLO", "ALFA"}});
    // A direct link needs no modem record of this station.
    sesja("$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n");
    struct {
        const char* nazwa;
        const char* klawisze;
        const char* haslo;  // afterwards in KONFIG
    } przypadki[] = {
        {"F10 leaves", "{F10}", "ALFA"},
        {"the same password", "ALFA{Enter}", "ALFA"},
        {"an empty password", "{Enter}", "ALFA"},
        {"a colon cannot be typed", "A:B{Enter}", "AB"},
    };
    for (const auto& p : przypadki) {
        session_->script().parse(p.klawisze);
        USTAW_HASLO();
        EXPECT_EQ(w_konfigu("HASLO"), p.haslo) << p.nazwa;
    }
    EXPECT_EQ(wywolania(), "MODHASLO 1\n");
    // The direct-link line has an empty modem field and stays unchanged.
    EXPECT_EQ(czytaj(dir_ / "S_1/TEST1.MOD"), "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n");
}

TEST_F(UstawieniaKas, RingsToTheModemRegistersAndUnitsToEveryToolRegister) {
    narzedzia({"MODILDZW.EXE", "ZJEDNOST.EXE", "ZDKBAJTY.EXE"});
    // Only price checkers, or registers on TCP ports: said so.
    konfig({{"K_8", "1"}});
    session_->script().parse("{Enter}");
    JEDN_ELZAB();
    EXPECT_TRUE(bylo("NA TYM SKLEPIE NIE MA KAS"));
    // Register 2 sits on a TCP port, so there is no modem register to ring.
    konfig({{"K_2", "2"}, {"IP_2", "010.000.000.002"}, {"PORT_2", "3001"}});
    session_->script().parse("{Enter}");
    USTAW_DZWONKI();
    EXPECT_TRUE(bylo("NA TYM SKLEPIE NIE MA KAS Z MODEMEM"));
    EXPECT_EQ(wywolania(), "");
    // DZWONKI 3 reaches register 1 alone as "$3"; the closing line lists just register 1.
    konfig({{"K_1", "1"}, {"K_2", "2"}, {"K_8", "1"}, {"DZWONKI", "3"}, {"IP_2", "010.000.000.002"}, {"PORT_2", "3001"}});
    USTAW_DZWONKI();
    EXPECT_EQ(urzadzenie(1, "MODILDZW"), "$3\r\n");
    EXPECT_EQ(urzadzenie(2, "MODILDZW"), "") << "a register on a TCP port has no modem";
    EXPECT_EQ(urzadzenie(8, "MODILDZW"), "") << "nor has a price checker";
    EXPECT_TRUE(bylo("Ilość dzwonków (3) zapisano w kasach: 1")) << "the closing line";

    JEDN_ELZAB();
    std::string jednostki = urzadzenie(1, "ZJEDNOST");
    // 18 characters cover "$1\tSZT\r\n" (8), "$2\tKG\r\n" (7) and "$3\t" (3).
    EXPECT_EQ(jednostki.substr(0, 18), "$1\tSZT\r\n$2\tKG\r\n$3\t");
    EXPECT_NE(jednostki.find("$16\t"), std::string::npos);
    // Register 2 gets four ZDKBAJTY lines, and the closing line names both registers.
    EXPECT_EQ(urzadzenie(2, "ZDKBAJTY"), "$1\t0\r\n$2\t1\r\n$3\t1\r\n$4\t1\r\n");
    EXPECT_EQ(urzadzenie(8, "ZJEDNOST"), "");
    const std::string jednostki_pokazane = pokazane();
    EXPECT_NE(jednostki_pokazane.find("MODYFIKACJA JEDNOSTEK MIARY W KASIE 2"), std::string::npos);
    EXPECT_NE(jednostki_pokazane.find("Jednostki miary zapisano w kasach: 1, 2"), std::string::npos)
        << "the closing line";

    // The first error is shown and ends.
    scenariusz("ZJEDNOST 3 kod=21\n");
    session_->script().parse("{Enter}");
    JEDN_ELZAB();
    EXPECT_TRUE(bylo("TIMEOUT ODBIERANIA"));
    EXPECT_NE(wywolania().find("ZJEDNOST 3\n"), std::string::npos) << wywolania();
}

TEST_F(UstawieniaKas, OpenReceiptAndGoodsCounters) {
    narzedzia({"ONRPARAG.EXE", "KSPROP.EXE"});
    // Register 3 is a Posnet register on the LAN, and K_9 adds a price checker that the counters
    // step must skip.
    konfig({{"K_1", "1"}, {"K_2", "2"}, {"K_3", "3"}, {"SIGMA_3", "P"}, {"IP_3", "192.168.001.010"}, {"PORT_3", "6666"},
            {"K_9", "2"}});
    // The Posnet register is asked too: idle.
    struct Posnet {
        // Installs a simulator for the Posnet register for the test's scope; the destructor
        // removes it again.
        std::shared_ptr<sim::PosnetSymulator> sim = std::make_shared<sim::PosnetSymulator>();
        Posnet() {
            sim->dodaj_kase("192.168.1.10", "6666", "3");
            ustaw_biblioteke_posnet(sim);
        }
        ~Posnet() { ustaw_biblioteke_posnet(nullptr); }
    } posnet;
    // One device list is built and used by every case below.
    auto lista = listy_urzadzen("S_1/");
    ASSERT_TRUE(lista);
    struct {
        const char* nazwa;
        const char* scenariusz;
        bool otwarty;
        const char* komunikat;
    } przypadki[] = {
        {"no receipt open", "", false, ""},
        {"the second register has one", "ONRPARAG 2 otwarty\n", true, ""},
        {"a tool error counts as open", "ONRPARAG 1 kod=20\n", true, "TIMEAUT NADAWANIA"},
    };
    for (const auto& p : przypadki) {
        std::filesystem::remove_all(dir_ / "S_1/SIM_KASY");
        scenariusz(p.scenariusz);
        // When a message is expected, Enter dismisses it.
        if (*p.komunikat) session_->script().parse("{Enter}");
        pokazane();
        EXPECT_EQ(WYSTAWIONO_PARAGON(*lista), p.otwarty) << p.nazwa;
        if (*p.komunikat) {
            EXPECT_TRUE(bylo(p.komunikat)) << p.nazwa;
        }
    }
    scenariusz("");
    // KSPROP "$CLR" reaches registers 1 and 2 only; the Posnet register and the checker get
    // nothing.
    EXPECT_TRUE(CZYSC_LICZNIKI(*lista));
    EXPECT_EQ(urzadzenie(1, "KSPROP"), "$CLR\r\n");
    EXPECT_EQ(urzadzenie(2, "KSPROP"), "$CLR\r\n");
    EXPECT_EQ(urzadzenie(3, "KSPROP"), "") << "Posnet";
    EXPECT_EQ(urzadzenie(9, "KSPROP"), "") << "price checker";
    EXPECT_TRUE(bylo("ODCZYT SPRZEDAŻY Z KASY NR 2"));
    // The first KSPROP call fails with code 22, so the step fails and register 2 is never called.
    scenariusz("KSPROP 1 kod=22\n");
    std::filesystem::remove_all(dir_ / "S_1/SIM_KASY");
    session_->script().parse("{Enter}");
    EXPECT_FALSE(CZYSC_LICZNIKI(*lista));
    EXPECT_EQ(wywolania(), "KSPROP 1\n") << "the first error ends";
}

// STAN_DRUKARKI asks OSTATUS again after each kKrokDrukarki on the frozen clock. Three busy
// answers mean 4 calls and 3 steps, so 61 calls for the bound mean kCzasDrukarki is 60 steps. Esc
// after 3000 ms stops it at 2 calls.
TEST_F(UstawieniaKas, ThePrinterWaitIsBounded) {
    narzedzia({"OSTATUS.EXE"});
    struct {
        const char* nazwa;
        const char* scenariusz;
        const char* klawisze;
        int wynik;
        const char* wywolania;
        std::uint64_t czas;  // ms the wait took on the frozen clock
    } przypadki[] = {
        {"free at once", "", "", 0, "OSTATUS 1\n", 0},
        {"busy for three answers", "OSTATUS 1-3 zajeta\n", "", 0, "OSTATUS 4\n", 3 * kKrokDrukarki},
        {"a tool error", "OSTATUS 2 kod=21\nOSTATUS 1 zajeta\n", "", 21, "OSTATUS 2\n", kKrokDrukarki},
        {"busy past the bound", "OSTATUS * zajeta\n", "", kDrukarkaZajeta, "OSTATUS 61\n", kCzasDrukarki},
        {"the operator gives up", "OSTATUS * zajeta\n", "{wait 3000}{Esc}", kDrukarkaZajeta, "OSTATUS 2\n", 3000},
    };
    for (const auto& p : przypadki) {
        std::filesystem::remove_all(dir_ / "S_1/SIM_KASY");
        scenariusz(p.scenariusz);
        session_->script().parse(p.klawisze);
        const std::uint64_t od = sys::ticks_ms();
        EXPECT_EQ(STAN_DRUKARKI(2), p.wynik) << p.nazwa;
        EXPECT_EQ(sys::ticks_ms() - od, p.czas) << p.nazwa;
        EXPECT_EQ(wywolania(), p.wywolania) << p.nazwa;
        // Every case writes only register 2's header to WEJSCIE.TXT.
        EXPECT_EQ(czytaj(dir_ / "S_1/WEJSCIE.TXT"), "#2\r\n#\r\n#\r\n") << p.nazwa;
    }
}

// Register 1 served by the tools, register 3 a Posnet register on the LAN.
class UstawieniaPosnet : public UstawieniaKas {
protected:
    // Register 1 is served by the tools; register 3 answers in the simulator under number "3".
    void SetUp() override {
        UstawieniaKas::SetUp();
        sim_ = std::make_shared<sim::PosnetSymulator>();
        kasa_ = &sim_->dodaj_kase("192.168.1.10", "6666", "3");
        ustaw_biblioteke_posnet(sim_);
        narzedzia({"ZJEDNOST.EXE", "ZDKBAJTY.EXE", "ONRPARAG.EXE"});
        konfig({{"K_1", "1"}, {"K_3", "3"}, {"SIGMA_3", "P"}, {"IP_3", "192.168.001.010"}, {"PORT_3", "6666"}});
        // Five rates: places 6 to 8 of the list are empty.
        pisz(dir_ / "ELZAB.FIS", "1:VAT:23:8:5:0:ZW:");
    }
    // The Posnet session ends before its library is removed, and only then does the base teardown
    // run.
    void TearDown() override {
        ZAKONCZ_POSNET();
        ustaw_biblioteke_posnet(nullptr);
        UstawieniaKas::TearDown();
    }
    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa_ = nullptr;
};

TEST_F(UstawieniaPosnet, UnitsAndGroupsGoToThePosnetRegister) {
    JEDN_ELZAB();
    // Group names are padded to 19 characters. Groups 1 to 5 are the five rates on SZT and 9 to 13
    // the same rates on KG, so group 12 is 9 plus 3, the fourth rate 0%. The other groups carry
    // only their number.
    EXPECT_TRUE(kasa_->nazwa_jako_cena) << "the sale-field configuration";
    EXPECT_EQ(kasa_->jednostki[1], "SZT");
    EXPECT_EQ(kasa_->jednostki[2], "KG");
    ASSERT_FALSE(kasa_->jednostki.empty());
    EXPECT_LE(kasa_->jednostki.rbegin()->first, 10) << "the register keeps 10 units";
    struct {
        int grupa;
        const char* nazwa;
    } grupy[] = {
        {1, "GRUPA 1 NA SZT. 23%"}, {9, "GRUPA 9 NA KG 23%  "},  {2, "GRUPA 2 NA SZT. 8% "},
        {12, "GRUPA 12 NA KG 0%  "}, {5, "GRUPA 5 NA SZT. ZW "}, {13, "GRUPA 13 NA KG ZW  "},
        {6, "GRUPA 6            "},  {16, "GRUPA 16           "},
    };
    EXPECT_EQ(kasa_->grupy.size(), 16u);
    for (const auto& g : grupy) EXPECT_EQ(kasa_->grupy[g.grupa], g.nazwa) << g.grupa;
    // No connection to the register stays open.
    EXPECT_EQ(sim_->otwarte(), 0) << "the connection closed";
    EXPECT_NE(urzadzenie(1, "ZJEDNOST").find("$1\tSZT"), std::string::npos) << "the tool register too";
    EXPECT_TRUE(bylo("MODYFIKACJA JEDNOSTEK MIARY W KASIE 3"));
}

// A refused group is shown and ends the correction, the connection let go;
// a register that does not answer to its number gets nothing.
TEST_F(UstawieniaPosnet, AFailingPosnetStatusEndsTheUnits) {
    // Register 1 is removed and register 2 becomes the Posnet one. The simulator now answers to
    // number "2" and refuses every group write.
    konfig({{"K_1", ""}, {"K_2", "2"}, {"SIGMA_2", "P"}, {"IP_2", "192.168.001.010"}, {"PORT_2", "6666"}});
    kasa_->numer = "2";
    kasa_->bledy[devices::PosnetZadanie::ZapisGrupy] = sim::kPosnetZleDane;
    session_->script().parse("{Enter}");
    JEDN_ELZAB();
    EXPECT_TRUE(bylo("4391701 -  NIEZNANY BŁĄD"));
    // No group is stored, and the tool register is not reached after the failure.
    EXPECT_EQ(kasa_->grupy.size(), 0u);
    EXPECT_EQ(wywolania(), "") << "register 3 is not reached after the failure";
    EXPECT_EQ(sim_->otwarte(), 0);
}

TEST_F(UstawieniaPosnet, AnOpenPosnetReceiptStopsTheSending) {
    auto lista = listy_urzadzen("S_1/");
    ASSERT_TRUE(lista);
    struct {
        const char* nazwa;
        long stan;    // the register's receipt state
        long blad;    // the status request fails with this, 0 none
        bool otwarty;
    } przypadki[] = {
        {"no receipt open", 0, 0, false},
        {"a receipt open on the Posnet register", 1, 0, true},
        {"a register that cannot tell counts as open", 0, 4391702, true},
    };
    // The cases share the simulator; only the last one sets a status error, and Enter dismisses
    // the error it shows.
    for (const auto& p : przypadki) {
        kasa_->stan_paragonu = p.stan;
        if (p.blad) {
            kasa_->bledy[devices::PosnetZadanie::Status] = p.blad;
            session_->script().parse("{Enter}");
        }
        pokazane();
        EXPECT_EQ(WYSTAWIONO_PARAGON(*lista), p.otwarty) << p.nazwa;
        if (p.blad) {
            EXPECT_TRUE(bylo("4391702 -  NIEZNANY BŁĄD")) << p.nazwa;
        }
        // Each check closes its connection, whatever the answer.
        EXPECT_EQ(sim_->otwarte(), 0) << p.nazwa;
    }
}

}  // namespace
}  // namespace torva::devices
