#include "core/background_tick.h"

#include "console/headless.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/process.h"
#include "sys/share.h"
#include "file_contents.h"
#include "holder.h"
#include "temp_dir.h"
#include "tests/waits.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>

namespace torva::core {
namespace {

using testing::contents;
using testing::TempDirTest;
namespace fs = std::filesystem;

class Tick : public TempDirTest {
protected:
    void TearDown() override {
        FT_ONTICK();
        ustaw_odbior_odczytu(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(Tick, InstallKeepsTheFirstTaskAndStopRemovesIt) {
    console::HeadlessSession s;
    int a = 0, b = 0;
    FT_ONTICK([&] { return ++a > 0; }, 9);
    EXPECT_EQ(s.console().idle_interval(), 500);
    FT_ONTICK([&] { return ++b > 0; }, 18);  // only re-activates the first
    EXPECT_EQ(s.console().idle_interval(), 500);
    s.script().wait_ms(1200).key(13);
    s.console().wait_key(-1);
    EXPECT_GE(a, 2);
    EXPECT_EQ(b, 0);
    FT_ONTICK();
    EXPECT_FALSE(tick_dziala());
    EXPECT_FALSE(s.console().has_idle_task());
    FT_ONTICK(BLOKUJ_PRACE, 18);
    EXPECT_EQ(s.console().idle_interval(), 1000);
}

TEST_F(Tick, ProgressLineOfTheBackgroundJob) {
    console::HeadlessSession s;
    fs::create_directories("INFO");
    struct Case {
        const char* content;
        const char* field;
    };
    const Case cases[] = {{"KASA 3: 45%", "   KASA 3: 45%   "}, {"12345", "                 "}};
    for (const auto& c : cases) {
        s.screen().put(23, 0, "xxxxxxxxxxxxxxxxx", console::parse_colour("W/N"));
        std::ofstream("INFO/ODCZYT.KAS", std::ios::binary) << c.content;
        BLOKUJ_PRACE();
        if (std::string(c.content).size() > 5) {
            EXPECT_EQ(s.text(23, 0, 17), c.field);
            EXPECT_EQ(s.colour(23, 0), "W+/R");
        } else {
            EXPECT_EQ(s.text(23, 0, 17), "xxxxxxxxxxxxxxxxx");  // too short: not shown
        }
    }
    // The job gone, its progress line is blanked.
    std::ofstream("INFO/ODCZYT.KAS", std::ios::binary) << "KASA 3: 45%";
    BLOKUJ_PRACE();
    fs::remove("INFO/ODCZYT.KAS");
    BLOKUJ_PRACE();
    EXPECT_EQ(s.text(23, 0, 17), std::string(17, ' '));
    EXPECT_EQ(s.colour(23, 0), "W+/B");
}

TEST_F(Tick, WithoutAJobTheTickLeavesRow23AsTheScreenDrewIt) {
    reset_screen_kit();
    console::HeadlessSession s;
    s.screen().put(23, 0, "WPISZ NOWE HASLO KONTROLNE", console::parse_colour("W+/R"));
    for (int i = 0; i < 3; ++i) BLOKUJ_PRACE();
    EXPECT_EQ(s.text(23, 0, 26), "WPISZ NOWE HASLO KONTROLNE");
    // A progress line takes the 17 columns of the status field, and is
    // blanked once when its job has gone; the rest of the row stays.
    fs::create_directories("INFO");
    std::ofstream("INFO/ODCZYT.KAS", std::ios::binary) << "KASA 3: 45%";
    BLOKUJ_PRACE();
    EXPECT_EQ(s.text(23, 0, 26), "   KASA 3: 45%   KONTROLNE");
    fs::remove("INFO/ODCZYT.KAS");
    BLOKUJ_PRACE();
    EXPECT_EQ(s.text(23, 0, 26), std::string(17, ' ') + "KONTROLNE");
    s.screen().put(23, 0, "WPISZ", console::parse_colour("W+/R"));
    BLOKUJ_PRACE();
    EXPECT_EQ(s.text(23, 0, 5), "WPISZ");
    // Without a progress line in the field a restore or a clear brings the
    // whole row back as the screen had it (a menu over row 23 and gone again).
    const SavedArea a = SAVE_EK(22, 0, 23, 79);
    s.screen().put(23, 0, "ABCDEFGHIJKLMNOPQRS", console::parse_colour("W+/B"));
    REST_EK(a);
    EXPECT_EQ(s.text(23, 0, 19), "WPISZ" + std::string(12, ' ') + "KO");
    CZYSC_EKRAN(0, 0, 24, 79);
    EXPECT_EQ(s.text(23, 0, 19), std::string(19, ' '));
    // While the progress line stands there, a restore keeps those 17 columns
    // as they stand and puts back the 18th.
    const SavedArea b = SAVE_EK(22, 0, 23, 79);
    std::ofstream("INFO/ODCZYT.KAS", std::ios::binary) << "KASA 3: 45%";
    BLOKUJ_PRACE();
    s.screen().put(23, 17, "RS", console::parse_colour("W+/B"));
    REST_EK(b);
    EXPECT_EQ(s.text(23, 0, 19), "   KASA 3: 45%   " + std::string("  "));
    fs::remove("INFO/ODCZYT.KAS");
}

TEST_F(Tick, FinishedReadBackIsCollectedOnceItsProgramEnded) {
    console::HeadlessSession s;
    std::vector<std::string> collected;
    ustaw_odbior_odczytu([&](const RunState::ZadanieKorvel& z) { collected.push_back(z.kasa + "@" + z.katalog); });
    FT_ONTICK(BLOKUJ_PRACE);
    auto program = std::make_shared<sys::DetachedProcess>(sys::start_detached_watched({"/bin/sleep", "30"}));
    rs().ZADANIA_KORVEL = {3, "2", "S_1/", program};
    fs::create_directories("INFO");
    std::ofstream("INFO/ODCZYT.KAS") << "ODC.KASA 2:   15";
    BLOKUJ_PRACE();
    EXPECT_TRUE(collected.empty());  // still running
    EXPECT_EQ(s.text(23, 0, 17), "ODC.KASA 2:   15 ");
    // Another station's job erases the shared progress file: ours still runs.
    fs::remove("INFO/ODCZYT.KAS");
    BLOKUJ_PRACE();
    EXPECT_TRUE(collected.empty());
    ::kill(program->pid(), SIGKILL);
    ASSERT_TRUE(torva::testing::eventually([&] { return program->has_ended(); }));
    // A progress file left behind (a crashed program) does not hold it either.
    std::ofstream("INFO/ODCZYT.KAS") << "ODC.KASA 2:   15";
    BLOKUJ_PRACE();
    BLOKUJ_PRACE();
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0], "2@S_1/");
    EXPECT_EQ(rs().ZADANIA_KORVEL.rodzaj, 0);
    EXPECT_EQ(s.console().idle_interval(), 1000);
}

TEST(Messages, FileTextAndWhoShowsIt) {
    auto t = tresc_przekazu("JAN", "  obiad  ", {"_ST2", "ST3"});
    EXPECT_EQ(t, "JAN:obiad:ST2:ST3:");
    EXPECT_FALSE(do_pokazania(t, "ST2"));
    EXPECT_FALSE(do_pokazania(t, "ST3"));
    EXPECT_TRUE(do_pokazania(t, "ST1"));
    EXPECT_TRUE(do_pokazania(t, "ST"));  // a prefix of another name is another station
    EXPECT_FALSE(do_pokazania("", "ST1"));
    auto p = czytaj_przekaz(t);
    EXPECT_EQ(p.nadawca, "JAN");
    EXPECT_EQ(p.tekst, "obiad");
}

TEST_F(Tick, MessageIsShownOnceAndMarked) {
    console::HeadlessSession s;
    rs().STACJA = "_ST1";
    std::ofstream("PRZEKAZ.INF", std::ios::binary) << "JAN:Zebranie o 12:ST2:";
    FT_ONTICK(BLOKUJ_PRACE);
    bool seen = false;
    s.script().then([&] {
        auto d = s.dump();
        seen = d.find("U W A G A") != std::string::npos && d.find("JAN PRZEKAZUJE") != std::string::npos &&
               d.find("Zebranie o 12") != std::string::npos;
    }).key(13);
    BLOKUJ_PRACE();
    EXPECT_TRUE(seen);
    EXPECT_EQ(contents("PRZEKAZ.INF"), "JAN:Zebranie o 12:ST2:ST1:");
    EXPECT_EQ(s.dump().find("U W A G A"), std::string::npos);  // box removed
    EXPECT_EQ(s.console().idle_interval(), 1000);
    BLOKUJ_PRACE();  // its own mark: not again (no key is waiting, a second box would block)
    EXPECT_EQ(contents("PRZEKAZ.INF"), "JAN:Zebranie o 12:ST2:ST1:");
}

TEST_F(Tick, IndexingLockOfThisStationHoldsNothing) {
    console::HeadlessSession s;
    rs().STACJA = "_ST1";
    std::ofstream("BLOKUJ.ABC") << "_ST1";
    std::ofstream("PRZEKAZ.INF", std::ios::binary) << "JAN:x:";
    BLOKUJ_PRACE();
    EXPECT_TRUE(sys::file_exists("BLOKUJ.ABC"));
    EXPECT_EQ(contents("PRZEKAZ.INF"), "JAN:x:");  // the message waits for a later run
}

TEST_F(Tick, IndexingByAnotherStationWaitsUntilReleased) {
    console::HeadlessSession s;
    rs().STACJA = "_ST1";
    std::ofstream("BLOKUJ.ABC") << "_ST2";
    // The other station releases its lock: the file is free, so the wait ends
    // and the stale lock is erased; keys typed meanwhile are dropped.
    s.console().push_key('x');
    FT_ONTICK(BLOKUJ_PRACE);
    BLOKUJ_PRACE();
    EXPECT_FALSE(sys::file_exists("BLOKUJ.ABC"));
    EXPECT_FALSE(s.console().key_waiting());
    EXPECT_EQ(s.console().idle_interval(), 500);
    EXPECT_FALSE(s.backend().sounds().empty());
}

TEST_F(Tick, IndexingHeldByAnotherProcessHoldsTheStationUntilItEnds) {
    std::ofstream("BLOKUJ.ABC") << "_ST2";
    // The indexing station: another process holding BLOKUJ.ABC open.
    testing::Holder indeksujaca([] {
        static sys::File f;
        f = sys::open_file("BLOKUJ.ABC", sys::Access::ReadWrite, sys::Share::Shared).file;
        return f.is_open();
    });
    ASSERT_TRUE(indeksujaca.holds());
    console::HeadlessSession s;
    rs().STACJA = "_ST1";
    bool pudelko = false, czeka = false;
    s.script()
        .key('x')  // typed while the box is up
        .then([&] {
            pudelko = s.dump().find("Na stacji \"_ST2\"") != std::string::npos &&
                      s.dump().find("Czekaj cierpliwie !") != std::string::npos;
            czeka = sys::file_exists("BLOKUJ.ABC") && !tick_dziala();
            indeksujaca.let_go();  // the indexing ends: its process is gone
        })
        .key('y');
    FT_ONTICK(BLOKUJ_PRACE);
    BLOKUJ_PRACE();
    EXPECT_TRUE(pudelko) << s.dump();
    EXPECT_TRUE(czeka) << "the lock stays while the other process holds it, the tick stopped";
    EXPECT_FALSE(sys::file_exists("BLOKUJ.ABC"));
    EXPECT_EQ(s.dump().find("Czekaj cierpliwie"), std::string::npos) << "box removed";
    EXPECT_FALSE(s.console().key_waiting());
    EXPECT_TRUE(s.script().empty()) << "both keys were read and dropped";
    EXPECT_TRUE(tick_dziala());
    EXPECT_EQ(s.console().idle_interval(), 500);
}

// A link another station put in place of a file the tick reads (the message,
// the indexing's mark, the progress line) or of the folder of one: nothing
// is read or written through it, the error journal names it once, and the
// tick goes on (before, the refused mark of a message ended the station).
TEST_F(Tick, ALinkInPlaceOfAFileOfTheTickIsLoggedOnceAndPassedOver) {
    struct Przypadek {
        const char* nazwa;
        const char* link;
        const char* cel;     // what the link points at, under OFIARA/
        const char* tresc;   // the target's content, which a read through the link would take
    };
    const Przypadek przypadki[] = {
        {"the message", "PRZEKAZ.INF", "M", "JAN:Zebranie o 12:"},
        {"the indexing's mark", "BLOKUJ.ABC", "B", "_ST2"},
        {"the progress line", "INFO/ODCZYT.KAS", "P", "ODC.KASA 2:   15"},
        {"the progress line's folder", "INFO", "", ""},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        for (const char* f : {"PRZEKAZ.INF", "BLOKUJ.ABC", "VESTRAN.ERR"}) fs::remove(f);
        fs::remove_all("INFO");
        fs::remove_all("OFIARA");
        fs::create_directories("OFIARA");
        if (*p.cel) std::ofstream(fs::path("OFIARA") / p.cel, std::ios::binary) << p.tresc;
        if (std::string_view(p.link).starts_with("INFO/")) fs::create_directories("INFO");
        fs::create_symlink(fs::absolute(fs::path("OFIARA") / p.cel), p.link);
        console::HeadlessSession s;
        rs().STACJA = "_ST1";
        FT_ONTICK(BLOKUJ_PRACE);
        s.screen().put(23, 0, "WIERSZ EKRANU", console::parse_colour("W/N"));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(BLOKUJ_PRACE());
        EXPECT_TRUE(tick_dziala());
        EXPECT_EQ(s.dump().find("U W A G A"), std::string::npos) << s.dump();
        EXPECT_EQ(s.dump().find("Czekaj cierpliwie"), std::string::npos) << s.dump();
        EXPECT_EQ(s.text(23, 0, 13), "WIERSZ EKRANU");
        if (*p.cel) {
            EXPECT_EQ(contents(fs::path("OFIARA") / p.cel), p.tresc);
        }
        EXPECT_TRUE(fs::is_symlink(p.link));
        const std::string dziennik = contents("VESTRAN.ERR");
        const std::string nazwa = fs::path(p.link).filename().string();
        std::size_t ile = 0;
        for (std::size_t at = 0; (at = dziennik.find("Warning", at)) != std::string::npos; ++at) ++ile;
        EXPECT_EQ(ile, 1u) << dziennik;
        EXPECT_NE(dziennik.find(nazwa), std::string::npos) << dziennik;
        FT_ONTICK();
    }
}

}  // namespace
}  // namespace torva::core
