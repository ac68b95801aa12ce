// Label scales: the four scale files against golden text, the weighed goods
// that go into them, the EcoPrint and Dibal settings, the transfer through
// YRNA with its log and the control-file handshake with VerurIdo.
#include "devices/device_config.h"
#include "devices/label_scales.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/devices/shop_devices_fixture.h"
#include "tests/waits.h"

#include <gmock/gmock.h>

#include <thread>

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::ShopDevicesTest;

class Wagi : public ShopDevicesTest {
protected:
    void SetUp() override {
        ShopDevicesTest::SetUp();
        for (const char* e : {"TORVA_YRNA", "TORVA_VERURIDO", "TORVA_SIM_YRNA_BLAD", "TORVA_SIM_VERURIDO_ZWLOKA"})
            ::unsetenv(e);
        // Two weighed cards (in barcode order B, A), one of them kept off
        // the EcoPrint and Dibal scales (STER "N"); a barcode card, a short
        // "29" code and a weighed code above MAX_PLU that go nowhere.
        karta({{"KOD", "100"}, {"KOD_KASA", "290123"}, {"SKROT", std::string("SER,ŻÓŁTY;A"_mz)},
               {"CENA_D", "12.50"}, {"TERMIN", "7"}});
        karta({{"KOD", "101"}, {"KOD_KASA", "290045"}, {"SKROT", std::string("KIEŁBASA"_mz)}, {"CENA_D", "9.99"},
               {"CENA_KASA", "8.99"}, {"STER", "N"}});
        karta({{"KOD", "102"}, {"KOD_KASA", "5900000000011"}, {"SKROT", "MLEKO"}, {"CENA_D", "2.00"}});
        karta({{"KOD", "103"}, {"KOD_KASA", "29012"}, {"SKROT", "KROTKI"}, {"CENA_D", "1.00"}});
        karta({{"KOD", "30000"}, {"KOD_KASA", "290200"}, {"SKROT", "ZA DUZY KOD"}, {"CENA_D", "1.00"}});
    }
    void TearDown() override {
        // A VerurIdo stand-in started by a test ends at once.
        std::error_code ec;
        if (std::filesystem::exists(dir_ / "VERURIDO")) std::ofstream(dir_ / "VERURIDO" / "KONIEC");
        ShopDevicesTest::TearDown();
    }
    // SKROT of card A as stored (18 characters), in Windows-1250.
    static std::string nazwa_a_1250(char przecinek, char srednik) {
        return std::string("SER") + przecinek + "\xAF\xD3\xA3TY" + srednik + "A" + std::string(7, ' ');
    }
    bool bylo(std::string_view t) { return pokazane().find(t) != std::string::npos; }
};

TEST_F(Wagi, ElzabScaleFileAndTransfer) {
    konfig({{"K_6", "3"}});
    narzedzia({"ZNRKASY.EXE", "ZBPTOWAR.EXE"});
    session_->script().parse("{Enter}");
    LADUJ_WAGI();
    const std::string a = "$00123\tSER,\xBD\xE0\x9DTY;A \t1\t1\t3\t4\t0\t0000000290123\t1250\t0";
    const std::string b = "$00045\tKIE\x9D" "BASA \t1\t1\t3\t4\t0\t0000000290045\t899\t0";
    EXPECT_EQ(czytaj(dir_ / "S_1/WAGA_1.TXT"), "#6\r\n#\r\n#\r\n" + b + "\r\n" + a + "\r\n");
    EXPECT_EQ(wywolania(), "ZBPTOWAR 1\nZNRKASY 1\n");
    EXPECT_EQ(urzadzenie(6, "ZNRKASY"), "$6\r\n");
    EXPECT_EQ(urzadzenie(6, "TOW"), b + "\r\n" + a + "\r\n");
}

TEST_F(Wagi, ElzabScalesRefusedOrChosen) {
    narzedzia({"ZNRKASY.EXE", "ZBPTOWAR.EXE"});
    // No scale on the shop.
    session_->script().parse("{Enter}");
    LADUJ_WAGI();
    EXPECT_TRUE(bylo("NA TYM SKLEPIE NIE MA WAG"));
    // Two scales: the second is chosen.
    konfig({{"K_6", "1"}, {"K_7", "2"}});
    bool lista = false;
    session_->script().then([&] { lista = session_->dump().find("WAGA  2") != std::string::npos; }).parse("{Down}{Enter}");
    LADUJ_WAGI();
    EXPECT_TRUE(lista);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/WAGA_2.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/WAGA_1.TXT"));
    EXPECT_EQ(urzadzenie(7, "ZNRKASY"), "$7\r\n");
    // A tool error is shown.
    scenariusz("ZBPTOWAR * kod=109\n");
    session_->script().parse("{Enter}{Enter}{Enter}");
    LADUJ_WAGI();
    EXPECT_TRUE(bylo("ZA DUŻA CENA"));
}

TEST_F(Wagi, OneCardToEveryElzabScale) {
    konfig({{"K_6", "1"}, {"K_7", "2"}});
    narzedzia({"ZTOWAR.EXE"});
    auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF", {.shared = true, .read_only = true});
    t.table->go_top();  // card A
    KOD_DO_WAG({6, 7}, *t.table);
    EXPECT_EQ(urzadzenie(6, "TOW"), "$00123\tSER,\xBD\xE0\x9DTY;A \t1\t1\t3\t4\t0\t0000000290123\t1250\t0\r\n");
    EXPECT_EQ(urzadzenie(7, "TOW"), urzadzenie(6, "TOW"));
    t.table->skip(2);  // the barcode card: no scale takes it
    KOD_DO_WAG({6, 7}, *t.table);
    KOD_DO_WAG({}, *t.table);
    EXPECT_EQ(wywolania(), "ZTOWAR 2\n");
}

TEST_F(Wagi, EcoPrintFileWithoutYrnaIsOnlyPrepared) {
    session_->script().parse("{Enter}");
    TRANSMISJA_ECO_PRINT();
    EXPECT_TRUE(bylo("NA TYM SKLEPIE NIE MA WAG EcoPrint"));

    pisz(dir_ / "S_1/KONFIGURACJA.TXT", "Baza:do_wagi.txt\r\nScale1 : 192.168.001.010\r\n");
    pisz(dir_ / "S_1/LOG.TXT", "Error of an earlier run\r\n");
    session_->script().parse("{Enter}");
    TRANSMISJA_ECO_PRINT();
    EXPECT_EQ(czytaj(dir_ / "S_1/DO_WAGI.TXT"),
              "123;" + nazwa_a_1250(' ', ' ') + std::string(10, ' ') + ";" + std::string(28, ' ') +
                  ";12,50;7;0;0;0123;0;0;;01.01.01;0;0;0;0;01.01.01\r\n");
    EXPECT_TRUE(bylo("DO_WAGI.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/LOG.TXT")) << "the old log is erased";
}

TEST_F(Wagi, EcoPrintThroughYrnaAndItsErrors) {
    sys::unfreeze_clock();  // YRNA works on its own while we wait
    pisz(dir_ / "S_1/KONFIGURACJA.TXT", "Baza:do_wagi.txt\r\nScale2 : 010.000.000.007\r\n");
    ::setenv("TORVA_YRNA", TORVA_SIM_YRNA, 1);
    const std::string linia = "T 01 000123 0 1 " + nazwa_a_1250(' ', ';') + "      " + " " + "001250" + " 00 " +
                              "0000" + "0123" + " 0 0  \r\n";
    TRANSMISJA_ECO_PRINT();
    EXPECT_EQ(czytaj(dir_ / "S_1/DO_WAGI.TXT"), linia);
    // YRNA writes its log last.
    ASSERT_TRUE(torva::testing::eventually([&] { return std::filesystem::exists(dir_ / "S_1/LOG.TXT"); }));
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_YRNA.OUT"), linia) << "YRNA ran in the shop directory";
    EXPECT_FALSE(bylo("SZCZEG"));

    // The routine looks at the log after a second: a run in which the loaded
    // machine kept YRNA from writing it by then is made again.
    ::setenv("TORVA_SIM_YRNA_BLAD", "no answer", 1);
    bool lista = false;
    for (int n = 1; !lista && n <= torva::testing::kRunsOnALoadedMachine; ++n) {
        session_->script() = console::KeyScript{};
        session_->script()
            .then([&] { lista = session_->dump().find("Scale2 010.000.000.007: Error no answer") != std::string::npos; })
            .parse("{F10}");
        TRANSMISJA_ECO_PRINT();
        ASSERT_TRUE(torva::testing::eventually([&] { return std::filesystem::exists(dir_ / "S_1/LOG.TXT"); }));
    }
    EXPECT_TRUE(lista) << session_->dump();
    EXPECT_TRUE(bylo("SZCZEGÓŁY TRANSMISJI DO WAG"));
}

TEST_F(Wagi, EcoPrintAddresses) {
    const std::string czysc = "{Home}" + [] {
        std::string d;
        for (int i = 0; i < 12; ++i) d += "{Del}";
        return d;
    }();
    // A full address moves on by itself; a partial one is refused, and the
    // full one typed over it ends the form.
    session_->script().parse("192168001010" "10{Enter}" "{Home}010000000007");
    KONF_ECO_PRINT("S_1/");
    EXPECT_TRUE(session_->script().empty());
    EXPECT_EQ(czytaj(dir_ / "S_1/KONFIGURACJA.TXT"),
              "Baza:do_wagi.txt\r\nScale1 : 192.168.001.010\r\nScale2 : 010.000.000.007\r\n");
    // Taken back into the form; the second cleared.
    session_->script().parse("{Enter}" + czysc + "{Enter}");
    KONF_ECO_PRINT("S_1/");
    EXPECT_EQ(czytaj(dir_ / "S_1/KONFIGURACJA.TXT"), "Baza:do_wagi.txt\r\nScale1 : 192.168.001.010\r\n");
    // F10 leaves the file; no complete address erases it.
    session_->script().parse("{F10}");
    KONF_ECO_PRINT("S_1/");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/KONFIGURACJA.TXT"));
    session_->script().parse(czysc + "{Enter}{Enter}");
    KONF_ECO_PRINT("S_1/");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/KONFIGURACJA.TXT"));
}

TEST_F(Wagi, DibalNumberIsEven) {
    struct {
        const char* wpis;
        const char* po;
        bool wynik;
    } przypadki[] = {{"03", "04", false}, {"04", "04", true}, {"00", "00", true}, {"99", "00", false},
                     {"  ", "  ", true},  {"7 ", "08", false}};
    for (const auto& p : przypadki) {
        std::string n = p.wpis;
        EXPECT_EQ(POPRAWNY_NUMER_DIBAL(n), p.wynik) << p.wpis;
        EXPECT_EQ(n, p.po) << p.wpis;
    }
    // The form refuses the odd number and shows the even one; Enter takes it.
    session_->script().parse("03{Enter}");
    KONF_DIBAL_500("S_1/");
    EXPECT_TRUE(session_->script().empty());
    EXPECT_EQ(czytaj(dir_ / "S_1/DIBAL.WAG"), "04");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "VERURIDO"));
    session_->script().parse("{Home}{Del}{Del}{Enter}");
    KONF_DIBAL_500("S_1/");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/DIBAL.WAG"));
}

TEST_F(Wagi, TheScaleSettingsFollowTheShopsDevices) {
    core::rs().TAB_S = {{"1", "RYNEK", "S_1/", "RYN", false, false}};
    modem("", "9600", "T");
    session_->script().parse(
        "{Down}{Enter}"                        // BRAK MODEMU
        "{F8}{Down}{Enter}"                    // shop 1: RS 232/LAN
        "{PgDn}{Enter}"                        // no devices; 9600
        "010000000007{Enter}"                  // EcoPrint scale 1
        "02"                                   // Dibal scale 02
        "{F10}");
    KONFIG_KAS("K");
    EXPECT_EQ(czytaj(dir_ / "S_1/KONFIGURACJA.TXT"), "Baza:do_wagi.txt\r\nScale1 : 010.000.000.007\r\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/DIBAL.WAG"), "02");
}

TEST_F(Wagi, DibalFileAndHandshakeTimeOut) {
    session_->script().parse("{Enter}");
    DIBAL_SERIA_500();
    EXPECT_TRUE(bylo("NIE ZDEFINIOWANO WAGI DIBAL !"));
    pisz(dir_ / "S_1/DIBAL.WAG", "03");
    session_->script().parse("{Enter}");
    DIBAL_SERIA_500();
    EXPECT_TRUE(bylo("BŁĘDNY NUMER WAGI DIBAL !"));

    // Nobody takes the control file (no VerurIdo set): two rounds of 5 s on
    // the frozen clock, then the message; the file stays for the program.
    pisz(dir_ / "S_1/DIBAL.WAG", "04");
    const std::uint64_t od = sys::ticks_ms();
    session_->script().parse("{Enter}");
    DIBAL_SERIA_500();
    EXPECT_GE(sys::ticks_ms() - od, kCzasCtrl);
    EXPECT_TRUE(bylo("Program DibaCom nie działa !"));
    EXPECT_EQ(czytaj(dir_ / "S_1/DIBAL500.TXT"), "04L200M000123000" + nazwa_a_1250(',', ';') +
                                                     std::string(54, ' ') + "00001250" + std::string(34, '0') +
                                                     "\r\n");
    EXPECT_EQ(czytaj(dir_ / "VERURIDO/CTRL.TXT"), "S");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "VERURIDO/TX.TXT"));
}

TEST_F(Wagi, VerurIdoIsStartedFromItsSettingAndTakesTheBase) {
    sys::unfreeze_clock();  // VerurIdo answers in real time
    pisz(dir_ / "S_1/DIBAL.WAG", "02");
    pisz(dir_ / "VERURIDO/TX.TXT", "an old base");
    ::setenv("TORVA_VERURIDO", TORVA_SIM_VERURIDO, 1);
    std::string widac;
    // (the message clears the keys typed ahead)
    session_->script().parse("{wait 1}").then([&] { widac = session_->dump(); }).parse("{Enter}");
    DIBAL_SERIA_500();
    EXPECT_NE(widac.find("TX.TXT"), std::string::npos) << widac;
    EXPECT_EQ(czytaj(dir_ / "VERURIDO/TX.TXT"), czytaj(dir_ / "S_1/DIBAL500.TXT"));
    // "S" taken once or, when the program started before the second round
    // put the file back, twice; then "s".
    EXPECT_THAT(czytaj(dir_ / "VERURIDO/SIM_VERURIDO.LOG"), ::testing::MatchesRegex("start\n(S\n)+s\n"));
    // The stand-in copies the new base once it finds it.
    ASSERT_TRUE(torva::testing::eventually([&] { return std::filesystem::exists(dir_ / "VERURIDO/SIM_VERURIDO.TX"); }));
    EXPECT_EQ(czytaj(dir_ / "VERURIDO/SIM_VERURIDO.TX"), czytaj(dir_ / "S_1/DIBAL500.TXT"));
}

}  // namespace
}  // namespace torva::devices
