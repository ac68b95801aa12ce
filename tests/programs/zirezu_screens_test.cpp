// Screens and keys of a running ZIREZU, reached as the operator reaches them:
// the program is started on a prepared root and driven by its keys.
#include "tests/programs/zirezu_fixture.h"

#include "core/exit.h"
#include "programs/zirezu/startup.h"
#include "sys/clock.h"
#include "sys/share.h"
#include "tests/core/holder.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuEkrany : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        instalacja({{1, "SKLEP PIERWSZY"}});
        klawisze().parse("{Enter}" + nowy_sklep());  // the first start sets the shop up and ends
        EXPECT_EQ(uruchom_program(), 0);
        operator_();
        core::RunState::reset();
        klawisze() = console::KeyScript{};
    }
    // Logs in with the master code; `w_menu` runs in the main menu.
    int w_menu(const std::function<void(console::KeyScript&)>& w_menu) {
        klawisze().parse("{Enter}{Enter}zep71{Enter}");
        w_menu(klawisze());
        klawisze().parse(koniec_pracy());
        return uruchom_program();
    }
};

TEST_F(ZirezuEkrany, AltUListsTheRunningStationsAndF2TheOpenTables) {
    bool lista = false, bazy = false, po = false;
    ASSERT_EQ(w_menu([&](console::KeyScript& k) {
                  k.parse("{Alt+U}")
                      .then([&] {
                          lista = widac("KOMPUTER") && widac("OPERATOR") && widac("TEST1") &&
                                  widac("JAN KOWALSKI") && widac("Lista aktualnie otwartych baz danych");
                      })
                      .parse("{F2}")
                      .then([&] {
bazy = widac("WSZYSTKIE BAZY GŁÓWNE SĄ POZAMYKANE !"); })
                      .parse("{wait 1}{Enter}{F10}")
                      .then([&] { po = widac("M E N U    S Y S T E M U") && !widac("KOMPUTER"); });
              }),
              0);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(bazy);
    EXPECT_TRUE(po) << ekran();
}

// A second start on a station whose program runs: the red box at rows 10-15,
// columns 18-61 names the operator, and one key ends the program.
TEST_F(ZirezuEkrany, ASecondStartOnTheStationShowsItsBoxAndEndsOnOneKey) {
    std::ofstream("_TEST1.VVV") << "ADAM NOWAK:N:  :";
    core::testing::Holder inny([] {
        static sys::File f;
        f = sys::open_file("_TEST1.VVV", sys::Access::Read, sys::Share::DenyWrite).file;
        return f.is_open();
    });
    ASSERT_TRUE(inny.holds());
    std::string rogi, tresc;
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}")
        .then([&] {
            rogi = session_->text(10, 18, 1) + session_->text(10, 61, 1) + session_->text(15, 18, 1) +
                   session_->text(15, 61, 1);
            for (int w = 11; w <= 14; ++w) tresc += session_->text(w, 19, 42) + "\n";
        })
        .parse("x");
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_EQ(rogi, "┌┐└┘");
    EXPECT_NE(tresc.find("Operator : ADAM NOWAK"), std::string::npos) << tresc;
    EXPECT_NE(tresc.find("Skorzystaj z poprzedniego uruchomienia"), std::string::npos) << tresc;
    EXPECT_NE(tresc.find("lub je wyłącz !"), std::string::npos) << tresc;
}

// A line of the installation data that is not understood: the start names
// the file and the line and says what is wrong, in full, then ends.
TEST_F(ZirezuTest, AnInstallationErrorIsShownWhole) {
    std::ofstream("INSTALACJA.TXT") << "FIRMA:F\r\nSKLEP:1:A:B:\r\n\r\n# uwaga\r\nKASA:1\r\n";
    std::string pokazany;
    klawisze().then([&] { pokazany = ekran(); }).parse("{Enter}");
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_NE(pokazany.find("INSTALACJA.TXT:5: wiersz musi zaczynać"), std::string::npos) << pokazany;
    EXPECT_NE(pokazany.find("się od FIRMA:, SKLEP: lub DYSK:"), std::string::npos) << pokazany;
}

std::string czytaj_zirezu_screens(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Shop numbers that table names cannot hold and lines cut short stop the
// start the same way, with the line number, before any table is touched.
TEST_F(ZirezuTest, InstallationLinesBeyondWhatTheTablesHoldAreRefused) {
    const struct {
        const char* tresc;
        std::vector<const char*> widac;  // as the box breaks it into lines
    } przypadki[] = {
        {"FIRMA:F\r\nSKLEP:2147483647:A:B:\r\n", {"INSTALACJA.TXT:2: numer sklepu", "2147483647 większy niż 9999"}},
        {"FIRMA:F\r\nSKLEP:1:A:B:\r\nSKLEP:10000:C:D:\r\n", {"INSTALACJA.TXT:3: numer sklepu 10000", "większy niż 9999"}},
        {"FIRMA:F\r\nSKLEP:1:A\r\n", {"INSTALACJA.TXT:2: wiersz SKLEP", "niepełny"}},
        {"FIRMA:F\r\nSKLEP:1\r\n", {"INSTALACJA.TXT:2: wiersz SKLEP", "niepełny"}},
        {"FIRMA\r\nSKLEP:1:A:B:\r\n", {"INSTALACJA.TXT:1: wiersz FIRMA bez"}},
        {"FIRMA:F\r\nSKLEP:1:A:B:\r\nDYSK:C\r\n", {"INSTALACJA.TXT:3: wiersz DYSK", "niepełny"}},
    };
    const std::string ma = "pierwotna kartoteka";
    std::ofstream("MA.DBF", std::ios::binary) << ma;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.tresc);
        std::ofstream("INSTALACJA.TXT", std::ios::binary | std::ios::trunc) << p.tresc;
        std::string pokazany;
        klawisze().then([&] { pokazany = ekran(); }).parse("{Enter}");
        EXPECT_EQ(uruchom_program(), 1);
        for (const char* t : p.widac) EXPECT_NE(pokazany.find(t), std::string::npos) << t << "\n" << pokazany;
        EXPECT_TRUE(klawisze().empty());
    }
    // The goods cards are where and as they were.
    EXPECT_EQ(czytaj_zirezu_screens("MA.DBF"), ma);
    EXPECT_FALSE(std::filesystem::exists("MA.DB"));
}

// A damaged table at start: the alert gives the engine's subsystem, its
// number and a Polish description with the file, whole; error.log then holds
// the program, the machine, the run settings, the error, the trace and the
// framed screen, and never the master code.
TEST_F(ZirezuEkrany, ATableErrorIsShownInPolishAndLoggedWhole) {
    std::ofstream("PARAMETR.DBF", std::ios::trunc) << "not a table, the header was overwritten";
    core::rs().KOD_GLOWNY = "SEKRET77";
    std::string alert;
    klawisze().parse("{Enter}").then([&] { alert = ekran(); }).parse("Q{Enter}");
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_NE(alert.find("DBFCDX/1012"), std::string::npos) << alert;
    EXPECT_NE(alert.find("Uszkodzony plik bazy danych lub indeksu"), std::string::npos) << alert;
    EXPECT_NE(alert.find("PARAMETR.DBF"), std::string::npos) << alert;
    EXPECT_EQ(alert.find("cut short"), std::string::npos) << "the engine's English stays in the log";

    std::string log = czytaj_zirezu_screens("error.log");
    for (const char* w : {"Program....: ", "Free memory: ", "Free disk..: ", "System.....: ", "Directory..: ",
                          "STACJA.....: _TEST1", "FIRMA......: FIRMA TESTOWA", "Subsystem..: DBFCDX",
                          "Code.......: 1012", "Operation..: ", "File.......: ", "Called from PRZELACZNIKI(",
                          "Called from MAIN(", "Work areas:", "+--------", "|"})
        EXPECT_NE(log.find(w), std::string::npos) << w << "\n" << log;
    EXPECT_NE(log.find("PARAMETR.DBF"), std::string::npos);
    EXPECT_EQ(log.find("SEKRET77"), std::string::npos) << log;
    EXPECT_EQ(log.find("KOD_GLOWNY"), std::string::npos) << log;
}

// error.log and VESTRAN.ERR are written by every station of the tree: a
// symbolic link planted under either name is not followed, so its target
// (another account's file) is neither truncated nor appended to.
TEST_F(ZirezuEkrany, ALinkPlantedUnderTheLogsIsNotFollowed) {
    std::ofstream("OFIARA1", std::ios::binary) << "cudzy plik 1\n";
    std::ofstream("OFIARA2", std::ios::binary) << "cudzy plik 2\n";
    std::filesystem::create_symlink("OFIARA1", "error.log");
    std::filesystem::create_symlink("OFIARA2", "VESTRAN.ERR");
    std::ofstream("PARAMETR.DBF", std::ios::trunc) << "not a table, the header was overwritten";
    klawisze().parse("{Enter}Q{Enter}");
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_EQ(czytaj_zirezu_screens("OFIARA1"), "cudzy plik 1\n");
    EXPECT_EQ(czytaj_zirezu_screens("OFIARA2"), "cudzy plik 2\n");
    EXPECT_TRUE(std::filesystem::is_symlink("error.log"));
    EXPECT_TRUE(std::filesystem::is_symlink("VESTRAN.ERR"));
    // Without the links both are written as before.
    std::filesystem::remove("error.log");
    std::filesystem::remove("VESTRAN.ERR");
    klawisze().parse("{Enter}Q{Enter}");
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_NE(czytaj_zirezu_screens("error.log").find("PARAMETR.DBF"), std::string::npos);
    EXPECT_NE(czytaj_zirezu_screens("VESTRAN.ERR").find("PARAMETR.DBF"), std::string::npos);
}

// Two operators offered at login, each with the password "tajne".
void dwaj_operatorzy() {
    std::filesystem::remove("OPERATOR.DBF");
    std::filesystem::remove("OPERATOR.QL");
    auto t = xbase::Table::create("OPERATOR.DBF",
                                  {{"NAZWISKO", 'C', 26, 0}, {"HASLO", 'C', 10, 0}, {"XYZ", 'C', 65, 0}});
    for (const char* n : {"ADAM PIERWSZY", "BOGDAN DRUGI"}) {
        t.table->append_blank();
        t.table->set_text(0, n);
        t.table->set_text(2, "1");
    }
    t.table->close();
}

// The login: its help page, and the highlight kept on the operator whose
// password F8 changed, so that Enter and the new password log him in.
TEST_F(ZirezuEkrany, ThePasswordChangeKeepsTheHighlightOnItsOperator) {
    dwaj_operatorzy();
    int pomoc = 0;
    std::string tytul;
    klawisze()
        .parse("{Enter}")
        .then([&] {
            pomoc = core::rs().POMOC_NR;
            tytul = text::mazovia_to_utf8(core::rs().POMOC_TYTUL);
        })
        .parse("{Down}{F8}zep71{Enter}nowe{Enter}nowe{Enter}{wait 1}{Enter}")  // the master code as the old one
        .parse("{Enter}nowe{Enter}" + koniec_pracy());
    ASSERT_EQ(uruchom_program(), 0);
    EXPECT_EQ(pomoc, 2);
    EXPECT_EQ(tytul, " (2) LISTA OPERATORÓW  ");
    EXPECT_EQ(core::rs().NAZWISKO_OPERATORA, "BOGDAN DRUGI");
}

// The first operator of a new installation: an empty password is asked
// again instead of ending the program; Esc at the name ends it.
TEST_F(ZirezuEkrany, TheFirstOperatorNeedsAPassword) {
    std::filesystem::remove("OPERATOR.DBF");
    bool znow = false;
    klawisze()
        .parse("{Enter}{Enter}jan nowy{Enter}{Enter}")
        .then([&] { znow = widac("Wpisz hasło kontrolne operatora"); })
        .parse("abc{Enter}{Enter}abc{Enter}" + koniec_pracy());
    ASSERT_EQ(uruchom_program(), 0);
    EXPECT_TRUE(znow) << ekran();
    EXPECT_EQ(core::rs().NAZWISKO_OPERATORA, "JAN NOWY");

    std::filesystem::remove("OPERATOR.DBF");
    core::RunState::reset();
    klawisze().parse("{Enter}{Enter}{Esc}");
    EXPECT_EQ(uruchom_program(), 1) << "no operator: the start ends";
}

// The screen lock (Alt+B) shows today as "yyyy.mm.dd".
TEST_F(ZirezuEkrany, TheScreenLockShowsTheDateWithDots) {
    std::string data;
    ASSERT_EQ(w_menu([&](console::KeyScript& k) {
                  k.parse("{Alt+B}").then([&] { data = session_->text(0, 0, 10); }).parse("x{wait 1}zep71{Enter}");
              }),
              0);
    auto d = sys::today();
    char oczekiwana[16];
    std::snprintf(oczekiwana, sizeof oczekiwana, "%04d.%02d.%02d", d.year, d.month, d.day);
    EXPECT_EQ(data, oczekiwana);
}

// Every item of every menu either does its work or says that it is not
// available: none may take Enter and leave the screen as it was. The walk
// runs on a root that a start has set up, by an operator holding every right.
TEST_F(ZirezuEkrany, EveryMenuItemAnswersEnter) {
    ASSERT_EQ(w_menu([](console::KeyScript&) {}), 0);
    core::rs().MOZLIWOSCI = "ABCDEFGHIJKLMNOP";
    core::rs().OPERATOR = 1;
    for (int numer : {0, 1, 2, 3, 5, 6, 9, 16, 18}) {
        Menu m = numer == 0 ? menu_glowne() : podmenu(numer);
        for (int i = 1; i <= static_cast<int>(m.pozycje.size()); ++i) {
            if (!m.dostepne[i - 1]) continue;  // the cursor does not stop there
            SCOPED_TRACE(std::to_string(numer) + "/" + std::to_string(i) + text::mazovia_to_utf8(m.pozycje[i - 1].tekst));
            console::console().screen().fill({0, 0, 24, 79}, '.', console::parse_colour("W/N"));
            const std::string przed = ekran();
            bool odpowiedz = false;
            // An item that works without a key (a progress box) answers with the screens it shows.
            session_->backend().on_present([&](const console::Screen& s) {
                std::string e;
                for (int w = 0; w < 25; ++w) e += s.row_utf8(w) + "\n";
                odpowiedz = odpowiedz || e != przed;
            });
            klawisze() = console::KeyScript{};
            klawisze().then([&] { odpowiedz = odpowiedz || ekran() != przed; });
            for (int k = 0; k < 4; ++k) klawisze().parse("{wait 1}{Esc}{wait 1}{F10}");
            try {
                wykonaj(m, i);
            } catch (const core::KoniecProgramu&) {
                odpowiedz = true;  // the end of work
            } catch (const console::ScriptEnded&) {
            }
            session_->backend().on_present({});
            odpowiedz = odpowiedz || ekran() != przed;
            EXPECT_TRUE(odpowiedz);
        }
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
