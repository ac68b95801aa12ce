/*
 * Tests KONFIG_KAS, the device-configuration screens for shops, by scripting keys into the
 * headless console and then checking KONFIG.DBF fields, the driver file, marker files and what the
 * console showed. SetUp adds shop 2, which the tests treat as the computerised one, creates its
 * directory, and clears TORVA_HASLO_MODEMU so the built-in default password applies. Mode "K"
 * edits links, and mode "G" edits trading hours.
 */
#include "devices/device_config.h"
#include "tests/devices/devices_fixture.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::DevicesTest;

class KonfigKasTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        auto& r = core::rs();
        r.TAB_S = {{"1", "RYNEK", "S_1/", "RYN", false, false}, {"2", "KOMPUTER", "S_2/", "KOM", true, false}};
        std::filesystem::create_directories(dir_ / "S_2");
        ::unsetenv("TORVA_HASLO_MODEMU");
    }
    // Reads a field's raw text from the first record, opened shared and read-only. The text keeps
    // the field's padding, as the "0486123456  " checks show.
    std::string pole(const char* sklep, const char* nazwa) {
        auto t = xbase::Table::open(dir_ / sklep / "KONFIG.DBF", {.shared = true, .read_only = true});
        t.table->go_top();
        return t.table->text(t.table->field_index(nazwa));
    }
};

TEST_F(KonfigKasTest, ModemLinkOfTwoRegistersWritesTheDriverFile) {
    modem("1", "9600", "T");
    session_->script().parse(
        "{Enter}"                       // JEST MODEM
        "{F8}{Enter}"                   // shop 1: modem link
        "1{Enter}3{Enter}{Enter}"       // channels of registers 1 to 5
        "0486123456{Enter}{Enter}"      // telephone, rings
        "{Enter}{Enter}{Enter}{Enter}"  // scales and checkers: none
        "{F10}{F10}"                    // no EcoPrint nor Dibal scales
        "{F10}");
    // Each configured register gets one modem line using the station's COM1 at 9600. KRUMVELT is
    // written because no password was typed and the environment override is unset. Both files end
    // up with mode 0660.
    KONFIG_KAS("K");
    EXPECT_EQ(czytaj(dir_ / "S_1/TEST1.MOD"),
              "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT0486123456:KRUMVELT:60:20:4\r\n"
              "$3\tCOM1:9600:MUX2:3\t10\tKASA 3\tT0486123456:KRUMVELT:60:20:4\r\n");
    EXPECT_EQ(tryb(dir_ / "S_1/TEST1.MOD"), 0660u);
    EXPECT_EQ(tryb(dir_ / "S_1/KONFIG.DBF"), 0660u);
    EXPECT_EQ(pole("S_1", "HASLO"), "KRUMVELT");
    EXPECT_EQ(pole("S_1", "TEST1"), "0486123456  ");
    EXPECT_EQ(pole("S_1", "TEL"), "0486123456  ");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/KASA.1"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/KASA.3"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/MODKONF.TXT"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "MODKONF.TXT"));
    // The computerised shop has its table but no driver file.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_2/KONFIG.DBF"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_2/TEST1.MOD"));
}

// On the shop list, the unhighlighted computerised shop is drawn BG+/B and an unhighlighted normal
// shop W+/B. Unset slot columns show blank between │ separators.
TEST_F(KonfigKasTest, ComputerisedShopsStandApartWithBlankSlots) {
    modem("1", "9600", "T");
    std::string rynek, komputer, wiersz, podpowiedz, klawisz, opis;
    session_->script()
        .parse("{Enter}{Down}{Up}")
        .then([&] {
            // Shop 1 highlighted on row 3, the computerised shop 2 below it.
            wiersz = session_->text(4, 5, 33);
            komputer = session_->colour(4, 6);
            podpowiedz = session_->row(24);
            klawisz = session_->colour(24, 0);
            opis = session_->colour(24, 3);
        })
        .parse("{Down}")
        .then([&] { rynek = session_->colour(3, 6); })
        .parse("{F10}");
    KONFIG_KAS("K");
    EXPECT_EQ(komputer, "BG+/B");
    EXPECT_EQ(rynek, "W+/B");
    // The text is read from the console as shown, including the box-drawing separators.
    EXPECT_EQ(wiersz, " KOMPUTER           │           │");
    // The hint line: keys in their colour, no ":" shown, the last key whole.
    EXPECT_EQ(podpowiedz.find(':'), std::string::npos) << podpowiedz;
    EXPECT_EQ(podpowiedz.rfind("F2Bez komunikacji", 0), 0u) << podpowiedz;
    EXPECT_NE(podpowiedz.find("F10Koniec i powrót"), std::string::npos) << podpowiedz;
    EXPECT_NE(klawisz, opis);
}

// With a blank COM the modem link is refused with a message. After Enter, F2 on shop 1 turns off
// its regular readings, row 20 says so, and CZYNNY is stored as "*".
TEST_F(KonfigKasTest, ModemLinkRefusedWithoutAModemAndReadingSwitch) {
    modem("", "9600", "T");
    bool odmowa = false, wylaczona = false;
    session_->script()
        .parse("{Down}{Enter}{F8}{Enter}")  // BRAK MODEMU; shop 1: modem link
        .then([&] {
            odmowa = session_->dump().find("nie jest podłączony modem") != std::string::npos;
        })
        .parse("{Enter}{wait 1}{Up}{F2}{wait 1}{Up}")
        .then([&] {
            wylaczona = session_->row(20).find("Placówka wyłączona ze stałych odczytów") != std::string::npos;
        })
        .parse("{F10}");
    KONFIG_KAS("K");
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(wylaczona) << session_->dump();
    EXPECT_EQ(pole("S_1", "CZYNNY"), "*");
}

// The screen shows one asterisk per typed character and never the password itself. The password is
// stored padded to 20 in HASLO_I of shop 2, TEST1 holds INTERNET, and LUNDIREX holds T.
TEST_F(KonfigKasTest, InternetPasswordIsTypedMaskedAndNeverShown) {
    modem("1", "9600", "T");
    session_->script().parse("{Enter}{Down}{F8}{Down}{Down}{Down}{Enter}"
                             "smtp.x.pl{Enter}pop.x.pl{Enter}sklep@x.pl{Enter}Tajne77{Enter}{F10}");
    KONFIG_KAS("K");
    std::string ekran = pokazane();
    EXPECT_EQ(ekran.find("Tajne77"), std::string::npos);
    EXPECT_NE(ekran.find("*******"), std::string::npos);
    EXPECT_EQ(pole("S_2", "HASLO_I"), core::pad_right("Tajne77", 20));
    EXPECT_EQ(pole("S_2", "TEST1"), "INTERNET    ");
    EXPECT_EQ(pole("S_2", "LUNDIREX"), "T");
}

// Times typed as HHMM are stored as width-5 "H.MM" text ("0800" becomes " 8.00"), and a day left
// untyped reads " 0.00". STER is "*" on the shop that was edited and stays blank on shop 2.
TEST_F(KonfigKasTest, TradingHours) {
    session_->script().parse("{F8}0800{Enter}2000{Enter}0900{Enter}1500{Enter}{Enter}{Enter}{F10}");
    KONFIG_KAS("G");
    EXPECT_EQ(pole("S_1", "GP_OD"), " 8.00");
    EXPECT_EQ(pole("S_1", "GS_DO"), "15.00");
    EXPECT_EQ(pole("S_1", "GN_OD"), " 0.00");
    EXPECT_EQ(pole("S_1", "STER"), "*");
    EXPECT_EQ(pole("S_2", "STER"), " ");
}

}  // namespace
}  // namespace torva::devices
