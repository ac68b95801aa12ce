// PELDAR end to end: the built program against the dock simulator on a
// pseudo-terminal, RUX and the vendor's download program played by the
// recorder.
#include "peldar_fixture.h"
#include "program_runner.h"
#include "rux_fixture.h"
#include "sim/collector_sheet.h"
#include "sim/dock_sim.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

#include <memory>

namespace torva::peldar {
namespace {

using namespace torva::text::literals;
using namespace testing;

// Fixture for each test: the program, the simulator and the recorder all work in the scratch
// directory, which is why paths like peldar.log and recorder.txt are read relatively while
// settings() hands out absolute ones under dir.
struct DockRun : ::testing::Test {
    ScratchDir dir;
    std::unique_ptr<sim::DockSimulator> dock;

    void SetUp() override {
        // Port number 3 in the configuration matches TORVA_COM3 in settings(), which points at the
        // simulator's device.
        write_file("KOLEKTOR.CFG", "3\r\n");
        // INFO holds the failure note BLAD.KOL and the stop flag KONIEC.KOL that the tests check.
        std::filesystem::create_directories("INFO");
        start_dock(115200);
    }

    // Destroying the old simulator before building the new one means two never run at once; tests
    // call this again to change the starting speed.
    void start_dock(int speed) {
        dock.reset();
        dock = std::make_unique<sim::DockSimulator>(speed);
        dock->start();
    }

    // Both RUX and the vendor's download program are played by the recorder, which writes to
    // recorder.txt; data_file is the name given to it as TORVA_RECORDER_COPY, and the collection
    // test passes a lower-case one.
    std::map<std::string, std::string> settings(const std::string& data_file = "KOLEKTOR.RUX") const {
        return {{"TORVA_COM3", dock->device_path()},
                {"TORVA_RUX", built("sim/torva_recorder")},
                {"TORVA_DLOOKUP", built("sim/torva_recorder")},
                {"TORVA_RECORDER_FILE", (dir.path() / "recorder.txt").string()},
                {"TORVA_RECORDER_COPY", data_file}};
    }

    // Runs the built program with the fixture settings and returns its exit status once it ends.
    int run(const std::vector<std::string>& args) {
        RunningProgram p(built("programs/peldar/peldar"), args, settings());
        return p.wait();
    }

    // Splits peldar.log in the working directory into lines.
    std::vector<std::string> log() const { return lines_of(read_file("peldar.log")); }
};

// Five source lines, of which only the first three are expected at the dock; the second carries
// three Polish letters in Mazovia coding.
const std::string kSource = std::string("ABCDEF\r\n") + std::string("ŻÓŁW 123456"_mz) +
                            "\r\n5900000000017,00001,MLEKO,2.99\r\nZAKUP\r\nNOT SENT LINE\r\n";
// Expected delivery: "ŻÓŁW 123456" arrives as "   W 123456", three spaces for the three letters,
// and nothing from "ZAKUP" onward.
const std::string kSent = "ABCDEF\r\n  " + std::string(" W 123456") + "\r\n5900000000017,00001,MLEKO,2.99\r\n";

TEST_F(DockRun, SendTasksDeliverTheFileAtEitherDockSpeed) {
    struct Case {
        const char* name;
        std::string task;
        int dock_speed;
        std::string dir_argument;
        std::string source;
    };
    const Case cases[] = {
        {"team file, dock at 115200", "1", 115200, "SKLEP\\", "SKLEP/PELDAR.TXT"},
        {"goods base, dock at 38400", "3", 38400, "SYSTEM_SKLEP", "BAZA.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        bool over = false;
        // The attempt is repeated until device_kept_up accepts it, with n counting attempts;
        // status and over keep the last attempt's values.
        for (int n = 1;; ++n) {
            // Each attempt starts clean: no old log, a fresh simulator, and a stale BLAD.KOL that
            // a successful send must erase.
            std::filesystem::remove("peldar.log");
            start_dock(c.dock_speed);
            write_file(c.source, kSource);
            write_file("INFO/BLAD.KOL", "old failure");
            status = run({c.task, "2", c.dir_argument});
            // "OVER" is not answered: the dock may still be reading it.
            over = eventually([&] { return !dock->received_files().empty(); });
            if (device_kept_up(*dock, n)) break;
        }
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(over);
        auto files = dock->received_files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], kSent);
        // The dock ends at 115200 even when started at 38400, and only that case logs the speed
        // reprogramming.
        EXPECT_EQ(dock->dock_speed(), 115200);
        EXPECT_FALSE(std::filesystem::exists("INFO/BLAD.KOL"));
        auto l = log();
        EXPECT_TRUE(contains_line(l, "Poprawny start transmisji"));
        EXPECT_TRUE(contains_line(l, "Koniec transmisji pliku"));
        EXPECT_EQ(contains_line(l, "Programowanie nowej predkosci "), c.dock_speed == 38400);
        // Closing the port must be the last thing logged.
        EXPECT_EQ(l.back(), "Port został zamknięty"_mz);
        std::filesystem::remove("peldar.log");
    }
}

// Four refusals or four disturbed lines (two garbled plus two lost) are still delivered; a fifth
// turns the send into a failure note.
TEST_F(DockRun, SendNoiseIsAbsorbedOrLeavesTheFailureNote) {
    struct Case {
        const char* name;
        sim::DockNoise noise;
        bool delivered;
        std::string_view expected_log;
    };
    sim::DockNoise start_refused_4;
    start_refused_4.refuse_starts = 4;
    sim::DockNoise start_refused_5;
    start_refused_5.refuse_starts = 5;
    sim::DockNoise lines_4;
    lines_4.corrupt_lines = 2;
    lines_4.lose_lines = 2;
    sim::DockNoise lines_5;
    lines_5.corrupt_lines = 5;
    const Case cases[] = {
        {"start refused 4 times", start_refused_4, true, "Bledna odpowiedz NAK\r 13"},
        {"start refused 5 times", start_refused_5, false, "Bledny start transmisji"},
        {"line garbled or lost 4 times", lines_4, true, "Zla ilosc znakow:0"},
        {"line garbled 5 times", lines_5, false, "Za duze Przeklamania"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_dock(115200);
        write_file("BAZA.TXT", kSource);
        // Noise is set after start_dock because each case gets a new simulator.
        dock->set_noise(c.noise);
        EXPECT_EQ(run({"3", "2", "SYSTEM_SKLEP"}), 0);
        auto l = log();
        EXPECT_TRUE(contains_line(l, c.expected_log));
        if (c.delivered) {
            // "OVER" is not answered: the dock may still be reading it.
            EXPECT_TRUE(eventually([&] { return !dock->received_files().empty(); }));
            auto files = dock->received_files();
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0], kSent);
            EXPECT_FALSE(std::filesystem::exists("INFO/BLAD.KOL"));
        } else {
            // A failed send writes this Mazovia text into BLAD.KOL.
            EXPECT_EQ(read_file("INFO/BLAD.KOL"), "NIE PRZESŁANO BAZY TOWAROWEJ"_mz);
        }
        std::filesystem::remove("peldar.log");
    }
}

TEST_F(DockRun, FetchStoresThePageIntoTheExistingDataFile) {
    // A data file of another letter case is the same file.
    write_file("KOLEKTOR.RUX", "old data");
    const std::vector<std::string> page = sim::sample_sheet(12, 3);
    dock->queue_page(page);
    EXPECT_EQ(run({"5", "2", "SYSTEM_SKLEP"}), 0);
    EXPECT_EQ(read_file("KOLEKTOR.RUX"), sim::sheet_file(page));
    // No second, lower-case copy may appear beside the existing file.
    EXPECT_FALSE(std::filesystem::exists("kolektor.rux"));
    auto l = log();
    EXPECT_TRUE(contains_line(l, "Odczytana pozycja 12"));
    EXPECT_TRUE(contains_line(l, "zakonczono odczyt strony"));
    // Fetching alone never starts RUX, so the recorder leaves no file.
    EXPECT_FALSE(std::filesystem::exists("recorder.txt"));
}

// Two garbled, one misnumbered and one overlong copy make four bad copies, each logged, and the
// page still completes; five garbled copies abandon it.
TEST_F(DockRun, ReceiveNoiseIsAbsorbedOrAbandonsThePage) {
    struct Case {
        const char* name;
        sim::DockNoise noise;
        bool complete;
        std::vector<std::string> expected_log;
    };
    sim::DockNoise mixed;
    mixed.corrupt_sends = 2;
    mixed.misnumber_sends = 1;
    mixed.overlong_sends = 1;
    sim::DockNoise exhausting;
    exhausting.corrupt_sends = 5;
    const Case cases[] = {
        {"four bad copies of a line", mixed, true,
         {"Bledna suma kontrolna", "Zly numer pozycji", "Za duzo znakow", "zakonczono odczyt strony"}},
        {"five bad copies of a line", exhausting, false, {"Za duze przeklamania"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_dock(115200);
        const std::vector<std::string> page = sim::sample_sheet(4, 1);
        dock->queue_page(page);
        dock->set_noise(c.noise);
        EXPECT_EQ(run({"5", "2", "SYSTEM_SKLEP"}), 0);
        auto l = log();
        for (const std::string& e : c.expected_log) EXPECT_TRUE(contains_line(l, e)) << e;
        if (c.complete) {
            // Written as "kolektor.rux": any letter case names the data file.
            EXPECT_EQ(read_file(sys::resolve_path("KOLEKTOR.RUX")), sim::sheet_file(page));
        }
        // The end-of-page line appears exactly when the page completes.
        EXPECT_EQ(contains_line(l, "zakonczono odczyt strony"), c.complete);
        std::filesystem::remove("peldar.log");
        // Both spellings are removed because the data file may be written in either case.
        std::filesystem::remove("KOLEKTOR.RUX");
        std::filesystem::remove("kolektor.rux");
    }
}

// Collection keeps waiting for pages and starts the sheet program for each one, until
// INFO/KONIEC.KOL appears.
TEST_F(DockRun, CollectionRunsTheSheetProgramPerPageUntilStopped) {
    start_dock(38400);
    const std::vector<std::string> page = sim::sample_sheet(25, 2);
    dock->queue_page(page);
    write_file("INFO/KONIEC.KOL", "");  // left from an earlier run: erased at the start
    const std::vector<std::string> args = {"2", "2", "SYSTEM_SKLEP", "1", "02", "20261213", "4", "TORVA"};
    auto s = settings("kolektor.rux");
    // The recorder also notes, per start, which extra descriptors it inherited.
    s["TORVA_RECORDER_FDS"] = (dir.path() / "descriptors.txt").string();
    RunningProgram p(built("programs/peldar/peldar"), args, s);
    // ">>>" closes a page copy in the record, so the stop flag is written only after one page has
    // been handled.
    ASSERT_TRUE(eventually([] { return read_file("recorder.txt").find(">>>") != std::string::npos; }));
    write_file("INFO/KONIEC.KOL", "");
    ASSERT_EQ(p.wait(), 0);
    // The stop flag is erased again on the way out.
    EXPECT_FALSE(std::filesystem::exists("INFO/KONIEC.KOL"));

    const std::string cwd = dir.path().string();
    // Two recorded starts, each the working directory and tab-separated arguments: first "222 2",
    // then PELDAR's own eight arguments, followed by the page data between "<<<" and ">>>".
    const std::string expected = cwd + "\t222\t2\n" + cwd +
                                 "\t2\t2\tSYSTEM_SKLEP\t1\t02\t20261213\t4\tTORVA\n<<<\n" + sim::sheet_file(page) +
                                 ">>>\n";
    EXPECT_EQ(read_file("recorder.txt"), expected);
    EXPECT_EQ(dock->pages_delivered(), 1);
    // Each start of the sheet program got no descriptor of PELDAR's (its
    // log, the configuration, the port): only the standard streams.
    const std::string inherited = read_file("descriptors.txt");
    // One empty line per start means neither start inherited anything beyond the standard streams.
    EXPECT_EQ(inherited, "\n\n") << inherited;
    auto l = log();
    EXPECT_TRUE(contains_line(l, "Oczekiwanie na strony"));
    EXPECT_TRUE(contains_line(l, "Zdalne zakończenie"_mz));
    EXPECT_EQ(l.back(), "Port został zamknięty"_mz);
}

TEST_F(DockRun, CollectionHasTheSheetProgramJoinAndPrintEachPage) {
    // The real RUX in place of the recorder: a warehouse's page 2 of
    // terminal 1 joined into its count lines and printed as 1/2.
    start_dock(38400);
    // Sets up the warehouse data that RUX joins the page into.
    tests::hurtownia(dir.path());
    // The second line is the warehouse name that must reach the printout.
    write_file("INFO/DANE.QL", "FIRMA\r\nMAGAZYN CENTRALNY\r\n");
    write_file("drukarka.prn", "");
    dock->queue_page(sim::sample_sheet(3, 2));
    auto s = settings();
    s["TORVA_RUX"] = built("programs/rux/rux");
    s["TORVA_DRUKARKA"] = (dir.path() / "drukarka.prn").string();
    RunningProgram p(built("programs/peldar/peldar"), {"2", "2", "SYSTEM_HURT", "1", "02", "20261213", "1", "TORVA"}, s);
    // Waits for RUX's T1213001.IN before stopping; output.txt is shown if it never appears.
    ASSERT_TRUE(eventually([] { return std::filesystem::exists("T1213001.IN"); })) << read_file("output.txt");
    write_file("INFO/KONIEC.KOL", "");
    ASSERT_EQ(p.wait(), 0);
    // After RUX has run, no KOLEKTOR.RUX is left behind.
    EXPECT_FALSE(std::filesystem::exists("KOLEKTOR.RUX"));
    auto sp = xbase::Table::open(dir.path() / "SP1.DBF");
    std::vector<std::string> wiersze;
    // Each row of SP1.DBF is rendered as field 0, field 2 as a scaled integer, and field 3, so it
    // can be compared as text.
    for (sp.table->go_top(); !sp.table->eof(); sp.table->skip())
        wiersze.push_back(sp.table->text(0) + " " + std::to_string(sp.table->scaled(2)) + " " + sp.table->text(3));
    EXPECT_EQ(wiersze, (std::vector<std::string>{"00001 10002        1.500", "00002 10002        2.500",
                                                 "00003 10002        3.500"}));
    const std::string druk = read_file("drukarka.prn");
    EXPECT_NE(druk.find("STRONA 1/2"), std::string::npos) << druk;
    EXPECT_NE(druk.find("MAGAZYN CENTRALNY (MAGAZYN NR 1)"), std::string::npos);
}

// Task 10 only starts the vendor's program: the recorder gets the working directory and
// "BAZA.TXT,3,1,2", and the log shows the parameters accepted but no port opened.
TEST_F(DockRun, DownloadTaskStartsTheVendorsProgramWithoutOpeningThePort) {
    write_file("KOLEKTOR.CFG", "3COM");
    EXPECT_EQ(run({"10"}), 0);
    ASSERT_TRUE(eventually([] { return !read_file("recorder.txt").empty(); }));
    EXPECT_EQ(read_file("recorder.txt"), dir.path().string() + "\tBAZA.TXT,3,1,2\n");
    auto l = log();
    EXPECT_EQ(l.back(), "Parametry OK");
    EXPECT_FALSE(contains_line(l, "Port COM3 otwarty"));
}

}  // namespace
}  // namespace torva::peldar
