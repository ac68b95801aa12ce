/*
 * Tests how the program records and handles errors and how it ends a run. Error records go to the
 * VESTRAN.ERR journal and a diagnostic error.log. Routines marked with Wykonywana form the call
 * stack an error reports, and exceptions become Blad values with Polish messages. DEFERROR answers
 * with or without a screen. VESTRAN_ and QUIT1 end the run: VESTRAN_ writes screen dumps and the
 * BLEDY/START.TXT run log, refuses symbolic links, and deletes scratch files. Every test runs in a
 * temporary directory with a frozen clock.
 */
#include "core/exit.h"

#include "console/headless.h"
#include "core/error_handler.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "xbase/table.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table_error.h"
#include "file_contents.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <fstream>

namespace torva::core {
namespace {

using testing::contents;
using testing::TempDirTest;
namespace fs = std::filesystem;

class Exit : public TempDirTest {
protected:
    // Freezing the clock makes every timestamp in the expected texts the same fixed moment.
    void SetUp() override {
        TempDirTest::SetUp();
        sys::freeze_clock({{2026, 3, 14}, 9, 5, 7});
    }
    void TearDown() override {
        // The clock is unfrozen before the directory goes, so later tests see real time again.
        sys::unfreeze_clock();
        TempDirTest::TearDown();
    }
};

// A record is a header line, then the error line with each argument numbered and typed. A missing
// value shows only its type and a secret one shows ***. The OS code follows, then Called from
// lines innermost first, every line ending in CR LF.
TEST_F(Exit, ErrorJournalRecordLayout) {
    rs().SYSTEM_ = "TORVA";
    rs().XEXE = "2026.03.01";
    rs().STACJA = "_KASA1";
    Blad b;
    b.podsystem = "DBFCDX";
    b.podkod = 1010;
    b.opis = "Read error";
    b.plik = "S_1/MA1.DBF";
    b.os_kod = 5;
    b.argumenty = {{"C", "ABC"}, {"N", std::nullopt}, {"C", "tajne", true}};
    {
        Wykonywana a("MAIN", 10);
        Wykonywana c("OPERA", 77);
        b.stos = stos_wywolan();
    }
    EXPECT_TRUE(stos_wywolan().empty());
    EXPECT_EQ(rekord_bledu(b),
              "2026.03.14  09:05:07  system: TORVA(W32)  wersja z dnia 2026.03.01, stacja robocza: _KASA1\r\n"
              "     Error DBFCDX/1010  Read error: S_1/MA1.DBF Arguments: ( [1] = Type: C Val: ABC [2] = Type: N"
              " [3] = Type: C Val: ***)\r\n"
              "     (DOS Error 5)\r\n"
              "          Called from OPERA(77)\r\n"
              "          Called from MAIN(10)\r\n");

    Blad w;
    w.waga = 1;
    w.opis = "Something";
    w.operacja = "SEEK";
    rs().XEXE.clear();
    rs().STACJA.clear();
    EXPECT_EQ(rekord_bledu(w), "2026.03.14  09:05:07  system: TORVA(W32)\r\n     Warning ??" "?/??" "?  Something: SEEK\r\n");

    // The journal gets records appended in call order, and the secret argument is never written.
    zapisz_blad(w);
    zapisz_blad(b);
    auto j = contents("VESTRAN.ERR");
    EXPECT_EQ(j, rekord_bledu(w) + rekord_bledu(b));
    EXPECT_EQ(j.find("tajne"), std::string::npos);
}

// The diagnostic log lists every open work area with its record, filter,
// order and key, and the error's fields; a secret argument stays hidden.
TEST_F(Exit, TheDiagnosticLogListsTheOpenWorkAreas) {
    {
        // Each table is built in its own block, so it is closed before the work areas open it
        // shared.
        auto t = xbase::Table::create("TOWARY.DBF", {{"NAZWA", 'C', 10, 0}, {"ILE", 'N', 5, 0}});
        for (const char* n : {"A", "B", "C"}) {
            t.table->append_blank();
            t.table->set_text(0, n);
        }
        t.table->create_tag("NAZWA", "NAZWA");
    }
    {
        auto t = xbase::Table::create("KODY.DBF", {{"KOD", 'C', 5, 0}});
        t.table->append_blank();
    }
    // Area 3 holds TOWARY under alias TOW, with an order, a filter and record 2 of 3. Area 5 holds
    // KODY with no alias given and becomes current. The log is expected to name it KODY.
    auto& wa = obszary();
    wa.select(3);
    ASSERT_EQ(wa.use("TOWARY.DBF", {.shared = true, .open_index = true}, "TOW"), sys::OpenStatus::Ok);
    wa.table()->set_order("NAZWA");
    wa.set_filter("NAZWA > \"A\"");
    wa.table()->go(2);
    wa.select(5);
    ASSERT_EQ(wa.use("KODY.DBF", {.shared = true}), sys::OpenStatus::Ok);
    Blad b;
    b.podsystem = "DBFCDX";
    b.podkod = 1022;
    b.opis = "Zapis bez blokady rekordu";
    b.operacja = "replace: record not locked";
    b.plik = "TOWARY.DBF";
    b.argumenty = {{"C", "tajne", true}};
    LOGERROR(b);
    // Closing every area leaves the shared work areas empty for later tests.
    wa.close_all();
    auto log = contents("error.log");
    for (const char* w : {"Work area..: 5", "Area 3:\n  Alias......: TOW\n  Record.....: 2 / 3\n  Filter.....: NAZWA > \"A\"",
                          "  Order......: 1 NAZWA\n  Key........: NAZWA\n", "Area 5 (current):\n  Alias......: KODY\n",
                          "Code.......: 1022", "Operation..: replace: record not locked", "Default....: .F."})
        EXPECT_NE(log.find(w), std::string::npos) << w << "\n" << log;
    EXPECT_EQ(log.find("tajne"), std::string::npos);
}

// The handler catches an error only after the routines it left have ended;
// the error still names the routines that were running where it was raised.
TEST_F(Exit, AnErrorNamesTheRoutinesRunningWhereItWasRaised) {
    // Lists the reported frames as name(line) in stored order, innermost first.
    auto nazwy = [](const Blad& b) {
        std::string s;
        for (const auto& w : b.stos) s += w.procedura + "(" + std::to_string(w.linia) + ") ";
        return s;
    };
    // The Blad is built inside the catch, where current_exception is the thrown one. A call that
    // throws nothing gives an empty Blad.
    auto zlap = [](const std::function<void()>& f) {
        try {
            f();
        } catch (...) {
            return blad_z_wyjatku(std::current_exception());
        }
        return Blad{};
    };

    // Raised two routines down, caught above both.
    Blad b = zlap([] {
        Wykonywana a("MAIN", 1);
        Wykonywana p("PRZELACZNIKI", 2);
        p.linia(5);
        throw std::runtime_error("damaged");
    });
    // The stack is the one at the throw, though both marks were unwound before the catch ran.
    EXPECT_EQ(nazwy(b), "PRZELACZNIKI(5) MAIN(1) ");
    EXPECT_EQ(b.operacja, "damaged");

    // Caught inside a routine, which goes on: a later error raised outside
    // it names only what runs then.
    {
        Wykonywana a("MAIN", 1);
        EXPECT_NO_THROW({
            try {
                // An exception caught inside OPERA must not leave OPERA in the stacks of later
                // errors.
                Wykonywana o("OPERA", 3);
                throw std::runtime_error("handled");
            } catch (const std::runtime_error&) {
            }
        });
        b = zlap([] {
            Wykonywana m("PETLA_GLOWNA", 4);
            throw std::runtime_error("later");
        });
        EXPECT_EQ(nazwy(b), "PETLA_GLOWNA(4) MAIN(1) ");
        // An error that left no marked routine: the ones running now.
        b = zlap([] { throw std::runtime_error("here"); });
        EXPECT_EQ(nazwy(b), "MAIN(1) ");
    }
    EXPECT_TRUE(stos_wywolan().empty());
}

// What the operator reads of an error: its subsystem and number and a Polish
// description; the raising layer's own words stay as the operation.
TEST_F(Exit, ErrorsCarryASubsystemANumberAndAPolishDescription) {
    using K = xbase::TableError::Kind;
    // Each case throws, converts the result with blad_z_wyjatku, and reads ERRORMESSAGE after
    // converting from Mazovia to UTF-8. The raiser's own text must appear in operacja; for the
    // system error it is the file name instead.
    struct Przypadek {
        std::function<void()> rzuc;
        const char* komunikat;  // ERRORMESSAGE as UTF-8
        const char* operacja;
    };
    const Przypadek przypadki[] = {
        {[] { throw xbase::TableError(K::Corrupt, "S_1/MA1.DBF", "record cut short", 7); },
         "Error DBFCDX/1012  Uszkodzony plik bazy danych lub indeksu (rekord 7): S_1/MA1.DBF", "record cut short"},
        {[] { throw xbase::TableError(K::NotFound, "KODY.CDX", "no production index"); },
         "Error DBFCDX/1001  Brak pliku: KODY.CDX", "no production index"},
        {[] { throw xbase::TableError(K::Usage, "MA.DBF", "replace: record not locked", 3); },
         "Error DBFCDX/1022  Zapis bez blokady rekordu (rekord 3): MA.DBF", "replace: record not locked"},
        {[] { throw xbase::TableError(K::Usage, "MA.DBF", "SEEK needs an order"); },
         "Error DBFCDX/1020  Niewłaściwe użycie bazy danych: MA.DBF", "SEEK needs an order"},
        {[] { throw sys::SysError("open", "X.TXT", ENOENT); }, "Error SYS/2  Brak pliku lub katalogu: X.TXT", nullptr},
        {[] { throw std::runtime_error("bad state"); }, "Error BASE/???  Błąd wewnętrzny programu: bad state", "bad state"},
    };
    for (const auto& p : przypadki) {
        Blad b;
        try {
            p.rzuc();
        } catch (...) {
            b = blad_z_wyjatku(std::current_exception());
        }
        EXPECT_EQ(text::mazovia_to_utf8(ERRORMESSAGE(b)), p.komunikat);
        EXPECT_NE(b.operacja.find(p.operacja ? p.operacja : "X.TXT"), std::string::npos) << b.operacja;
    }
}

TEST_F(Exit, HandlerAbsorbsZeroDivisionLocksAndSharingConflicts) {
    using R = Blad::Rodzaj;
    struct Case {
        R rodzaj;
        std::optional<int> os;
        bool ponow, domyslnie;
        Odpowiedz odp;
        bool siec;
    };
    // Without a screen DEFERROR answers by itself. Division by zero gives Zero, and a lock that
    // may be retried gives Ponow. An open error with OS code 32, or an append lock with defaults
    // allowed, gives Domyslnie and sets BLAD_SIECI. Open error OS code 2 gives Koniec with error
    // level 1.
    const Case cases[] = {
        {R::DzieleniePrzezZero, {}, false, false, Odpowiedz::Zero, false},
        {R::Blokada, {}, true, false, Odpowiedz::Ponow, false},
        {R::Otwarcie, 32, false, true, Odpowiedz::Domyslnie, true},
        {R::BlokadaDopisu, {}, false, true, Odpowiedz::Domyslnie, true},
        {R::Otwarcie, 2, false, true, Odpowiedz::Koniec, false},
    };
    for (const auto& c : cases) {
        RunState::reset();
        // Cleared per case so each expectation sees only this case's effect on it.
        BLAD_SIECI() = false;
        Blad b;
        b.rodzaj = c.rodzaj;
        b.os_kod = c.os;
        b.mozna_ponowic = c.ponow;
        b.mozna_domyslnie = c.domyslnie;
        b.opis = "Open error";
        EXPECT_EQ(DEFERROR(b), c.odp);
        EXPECT_EQ(BLAD_SIECI(), c.siec);
        EXPECT_EQ(rs().POZIOM_BLEDU, c.odp == Odpowiedz::Koniec ? 1 : 0);
    }
    // Handling also leaves a diagnostic error.log behind.
    EXPECT_TRUE(sys::file_exists("error.log"));
}

// With a screen the handler asks: R retries, D takes the default, and Q quits, setting error level
// 1. Each of the three calls journals one record.
TEST_F(Exit, HandlerWithScreenJournalsAndAsks) {
    console::HeadlessSession s;
    Blad b;
    b.opis = "Open error";
    b.mozna_ponowic = true;
    b.mozna_domyslnie = true;
    s.script().key('R');
    EXPECT_EQ(DEFERROR(b), Odpowiedz::Ponow);
    s.script().key('D');
    EXPECT_EQ(DEFERROR(b), Odpowiedz::Domyslnie);
    s.script().key('Q');
    EXPECT_EQ(DEFERROR(b), Odpowiedz::Koniec);
    EXPECT_EQ(rs().POZIOM_BLEDU, 1);
    auto j = contents("VESTRAN.ERR");
    std::size_t n = 0;
    // Each match moves the search one byte on, so every occurrence of the description is counted
    // once.
    for (std::size_t p = 0; (p = j.find("Open error", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 3u);
}

// After "Quit" the message goes to the screen as lines of output; a line
// longer than the screen goes on in the next row instead of being cut.
TEST_F(Exit, QuitWritesALongMessageWhole) {
    console::HeadlessSession s;
    Blad b;
    b.podsystem = "DBFCDX";
    b.podkod = 1012;
    b.opis = "Uszkodzony plik bazy danych lub indeksu";
    b.plik = "S_12/GRAFIKA/BARDZO_DLUGA_NAZWA_KATALOGU/ZESTAWIENIE_ROCZNE.DBF";
    s.script().key('Q');
    EXPECT_EQ(DEFERROR(b), Odpowiedz::Koniec);
    std::string wiersze;
    // Joining rows 20 to 24 puts a name wrapped onto the next row back together.
    for (int r = 20; r < 25; ++r) wiersze += s.row(r);
    EXPECT_NE(wiersze.find("ZESTAWIENIE_ROCZNE.DBF"), std::string::npos) << wiersze;
}

// B0000001 to B0000025 exist and the run ends at error level 1. The new dump is one past the
// highest, B0000026, and the oldest six go, so 20 remain from B0000007.
TEST_F(Exit, CrashWithTwentyFiveDumpsKeepsNineteenAndTheNew) {
    fs::create_directories("BLEDY");
    for (int i = 1; i <= 25; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "B%07d", i);
        std::ofstream(fs::path("BLEDY") / n) << "x\r\n";
    }
    std::ofstream("BLEDY/START.TXT") << "";
    console::HeadlessSession s;
    s.screen().put(3, 5, "ZAWARTOSC EKRANU", console::parse_colour("W/N"));
    rs().STACJA = "_ST1";
    rs().NAZWISKO_OPERATORA = "JAN NOWAK";
    zapisz_start();
    rs().POZIOM_BLEDU = 1;
    s.script().key(13);
    VESTRAN_();
    auto dumps = lista_zrzutow();
    ASSERT_EQ(dumps.size(), 20u);
    EXPECT_EQ(dumps.front().nazwa, "B0000007");
    EXPECT_EQ(dumps.back().nazwa, "B0000026");
    // The dump: the program's date and the operator, the day, time and
    // station, then the 25 rows of the screen.
    auto d = contents("BLEDY/B0000026");
    auto w1 = d.find("\r\n"), w2 = d.find("\r\n", w1 + 2);
    // Dump line one is the 17-character label, then ten bytes left unchecked, then the operator
    // from offset 27.
    EXPECT_EQ(d.substr(0, 17), "WERSJA SYSTEMU : ");
    EXPECT_EQ(d.substr(27, w1 - 27), "         OPERATOR : JAN NOWAK");
    EXPECT_EQ(d.substr(w1 + 2, w2 - w1 - 2), "Dnia 2026.03.14 o godzinie : 09:05:07  stacja robocza : _ST1");
    std::size_t wiersze = 0;
    for (std::size_t p = w2 + 2; (p = d.find("\r\n", p)) != std::string::npos; p += 2) ++wiersze;
    // Every screen row is one CR LF line: 25 of them after the two header lines.
    EXPECT_EQ(wiersze, 25u);
    // Text put at column 5 appears after five spaces, so rows keep their leading blanks.
    EXPECT_NE(d.find("\r\n     ZAWARTOSC EKRANU"), std::string::npos);
    // The run log gets this run's start line, then an end line with the end time and the dump's
    // name.
    EXPECT_EQ(contents("BLEDY/START.TXT"),
              "2026.03.14   09:05:07   _ST1    \r\n2026.03.14   09:05:07   _ST1       09:05:07   B0000026\r\n");
}

// With no BLEDY folder the first name is B0000001. Otherwise it is one past the highest B number
// present, and START.TXT is ignored.
TEST_F(Exit, FirstDumpName) {
    EXPECT_EQ(nastepny_zrzut(), "B0000001");
    fs::create_directories("BLEDY");
    std::ofstream("BLEDY/B0000041") << "";
    std::ofstream("BLEDY/START.TXT") << "";
    EXPECT_EQ(nastepny_zrzut(), "B0000042");
}

// The run log is only appended to: what others wrote stays as it was, this
// run's start and end are lines of their own at the end.
TEST_F(Exit, TheRunLogGetsThisRunsStartAndEndAtItsEnd) {
    // The other station's lines, even the empty one, must stay byte for byte. This run adds its
    // start, its note and its end.
    fs::create_directories("BLEDY");
    const std::string other = "2026.03.13   08:00:00   _ST2    \r\n2026.03.14   09:05:07   _ST2       10:00:00\r\n"
                              "\r\nafter the empty line\r\n";
    std::ofstream("BLEDY/START.TXT", std::ios::binary) << other;
    rs().STACJA = "_ST1";
    zapisz_start();
    uwaga_w_dzienniku_startu("UWAGA");
    // 7510 s is 2:05:10, so the end time is 09:05:07 + 2:05:10 = 11:10:17. The line prefix keeps
    // the start time.
    sys::advance_clock(7510 * 1000);
    VESTRAN_();
    EXPECT_EQ(contents("BLEDY/START.TXT"), other +
                                               "2026.03.14   09:05:07   _ST1    \r\n"
                                               "2026.03.14   09:05:07   _ST1       UWAGA\r\n"
                                               "2026.03.14   09:05:07   _ST1       11:10:17\r\n");
    EXPECT_EQ(czas_pracy(7510), "02:05:10");
    EXPECT_EQ(czas_pracy(0), "00:00:00");
}

// Stations starting and ending at once: each line written whole and none
// lost, whatever the order (real processes, each its own run).
TEST_F(Exit, StationsStartingAndEndingAtOnceLoseNoLineOfTheRunLog) {
    // Eight child processes each log 25 starts and 25 ends, and _exit skips the test framework's
    // cleanup in each child. A torn or interleaved write would add distinct lines or lower a count
    // below 25.
    fs::create_directories("BLEDY");
    constexpr int kStations = 8, kRuns = 25;
    std::vector<pid_t> dzieci;
    for (int s = 0; s < kStations; ++s) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rs().STACJA = "_ST" + std::to_string(s);
            for (int i = 0; i < kRuns; ++i) {
                zapisz_start();
                zakoncz_dziennik_startu("10:00:00", "");
            }
            ::_exit(0);
        }
        dzieci.push_back(pid);
    }
    for (pid_t pid : dzieci) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string log = contents("BLEDY/START.TXT");
    std::map<std::string, int> linie;
    for (std::size_t p = 0, e; (e = log.find("\r\n", p)) != std::string::npos; p = e + 2) ++linie[log.substr(p, e - p)];
    ASSERT_EQ(linie.size(), 2u * kStations) << log;
    for (int s = 0; s < kStations; ++s) {
        const std::string start = "2026.03.14   09:05:07   _ST" + std::to_string(s) + "    ";
        EXPECT_EQ(linie[start], kRuns) << start;
        EXPECT_EQ(linie[start + "   10:00:00"], kRuns) << start;
    }
}

// A link another station put in place of the run log, or of its folder:
// nothing is written through it, the error journal names it, and the run
// starts and ends all the same.
TEST_F(Exit, ALinkInPlaceOfTheRunLogIsRefusedAndTheRunGoesOn) {
    // The link replaces either START.TXT itself or the whole BLEDY folder. The real folder is
    // removed first in the second case so the link can take its name.
    struct Przypadek {
        const char* nazwa;
        const char* link;  // made to point at the victim
        const char* wymieniony;
    };
    const Przypadek przypadki[] = {
        {"the file", "BLEDY/START.TXT", "START.TXT"},
        {"its folder", "BLEDY", "BLEDY"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove_all("BLEDY");
        fs::remove_all("OFIARA");
        fs::remove("VESTRAN.ERR");
        fs::create_directories("BLEDY");
        fs::create_directories("OFIARA");
        std::ofstream("OFIARA/START.TXT") << "victim";
        if (std::string_view(p.link) == "BLEDY") fs::remove_all("BLEDY");
        fs::create_symlink(std::string_view(p.link) == "BLEDY" ? fs::absolute("OFIARA") : fs::absolute("OFIARA/START.TXT"),
                           p.link);
        console::HeadlessSession s;
        rs().STACJA = "_ST1";
        std::string pokazane;
        // The snapshot is taken after 10 ms while the warning waits. The empty script shows the
        // warning consumed the key.
        s.script().wait_ms(10).then([&] { pokazane = s.dump(); }).key(13);
        zapisz_start();
        EXPECT_NE(pokazane.find(p.wymieniony), std::string::npos) << pokazane;
        EXPECT_NE(pokazane.find("Dowiązanie symboliczne"), std::string::npos) << pokazane;
        EXPECT_TRUE(s.script().empty());
        uwaga_w_dzienniku_startu("UWAGA");
        zakoncz_dziennik_startu("10:00:00", "");
        // The link's target keeps its text and gains no new files, and the journal names the link.
        EXPECT_EQ(contents("OFIARA/START.TXT"), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator("OFIARA"), fs::directory_iterator()), 1);
        EXPECT_NE(contents("VESTRAN.ERR").find(p.wymieniony), std::string::npos);
    }
}

// Ending deletes .TMP files in either case and this station's own _ST1 tables. Other stations' and
// other files stay. With INFO/SERVER.QL naming this station, KONIEC.QL receives KONIEC.
TEST_F(Exit, ScratchFilesAndTheServersStopFile) {
    rs().STACJA = "_ST1";
    for (const char* f : {"A.TMP", "b.tmp", "_ST1.DBF", "_ST1.CDX", "_ST2.DBF", "KEEP.DBF"}) std::ofstream(f) << "";
    fs::create_directories("INFO");
    std::ofstream("INFO/SERVER.QL") << "_ST1";
    std::ofstream("INFO/OBSLUGA.QL") << "";
    VESTRAN_();
    for (const char* f : {"A.TMP", "b.tmp", "_ST1.DBF", "_ST1.CDX"}) EXPECT_FALSE(sys::file_exists(f)) << f;
    for (const char* f : {"_ST2.DBF", "KEEP.DBF"}) EXPECT_TRUE(sys::file_exists(f)) << f;
    EXPECT_EQ(contents("KONIEC.QL"), "KONIEC");
}

// QUIT1 never returns: it throws KoniecProgramu at level 0. Before that it clears the screen,
// leaves the cursor on row 1 and removes the idle task.
TEST_F(Exit, Quit1StopsTheTickAndEnds) {
    console::HeadlessSession s;
    s.screen().put(24, 0, "LAST ROW", console::parse_colour("W/N"));
    try {
        QUIT1();
        FAIL() << "QUIT1 returned";
    } catch (const KoniecProgramu& k) {
        EXPECT_EQ(k.poziom, 0);
    }
    EXPECT_EQ(s.dump().find("LAST ROW"), std::string::npos);
    EXPECT_EQ(s.screen().cursor_row(), 1);
    EXPECT_FALSE(s.console().has_idle_task());
}

}  // namespace
}  // namespace torva::core
