#include "devices/link_quality.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "tests/devices/devices_fixture.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::DevicesTest;

// The cases show numbers up to 10 naming registers, 11 to 20 checkers and from 21 scales, with the
// number counted from 1 in each range and right-aligned to two places.
TEST(JakoscLaczy, DeviceNames) {
    struct C {
        int numer;
        const char* nazwa;
    } cases[] = {{1, "Kasa nr  1"}, {10, "Kasa nr 10"}, {12, "Inf. nr  2"}, {21, "Waga nr  1"}, {22, "Waga nr  2"}};
    for (const auto& c : cases) EXPECT_EQ(nazwa_urzadzenia(c.numer), c.nazwa) << c.numer;
}

// Each block is a header line (device, port settings, time, program, version), a result line, an
// identification line and a 34-dash separator.
TEST(JakoscLaczy, DayLogTally) {
    const std::string kreska(34, '-');
    std::vector<std::string> log = {
        "#1\tCOM2:9600:MUX1:3\t\t\t10:15:02\tOTOWAR\t1.05", "#0\tOK", "#identyfikator domyslny", kreska,
        "#1\tCOM2:9600:MUX1:3\t\t\t10:20:00\tZTOWAR\t1.05", "#21\tTIMEOUT", "#ELZAB K10 (12)", kreska,
        "#12\tCOM3:9600:MUX1:2\t\t\t11:00:00\tKSPRAWDZ\t2.00", "bez kodu", kreska,
        "#21\tCOM4:9600:MUX0:1\t\t\t12:00:00\tZTOWAR\t1.00", "#20\tX", kreska,
        "#21\tCOM4:9600:MUX0:1\t\t\t12:05:00\tZTOWAR\t1.00", "#109\tX", kreska,
    };
    auto u = analiza_dziennika(log);
    // One entry per device: the two blocks of device 21 merge into one.
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(u[0].numer, 1);
    EXPECT_EQ(u[0].rozkazy, 2);
    EXPECT_EQ(u[0].bledy, 1);
    EXPECT_EQ(u[0].b21, 1);
    // The port is the digit after COM and the channel the field after MUX, so "COM2:9600:MUX1:3"
    // gives port 2 and channel 3.
    EXPECT_EQ(u[0].port, "2");
    EXPECT_EQ(u[0].kanal, "3");
    // The default identification leaves it empty, so the next command tries again.
    EXPECT_EQ(u[0].identyfikator, "ELZAB K10 ");
    // Only the failed command is listed: its time cut to hours and minutes, its program, and the
    // index of its header line in the log (4).
    ASSERT_EQ(u[0].lista.size(), 1u);
    EXPECT_EQ(u[0].lista[0].czas, "10:20");
    EXPECT_EQ(u[0].lista[0].program, "ZTOWAR");
    EXPECT_EQ(u[0].lista[0].wiersz, 4u);
    // A result line without "#" is a command, never an error.
    EXPECT_EQ(u[1].numer, 12);
    EXPECT_EQ(u[1].rozkazy, 1);
    EXPECT_EQ(u[1].bledy, 0);
    // Code 20 counts in its own column and code 109 in the "other" column, and both count in the
    // errors.
    EXPECT_EQ(u[2].b20, 1);
    EXPECT_EQ(u[2].inne, 1);
    EXPECT_EQ(u[2].bledy, 2);
}

// The key '-' moves back a day and '+' forward, and any other key returns false. On the number, 5
// goes to 6 and 7 and back to 6.
TEST(JakoscLaczy, DateAndNumberKeys) {
    sys::Date d{2026, 12, 13};
    EXPECT_TRUE(PLUS_MINUS(d, '-'));
    EXPECT_EQ(d.text(), "20261212");
    EXPECT_TRUE(PLUS_MINUS(d, '+', true));
    EXPECT_EQ(d.text(), "20261213");
    EXPECT_FALSE(PLUS_MINUS(d, 'x'));
    int n = 5;
    EXPECT_TRUE(PLUS_MINUS(n, '+'));
    EXPECT_TRUE(PLUS_MINUS(n, '+'));
    EXPECT_TRUE(PLUS_MINUS(n, '-'));
    EXPECT_EQ(n, 6);
}

// With the future barred, '+' on today still returns true, but the date stays and a sound is made.
TEST_F(DevicesTest, NoDayBeyondTodayWhenFutureIsNotAllowed) {
    sys::Date d = sys::today();
    EXPECT_TRUE(PLUS_MINUS(d, '+', false));
    EXPECT_EQ(d.text(), sys::today().text());
    EXPECT_FALSE(session_->backend().sounds().empty());
}

// Codes sit right-aligned in three columns, so " 24" and "224" differ. Texts come back upper-cased
// and wrapped. For 224 the lines hold the built-in new-goods text, not the file's own. A code
// absent from the file gives no lines.
TEST_F(DevicesTest, CommentOfACodeInLinesUnder30) {
    EXPECT_TRUE(OPIS_BL(24).empty());  // no comment file
    pisz(dir_ / "WINEXE/KOMENT.TXT",
         " 24\tkasa odpowiedziala nak: sprawdz kabel i ustawienia portu kasy\r\n"
         "224\tcokolwiek\r\n"
         " 25\tkrotki\r\n");
    auto o = OPIS_BL(24);
    ASSERT_GE(o.size(), 2u);
    for (const auto& l : o) EXPECT_LT(l.size(), 30u) << l;
    EXPECT_EQ(o[0], "KASA ODPOWIEDZIALA NAK:");
    EXPECT_EQ(OPIS_BL(25), std::vector<std::string>{"KROTKI"});
    auto nowy = OPIS_BL(224);
    std::string razem;
    for (const auto& l : nowy) razem += l + " ";
    EXPECT_NE(razem.find("TO JEST NOWY TOWAR NA KASIE:"), std::string::npos);
    EXPECT_TRUE(OPIS_BL(99).empty());
}

// A line is kept only with a valid date, a time and an arrow. The line after the empty one is not
// kept either, so reading ends at the first empty line. The message is padded to 50.
TEST(JakoscLaczy, ShownErrorTextsLog) {
    auto k = komunikaty_bledow({
        "2026.12.13  08:00:18  TIMEOUT ODBIERANIA -->PROCEDURA OTOWAR LINIA    12",
        "smieci bez daty -->X",
        "2026.13.40  08:00:18  ZLA DATA -->X",
        "2026.12.13  09:00:00  BEZ STRZALKI",
        "",
        "2026.12.14  08:00:18  PO PUSTEJ -->X",
    });
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].data, "2026.12.13");
    EXPECT_EQ(k[0].czas, "08:00:18");
    EXPECT_EQ(k[0].tresc, core::pad_right("TIMEOUT ODBIERANIA", 50));
    EXPECT_EQ(k[0].zrodlo, "PROCEDURA OTOWAR LINIA    12");
}

// The tools' stand-in numbers checkers and scales as the reports expect.
TEST_F(DevicesTest, RowsFromTheSimulatorsDayLog) {
    narzedzia({"ZTOWAR.EXE", "KSPRAWDZ.EXE"});
    TWORZ_SERWKONF("S_1/");
    pisz(dir_ / "S_1/KONFIG.TXT", "$6\tCOM3:9600:MUX0:1\t5\tWAGA 1\t\r\n$9\tCOM4:9600:MUX1:2\t5\tSPRAWDZARKA 2\t\r\n");
    pisz(dir_ / "SIM_NARZEDZIA.TXT", "ZTOWAR 2 kod=21\n");
    NAGLOWEK("WEJSCIE.TXT", "6", "1\tMLEKO");
    EXPECT_EQ(URUCHOM_NARZEDZIE({"ZTOWAR.EXE", "WEJSCIE.TXT", ""}), 0);
    EXPECT_EQ(URUCHOM_NARZEDZIE({"ZTOWAR.EXE", "WEJSCIE.TXT", ""}), 21);
    NAGLOWEK("WEJSCIE.TXT", "9");
    EXPECT_EQ(URUCHOM_NARZEDZIE({"KSPRAWDZ.EXE", "WEJSCIE.TXT", ""}), 0);
    // A tool that is not there: the run is logged with the program's own
    // number, and the device keeps the port and channel of its real runs.
    EXPECT_GT(URUCHOM_NARZEDZIE({"OTOWAR.EXE", "WEJSCIE.TXT", ""}), 899);
    std::vector<std::string> linie;
    {
        // The trailing CR is cut so the lines match the form the tally reads.
        std::ifstream f(dziennik_dnia("S_1/"), std::ios::binary);
        std::string l;
        while (std::getline(f, l)) linie.push_back(l.substr(0, l.size() - (l.ends_with("\r") ? 1 : 0)));
    }
    auto u = analiza_dziennika(linie);
    // Device 6 is set up as "WAGA 1" and device 9 as "SPRAWDZARKA 2". Device 9's two commands are
    // KSPRAWDZ and the missing OTOWAR, whose failure is its one error.
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(nazwa_urzadzenia(u[0].numer), "Waga nr  1");
    EXPECT_EQ(u[0].rozkazy, 2);
    EXPECT_EQ(u[0].b21, 1);
    EXPECT_EQ(u[0].port, "3");
    EXPECT_EQ(nazwa_urzadzenia(u[1].numer), "Inf. nr  2");
    EXPECT_EQ(u[1].rozkazy, 2);
    EXPECT_EQ(u[1].bledy, 1);
    EXPECT_EQ(u[1].port, "4");
    EXPECT_EQ(u[1].kanal, "2");
}

// Only shop 1 has a day log. The screen needs its row with 1 command and 1 error, a blank row for
// shop 2, and the register's own row. On a mismatch, the screen is printed.
TEST_F(DevicesTest, AllShopsForOneDate) {
    auto& r = core::rs();
    r.TAB_S = {{"1", "RYNEK", "S_1/", "RYN", false, false}, {"2", "CENTRUM", "S_2/", "CEN", false, false}};
    pisz(dir_ / "S_1/BLEDY/20261213.QL",
         "#1\tCOM1:9600:MUX0:1\t\t\t08:00:00\tZTOWAR\t1\r\n#20\tX\r\n#id\r\n" + std::string(34, '-') + "\r\n");
    bool wiersze = false;
    session_->script().parse("{Enter}{wait 1}").then([&] {
        std::string e = session_->dump();
        wiersze = e.find("RYNEK               │     1│    1") != std::string::npos &&
                  e.find("CENTRUM             │      │     ") != std::string::npos &&
                  e.find("Kasa nr  1 │     1│      │") != std::string::npos;
        if (!wiersze) std::cerr << e;
    }).parse("{F10}");
    LACZNIE_BLEDY_TRANSMISJI();
    EXPECT_TRUE(wiersze);
}

}  // namespace
}  // namespace torva::devices
