/*
 * Tests driver-file output. The IP helpers give an address's status, its plain form, and the
 * blanking of dependent fields. tresc_sterownika builds the driver text from a KonfigSklepu and
 * the station's ModemStacji, one line per configured slot: "$slot", port, speed, link type and
 * channel, a timeout, the device name and link parameters. ZAPISZ_STEROWNIK writes that text to a
 * .MOD file with mode 0660, creates ODCZYTY/KASA.n for each slot it writes, and is checked
 * together with MODKONF.TXT.
 */
#include "devices/driver_file.h"
#include "devices/ip_address.h"
#include "tests/devices/devices_fixture.h"

namespace torva::devices {
namespace {

using testing::DevicesTest;

// Status is 1 for a full address, 0 for an all-blank or empty one, and -1 for a partly filled one.
// The plain form drops leading zeros and spaces from each part and keeps the dots.
TEST(AdresIp, StatusAndPlainForm) {
    struct C {
        const char* adres;
        int status;
        const char* prosty;
    } cases[] = {
        {"010.000.001.005", 1, "10.0.1.5"},
        {"192.168.001.010", 1, "192.168.1.10"},
        {"  1.  2.  3.  4", 1, "1.2.3.4"},
        {"   .   .   .   ", 0, "..."},
        {"192.168.   .   ", -1, "192.168.."},
        {"", 0, "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(STATUS_IP(c.adres), c.status) << c.adres;
        EXPECT_EQ(UPROSC_IP(c.adres), c.prosty) << c.adres;
    }
}

// Every guard returns true. A blank first argument blanks the dependent value: the channel becomes
// " ", the address becomes kPustyAdres, and the port of an empty address becomes four spaces.
TEST(AdresIp, GuardsBlankTheDependentField) {
    std::string kanal = "2", adres = "010.000.001.005", port = "3001";
    EXPECT_TRUE(CZYSC_IP_KANAL("1", kanal));
    EXPECT_EQ(kanal, "2");
    EXPECT_TRUE(CZYSC_IP_KANAL(" ", kanal));
    EXPECT_EQ(kanal, " ");
    EXPECT_TRUE(CZYSC_IP_ADRES("2", adres));
    EXPECT_EQ(adres, "010.000.001.005");
    EXPECT_TRUE(CZYSC_IP_PORT(adres, port));
    EXPECT_EQ(port, "3001");
    EXPECT_TRUE(CZYSC_IP_ADRES(" ", adres));
    EXPECT_EQ(adres, std::string(kPustyAdres));
    EXPECT_TRUE(CZYSC_IP_PORT(adres, port));
    EXPECT_EQ(port, "    ");
}

// The trailing space in the speed is dropped in the output ("COM1:9600").
KonfigSklepu sklep() {
    KonfigSklepu k;
    k.PREDKOSC = "9600 ";
    k.HASLO = "TAJNE123";
    return k;
}

TEST(Sterownik, GoldenLines) {
    // The modem on COM2 at 19200 with dialling "T"; its values appear only in the modem-link
    // lines.
    ModemStacji m{"2", "19200", "T", "0"};
    struct C {
        const char* nazwa;
        KonfigSklepu k;
        const char* oczekiwany;
    };
    std::vector<C> cases;
    {
        // With RS blank, every slot becomes a modem line: the modem's port and speed, MUX2 with K
        // as the channel, timeout 10, then T with the trimmed telephone number, the password and
        // ":60:20:4".
        KonfigSklepu k = sklep();  // modem link, registers 1 and 3
        k.K[0] = "1";
        k.K[2] = "3";
        k.kolumna_stacji = "0486123456  ";
        cases.push_back({"modem", k,
                         "$1\tCOM2:19200:MUX2:1\t10\tKASA 1\tT0486123456:TAJNE123:60:20:4\r\n"
                         "$3\tCOM2:19200:MUX2:3\t10\tKASA 3\tT0486123456:TAJNE123:60:20:4\r\n"});
    }
    {
        KonfigSklepu k = sklep();  // modem link: scales and checkers are "KASA n" too
        k.K[5] = "4";
        k.K[7] = "2";
        k.kolumna_stacji = "123";
        cases.push_back({"modem scale and checker", k,
                         "$6\tCOM2:19200:MUX2:4\t10\tKASA 6\tT123:TAJNE123:60:20:4\r\n"
                         "$8\tCOM2:19200:MUX2:2\t10\tKASA 8\tT123:TAJNE123:60:20:4\r\n"});
    }
    {
        // With RS set, K gives the COM port and COM the channel. A filled IP gives MUX5, or STX6
        // when SIGMA is "+", with timeout 5 and the IP parameters. A blank IP gives MUX1 and no
        // parameters.
        KonfigSklepu k = sklep();  // LAN registers, one ONLINE, one with a blank address
        k.RS = "TEST1";
        k.K[0] = "1";
        k.COM[0] = "2";
        k.IP[0] = "010.000.001.005";
        k.PORT[0] = "3001";
        k.K[1] = "1";
        k.COM[1] = "3";
        k.IP[1] = "192.168.001.010";
        k.PORT[1] = "6001";
        k.SIGMA[1] = "+";
        k.K[2] = "2";
        k.COM[2] = "1";
        k.IP[2] = "   .   .   .   ";
        cases.push_back({"lan", k,
                         "$1\tCOM1:9600:MUX5:2\t5\tKASA 1\tAnyString:3001:10.0.1.5:3001:TAJNE123:10:3\r\n"
                         "$2\tCOM1:9600:STX6:3\t5\tKASA 2\tAnyString:3001:192.168.1.10:6001:TAJNE123:10:3\r\n"
                         "$3\tCOM2:9600:MUX1:1\t5\tKASA 3\t\r\n"});
    }
    {
        // A blank channel gives MUX0:1. Slots 6 and 7 are named WAGA 1 and 2, and slot 9 is named
        // SPRAWDZARKA 2; in modem mode the same slots are named KASA n.
        KonfigSklepu k = sklep();  // serial: scale without multiplexer, checker on channel 2
        k.RS = "TEST1";
        k.K[5] = "3";
        k.K[6] = "3";
        k.COM[6] = "0";
        k.K[8] = "4";
        k.COM[8] = "2";
        cases.push_back({"serial", k,
                         "$6\tCOM3:9600:MUX0:1\t5\tWAGA 1\t\r\n"
                         "$7\tCOM3:9600:MUX0:1\t5\tWAGA 2\t\r\n"
                         "$9\tCOM4:9600:MUX1:2\t5\tSPRAWDZARKA 2\t\r\n"});
    }
    {
        // A blank password is replaced by KRUMVELT, unless TORVA_HASLO_MODEMU is set, as the check
        // after the loop shows.
        KonfigSklepu k = sklep();  // a blank password writes the default into every line
        k.HASLO = "        ";
        k.K[0] = "1";
        k.kolumna_stacji = "55";
        cases.push_back({"default password", k, "$1\tCOM2:19200:MUX2:1\t10\tKASA 1\tT55:KRUMVELT:60:20:4\r\n"});
    }
    ::unsetenv("TORVA_HASLO_MODEMU");
    for (const auto& c : cases) EXPECT_EQ(tresc_sterownika(c.k, m), c.oczekiwany) << c.nazwa;
    ::setenv("TORVA_HASLO_MODEMU", "INNEHASL", 1);
    EXPECT_EQ(tresc_sterownika(cases.back().k, m), "$1\tCOM2:19200:MUX2:1\t10\tKASA 1\tT55:INNEHASL:60:20:4\r\n");
    ::unsetenv("TORVA_HASLO_MODEMU");
}

// RS matches the station "_333", so both slots are local serial lines. Only the configured slots 1
// and 4 get KASA markers, and S_1/MODKONF.TXT holds the modem command lines shown.
TEST_F(DevicesTest, DriverFileOfStation333WithItsMarkers) {
    KonfigSklepu k = sklep();
    k.RS = "_333";
    k.K[0] = "1";
    k.K[3] = "2";
    k.COM[3] = "4";
    utworz_modkonf();
    ZAPISZ_STEROWNIK("S_1/", "_333", k, {});
    EXPECT_EQ(czytaj(dir_ / "S_1/_333.MOD"), "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n$4\tCOM2:9600:MUX1:4\t5\tKASA 4\t\r\n");
    EXPECT_EQ(tryb(dir_ / "S_1/_333.MOD"), 0660u);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/KASA.1"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/KASA.4"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/KASA.2"));
    EXPECT_EQ(czytaj(dir_ / "S_1/MODKONF.TXT"),
              "$ATS0=0\r\n$ATS12=0\r\n$ATL1M0N1X4&Q5&R1&S0\r\n$ATQ0E1V1&K3&D0&C1&Y1&W1\r\n$ATZ1\r\n");
    // Rewritten whole; a file made readable by others before is narrowed.
    std::filesystem::permissions(dir_ / "S_1/_333.MOD", std::filesystem::perms::all);
    // Clearing slot 4 drops its line, because the file is rewritten from the current
    // configuration.
    k.K[3].clear();
    ZAPISZ_STEROWNIK("S_1/", "_333", k, {});
    EXPECT_EQ(czytaj(dir_ / "S_1/_333.MOD"), "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n");
    EXPECT_EQ(tryb(dir_ / "S_1/_333.MOD"), 0660u);
}

}  // namespace
}  // namespace torva::devices
