/*
 * Tests that opening a shop session (START_POL) takes the shop's lock file and prepares the link,
 * and that closing it (KONIEC_POL) releases the lock. A direct link copies the driver file
 * TEST1.MOD to KONFIG.TXT and runs no tool. A modem link first writes MODSTART.TXT and runs
 * MODSTART, then runs MODSTOP on close. The tests also cover every failure path, where START_POL
 * must return false and leave no lock behind. They finish with a lock file that is either stale or
 * held by a second process.
 */
#include "devices/session.h"
#include "sys/share.h"
#include "tests/devices/devices_fixture.h"
#include "xbase/table.h"

#include <sys/wait.h>

namespace torva::devices {
namespace {

using testing::DevicesTest;

class SesjaTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        narzedzia({"MODSTART.EXE", "MODSTOP.EXE"});
        // SetUp writes the three-line service file, so it exists before START_POL; the session
        // tests then never depend on TWORZ_SERWKONF.
        pisz(dir_ / "S_1/SERWKONF.TXT", "$0DH:0AH\r\n$S_1/KONFIG.TXT\r\n$S_1/RAPORT.TXT\r\n");
    }
    void TearDown() override {
        // A test that fails halfway can leave the session open, and the lock file would then leak
        // into the next test's directory.
        if (sesja_otwarta()) KONIEC_POL(std::nullopt, true);
        DevicesTest::TearDown();
    }
    std::string wywolania() { return czytaj(dir_ / "S_1/SIM_KASY/WYWOLANIA"); }
    // These two driver lines differ in the third part of the port field; in the test below, only
    // kModem counts as a modem link.
    static constexpr const char* kModem =
        "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT123456:KRUMVELT:60:20:4\r\n";
    static constexpr const char* kBezposredni = "$2\tCOM1:9600:MUX5:1\t5\tKASA 2\tAnyString:3001:10.0.1.5:3001:X:10:3\r\n";
};

TEST_F(SesjaTest, DirectSessionWithoutAModemRecord) {
    pisz(dir_ / "S_1/TEST1.MOD", kBezposredni);
    ASSERT_TRUE(START_POL());
    EXPECT_TRUE(XCZY_RS());
    EXPECT_EQ(czytaj(dir_ / "S_1/KONFIG.TXT"), kBezposredni);
    EXPECT_EQ(tryb(dir_ / "S_1/KONFIG.TXT"), 0660u);
    // The lock file holds "AA", and sys::is_held confirms that this process keeps it open for the
    // whole session.
    EXPECT_EQ(czytaj(dir_ / "S_1/BLOKADA.QL"), "AA");
    EXPECT_TRUE(sys::is_held(dir_ / "S_1/BLOKADA.QL"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/MODSTART.TXT"));
    EXPECT_TRUE(KONIEC_POL());
    // Closing the session deletes the lock file as well as releasing it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL"));
    EXPECT_EQ(wywolania(), "");  // no tool ran
}

TEST_F(SesjaTest, OnlineRegisterLineIsADirectLink) {
    // A line with the H mark and an STX6 port is expected to be direct, and so is an empty line.
    EXPECT_FALSE(lacze_modemowe("$1\tCOM1:9600:STX6:1\t5\tKASA 1\tAnyString:3001:10.0.1.5:3001:H:10:3\r\n"));
    EXPECT_TRUE(lacze_modemowe(kModem));
    EXPECT_FALSE(lacze_modemowe(kBezposredni));
    EXPECT_FALSE(lacze_modemowe(""));
}

TEST_F(SesjaTest, ModemSessionDialsAndHangsUp) {
    modem("1");
    pisz(dir_ / "S_1/TEST1.MOD", kModem);
    ASSERT_TRUE(START_POL());
    EXPECT_FALSE(XCZY_RS());
    // The dial-up request is the standard three-line header, with the COM number from KONF_MOD as
    // its first line.
    EXPECT_EQ(czytaj(dir_ / "S_1/MODSTART.TXT"), "#1\r\n#\r\n#\r\n");
    EXPECT_NE(pokazane().find("NAWIĄZYWANIE POŁĄCZENIA ZE SKLEPEM 1"), std::string::npos);
    EXPECT_EQ(wywolania(), "MODSTART 1\n");
    EXPECT_TRUE(KONIEC_POL());
    EXPECT_NE(pokazane().find("ROZŁĄCZANIE POŁĄCZENIA ZE SKLEPEM 1"), std::string::npos);
    EXPECT_EQ(wywolania(), "MODSTART 1\nMODSTOP 1\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL"));
    // Both runs are in the day log.
    std::string log = czytaj(dir_ / "S_1/BLEDY/20261213.QL");
    EXPECT_NE(log.find("\tMODSTART\t"), std::string::npos);
    EXPECT_NE(log.find("\tMODSTOP\t"), std::string::npos);
}

TEST_F(SesjaTest, FailuresReleaseTheLock) {
    struct C {
        const char* nazwa;
        const char* com;        // nullptr: no KONF_MOD at all
        const char* sterownik;  // nullptr: no driver file
        const char* scenariusz;
        const char* komunikat;
    } cases[] = {
        {"no driver file", "1", nullptr, "", "Brak konfiguracji kas dla sklepu"},
        {"modem link, no modem record", nullptr, kModem, "", "Brak ustawień modemu"},
        {"modem link, blank COM", "", kModem, "", "Brak ustawień modemu"},
        {"dial-up fails", "1", kModem, "MODSTART * kod=30\n", "BRAK POŁĄCZENIA MODEMÓW"},
    };
    for (const auto& c : cases) {
        // Each case starts with no modem record and no driver file, so settings from the previous
        // case cannot satisfy this one.
        std::filesystem::remove(dir_ / "KONF_MOD.DBF");
        std::filesystem::remove(dir_ / "S_1/TEST1.MOD");
        if (c.com) modem(c.com);
        if (c.sterownik) pisz(dir_ / "S_1/TEST1.MOD", c.sterownik);
        pisz(dir_ / "SIM_NARZEDZIA.TXT", c.scenariusz);
        // This call drains the screen text, so the find below sees only this attempt's messages.
        pokazane();
        EXPECT_FALSE(START_POL()) << c.nazwa;
        EXPECT_NE(pokazane().find(c.komunikat), std::string::npos) << c.nazwa;
        EXPECT_FALSE(sesja_otwarta()) << c.nazwa;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL")) << c.nazwa;
    }
}

TEST_F(SesjaTest, StaleLockFileIsTaken) {
    pisz(dir_ / "S_1/TEST1.MOD", kBezposredni);
    pisz(dir_ / "S_1/BLOKADA.QL", "AA");  // left by a station that crashed
    // Nothing holds the file open, so the existing "AA" content alone does not block START_POL.
    EXPECT_TRUE(START_POL(std::nullopt, true));
    EXPECT_TRUE(KONIEC_POL(std::nullopt, true));
}

TEST_F(SesjaTest, LockHeldByAnotherProcessIsRefusedAndKept) {
    pisz(dir_ / "S_1/TEST1.MOD", kBezposredni);
    pisz(dir_ / "S_1/BLOKADA.QL", "AA");
    int gotowe[2], koniec[2];
    ASSERT_EQ(::pipe(gotowe), 0);
    ASSERT_EQ(::pipe(koniec), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // the other station holds the session
        // The child opens the lock with exclusive sharing and reports through the gotowe pipe
        // whether that worked. It then blocks on koniec until the parent lets it go, and _exit
        // skips the test framework's cleanup in the child.
        auto o = sys::open_file(dir_ / "S_1/BLOKADA.QL", sys::Access::Read, sys::Share::Exclusive);
        char c = o.status == sys::OpenStatus::Ok ? '1' : '0';
        (void)!::write(gotowe[1], &c, 1);
        (void)!::read(koniec[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Waiting for the child's byte guarantees the lock is really held before START_POL tries it.
    ASSERT_EQ(::read(gotowe[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    auto start = session_->elapsed_ms();
    EXPECT_FALSE(START_POL());
    // Five tries with 200 ms between them leave four waits, so at least 800 ms must pass.
    EXPECT_GE(session_->elapsed_ms() - start, 800);  // five tries, 200 ms apart
    EXPECT_NE(pokazane().find("Inne stanowisko korzysta z połączenia."), std::string::npos);
    // The refused session must not delete or rewrite the other holder's lock file.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL"));
    EXPECT_EQ(czytaj(dir_ / "S_1/BLOKADA.QL"), "AA");
    (void)!::write(koniec[1], &c, 1);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Once the other station let go, the session opens.
    EXPECT_TRUE(START_POL(std::nullopt, true));
}

}  // namespace
}  // namespace torva::devices
