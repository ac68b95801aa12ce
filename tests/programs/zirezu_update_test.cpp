// The update check of the service menu (item 13) against a stand-in server
// on 127.0.0.1 with a test CA.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "tests/sys/ftps_server.h"
#include "tests/sys/https_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;

// Gives the time_t of noon local time on the given day. tm_isdst = -1 lets mktime choose daylight
// saving itself, and noon keeps the calendar day if that choice moves the hour. lokalnie(2026, 12,
// 1) is the stamp the check later shows as "Wersja z dnia  : 20261201".
std::time_t lokalnie(int rok, int mies, int dzien) {
    std::tm tm{};
    tm.tm_year = rok - 1900;
    tm.tm_mon = mies - 1;
    tm.tm_mday = dzien;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class ZirezuUpdate : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("P");
        // XEXE is the build date that the server file's date is compared with. A file stamped 8
        // December 2023 is reported current, and one stamped 1 December 2026 is offered as new.
        core::rs().XEXE = "20231208";
        core::rs().WERSJA_TORVAU = "2024";
        zarejestruj_akcje_programu();
        // With this contact file present the check asks "Kontynuować [T/N]" and goes on to the
        // address. The first test removes it to reach the message about internet access instead.
        std::ofstream("KONTAKT.QL", std::ios::binary) << "FIRMA\r\nmail\r\ntel\r\nSYSTEM:TORVA\r\n";
    }
    // setenv changes the environment of the whole process, so the address, CA bundle and login a
    // test sets must be cleared here or they would reach the next test.
    void TearDown() override {
        for (const char* v : {"TORVA_AKTUALIZACJA_ADRES", "TORVA_CA_BUNDLE", "TORVA_AKTUALIZACJA_UZYTKOWNIK",
                              "TORVA_AKTUALIZACJA_HASLO"})
            ::unsetenv(v);
        ZirezuTest::TearDown();
    }
    // Item 13 with the keys; each screen that waits is kept in `ekrany`.
    void sprawdz(std::initializer_list<int> klawisze_) {
        // Cleared on each call because one test runs the check several times, and each group of
        // assertions must see only the screens of its own run.
        ekrany.clear();
        // Each key waits 100 ms, and the screen shown at that moment is appended before the key is
        // pressed, so the prompts and messages the check stops on are kept.
        for (int k : klawisze_) klawisze().wait_ms(100).then([this] { ekrany += ekran(); }).key(k);
        wykonaj(podmenu(18), 13);
    }
    std::string ekrany;
};

TEST_F(ZirezuUpdate, WithoutTheInternetOptionOrAnAddressItSaysSo) {
    ::unsetenv("TORVA_AKTUALIZACJA_ADRES");
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("Kontynuować [T/N]"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("nie jest skonfigurowana"), std::string::npos) << ekrany;

    // Without KONTAKT.QL the test supplies only Enter, and it expects the message about the
    // internet option rather than the one about configuration.
    fs::remove("KONTAKT.QL");
    sprawdz({key::Enter});
    EXPECT_NE(ekrany.find("Brak dostępu do internetu !"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("opcji \"DOSTĘP DO INTERNETU\"."), std::string::npos) << ekrany;
}

TEST_F(ZirezuUpdate, AgainstTheServerABuildOfTheSameDateIsCurrentAndANewerOneIsSavedNeverRun) {
    fs::create_directories("serwer");
    // Serves the files put under dir_/serwer over HTTPS, with a certificate that verifies against
    // server.ca(), which TORVA_CA_BUNDLE points at.
    torva::testing::HttpsServer server(dir_ / "serwer");
    ::setenv("TORVA_AKTUALIZACJA_ADRES", server.url("/pliki").c_str(), 1);
    ::setenv("TORVA_CA_BUNDLE", server.ca().c_str(), 1);

    // Nothing has been put on the server yet, so the program is reported missing.
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("NIE ZNALEZIONO PROGRAMU NA SERWERZE!"), std::string::npos) << ekrany;

    // Same date as XEXE, so the build is reported current and nothing is written to the working
    // directory.
    server.put("/pliki/TORVA2024.EXE", {"old build", lokalnie(2023, 12, 8)});
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("Aktualnie posiadasz najnowszą"), std::string::npos) << ekrany;
    EXPECT_FALSE(fs::exists("TORVA2024.EXE"));

    // A shell script that would create URUCHOMIONO if it were run, padded with comment lines. The
    // checks below show the download is stored as data and never started.
    const std::string program = "#!/bin/sh\ntouch URUCHOMIONO\n" + std::string(5000, '#') + "\n";
    server.put("/pliki/TORVA2024.EXE", {program, lokalnie(2026, 12, 1)});
    // 'N' turns the offer down after the file name and date are shown, and the file must still be
    // absent.
    sprawdz({'T', 'N'});  // the offer refused: nothing fetched
    EXPECT_NE(ekrany.find("Dostępna jest nowa wersja systemu!"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("Nazwa programu : TORVA2024.EXE"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("Wersja z dnia  : 20261201"), std::string::npos) << ekrany;
    EXPECT_FALSE(fs::exists("TORVA2024.EXE"));

    // 'T' accepts the offer and Enter dismisses the closing message.
    sprawdz({'T', 'T', key::Enter});
    EXPECT_NE(ekrany.find("pobrana z serwera i zapisana"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("Plik: TORVA2024.EXE"), std::string::npos) << ekrany;
    std::ifstream in("TORVA2024.EXE", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), program);
    struct stat st;
    ASSERT_EQ(::stat("TORVA2024.EXE", &st), 0);
    // None of the execute bits for owner, group or others may be set on the saved file.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_FALSE(fs::exists("URUCHOMIONO"));
}

// Without the test CA bundle the certificate cannot be verified. This must be reported as no
// connection, not as a missing program, and nothing is saved.
TEST_F(ZirezuUpdate, AServerThatCannotBeTrustedIsAConnectionFailure) {
    fs::create_directories("serwer");
    torva::testing::HttpsServer server(dir_ / "serwer");
    server.put("/pliki/TORVA2024.EXE", {"x", lokalnie(2026, 12, 1)});
    ::setenv("TORVA_AKTUALIZACJA_ADRES", server.url("/pliki/").c_str(), 1);
    ::unsetenv("TORVA_CA_BUNDLE");  // the system's CA list does not know the test CA
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("Nie nawiązano połączenia z serwerem !"), std::string::npos) << ekrany;
    EXPECT_FALSE(fs::exists("TORVA2024.EXE"));
}

// The same check over FTP: the file is sought in the folder whatever the
// case of its name, with the login of the settings; a refused login is a
// connection failure.
TEST_F(ZirezuUpdate, OverFtpTheFileIsFoundWhateverItsCaseAndFetchedWithTheLogin) {
    fs::create_directories("serwer");
    // FTPS server that accepts the login torva/tajne. TORVA_AKTUALIZACJA_UZYTKOWNIK and
    // TORVA_AKTUALIZACJA_HASLO carry the login the check sends.
    torva::testing::FtpsServer server(dir_ / "serwer", "torva", "tajne");
    ::setenv("TORVA_AKTUALIZACJA_ADRES", server.url("/public_html/pliki").c_str(), 1);
    ::setenv("TORVA_CA_BUNDLE", server.ca().c_str(), 1);
    ::setenv("TORVA_AKTUALIZACJA_UZYTKOWNIK", "torva", 1);
    ::setenv("TORVA_AKTUALIZACJA_HASLO", "zle", 1);
    // A file with another name in the folder must not be taken as the program.
    server.put("/public_html/pliki/INNY2024.EXE", {"other", lokalnie(2026, 12, 1)});

    // The password "zle" is refused, and that counts as a connection failure.
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("Nie nawiązano połączenia z serwerem !"), std::string::npos) << ekrany;

    ::setenv("TORVA_AKTUALIZACJA_HASLO", "tajne", 1);
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("NIE ZNALEZIONO PROGRAMU NA SERWERZE!"), std::string::npos) << ekrany;

    // A mixed-case name on the server still matches. Its date equals XEXE, so it is current.
    server.put("/public_html/pliki/Torva2024.exe", {"old build", lokalnie(2023, 12, 8)});
    sprawdz({'T', key::Enter});
    EXPECT_NE(ekrany.find("Aktualnie posiadasz najnowszą"), std::string::npos) << ekrany;

    const std::string program = "#!/bin/sh\ntouch URUCHOMIONO\n" + std::string(70000, '#') + "\n";
    server.put("/public_html/pliki/Torva2024.exe", {program, lokalnie(2026, 12, 1)});
    sprawdz({'T', 'T', key::Enter});
    EXPECT_NE(ekrany.find("Wersja z dnia  : 20261201"), std::string::npos) << ekrany;
    EXPECT_NE(ekrany.find("pobrana z serwera i zapisana"), std::string::npos) << ekrany;
    // Saved under the upper-case name TORVA2024.EXE, whatever case the server used.
    std::ifstream in("TORVA2024.EXE", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), program);
    struct stat st;
    ASSERT_EQ(::stat("TORVA2024.EXE", &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_FALSE(fs::exists("URUCHOMIONO"));
    // The commands the server received. The USER line shows the configured login was sent, and
    // RETR names the file as the server spells it.
    const auto k = server.commands();
    EXPECT_NE(std::find(k.begin(), k.end(), "USER torva"), k.end());
    EXPECT_NE(std::find(k.begin(), k.end(), "RETR Torva2024.exe"), k.end());
}

}  // namespace
}  // namespace torva::zirezu::testing
