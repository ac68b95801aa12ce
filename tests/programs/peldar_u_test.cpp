// PELDAR_U end to end: the built program against the PT630 simulator on a
// pseudo-terminal, RUX played by the recorder.
#include "peldar_fixture.h"
#include "program_runner.h"
#include "rux_fixture.h"
#include "sim/collector_sheet.h"
#include "sim/pt630_sim.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::peldar {
namespace {

using namespace torva::text::literals;
using namespace testing;

// Each test starts in a new working directory with a running simulator. KOLEKTOR.CFG selects port
// 3, and INFO is the directory where the tests look for failure notes and stop markers.
struct Pt630Run : ::testing::Test {
    ScratchDir dir;
    sim::Pt630Simulator terminal;

    void SetUp() override {
        write_file("KOLEKTOR.CFG", "3\r\n");
        std::filesystem::create_directories("INFO");
        terminal.start();
    }

    // The environment for the built program. COM3 is the simulator's pseudo-terminal, RUX is the
    // recorder, the recorder writes recorder.txt in the scratch directory, and data_file is given
    // as TORVA_RECORDER_COPY.
    std::map<std::string, std::string> settings(const std::string& data_file = "KOLEKTOR.RUX") const {
        return {{"TORVA_COM3", terminal.device_path()},
                {"TORVA_RUX", built("sim/torva_recorder")},
                {"TORVA_RECORDER_FILE", (dir.path() / "recorder.txt").string()},
                {"TORVA_RECORDER_COPY", data_file}};
    }

    // Blocks until the program ends and returns its exit code.
    int run(const std::vector<std::string>& args) {
        RunningProgram p(built("programs/peldar/peldar_u"), args, settings());
        return p.wait();
    }

    std::vector<std::string> log() const { return lines_of(read_file("peldar.log")); }
};

// A file to send: lines longer than 5 characters, one with Polish letters,
// then a short line that ends the transfer and a line after it.
const std::string kSourcePeldarU = std::string("SKLEP NR 1,FIRMA,2026.12.13\r\n") + std::string("ŁĄKA ZIELONA 1234"_mz) +
                            "\r\n5900000000017,00001,MLEKO,2.99\r\nZAKUP\r\nNOT SENT LINE\r\n";
// Only the first three lines arrive. "ZAKUP" has fewer than six characters and ends the transfer,
// so neither it nor the line after it is sent. The two Polish capitals each arrive as a blank.
const std::string kSentPeldarU = "SKLEP NR 1,FIRMA,2026.12.13\r\n" + std::string(" " " KA ZIELONA 1234") +
                          "\r\n5900000000017,00001,MLEKO,2.99\r\n";

// A failure note from an earlier run is written before each case, to check that a successful send
// erases it. The log is removed at the end of each case, so each case's log checks see only its
// own run.
TEST_F(Pt630Run, SendTasksDeliverTheFileLineByLine) {
    struct Case {
        const char* name;
        std::string task;
        std::string dir_argument;
        std::string source;  // where the program reads
        std::string terminal_name;
    };
    // With "SKLEP\\" the file is read from SKLEP/, while "SYSTEM_SKLEP" reads from the working
    // directory. Tasks 1 and 3 give different names on the terminal.
    const Case cases[] = {
        {"team file from the shop directory", "1", "SKLEP\\", "SKLEP/PELDAR.TXT", "KOMISJA.TXT"},
        {"goods base from the working directory", "3", "SYSTEM_SKLEP", "BAZA.TXT", "PT630L.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.source, kSourcePeldarU);
        write_file("INFO/BLAD.KOL", "old failure");
        EXPECT_EQ(run({c.task, "2", c.dir_argument}), 0);
        // The optional is empty when the terminal holds no file of that name.
        auto sent = terminal.file(c.terminal_name);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(*sent, kSentPeldarU);
        EXPECT_FALSE(std::filesystem::exists("INFO/BLAD.KOL"));
        auto l = log();
        ASSERT_FALSE(l.empty());
        EXPECT_TRUE(contains_line(l, std::string(46, '-')));
        EXPECT_TRUE(contains_line(l, "Port COM3 otwarty"));
        // Three lines were sent, so the counter in the log reaches 3 and never 4.
        EXPECT_TRUE(contains_line(l, "Wysyłam linie 3"_mz));
        EXPECT_FALSE(contains_line(l, "Wysyłam linie 4"_mz));
        EXPECT_EQ(l.back(), "Port został zamknięty"_mz);
        std::filesystem::remove("peldar.log");
    }
}

TEST_F(Pt630Run, NoiseIsAbsorbedByTheRetriesOrEndsTheTransfer) {
    struct Case {
        const char* name;
        sim::Pt630Noise noise;
        bool delivered;
        std::string_view expected_log;
    };
    sim::Pt630Noise absorbed;
    // 4 refused, 5 corrupted and 5 lost answers make 14 bad tries of one line, and the line still
    // gets through.
    absorbed.refuse_lines = 4;
    absorbed.corrupt_lines = 5;
    absorbed.lose_lines = 5;
    sim::Pt630Noise exhausting;
    // 15 corrupted answers make one try more than can be absorbed, and the transfer ends.
    exhausting.corrupt_lines = 15;
    sim::Pt630Noise refused_file;
    refused_file.refuse_files = true;
    const Case cases[] = {
        {"14 bad tries of one line", absorbed, true, "Zła ilość znaków: 0"_mz},
        {"15 bad tries of one line", exhausting, false, "Za duże przekłamania"_mz},
        {"file refused", refused_file, false, "Plik nie zostal zaakceptowany"_mz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("PELDAR.TXT", kSourcePeldarU);
        terminal.set_noise(c.noise);
        EXPECT_EQ(run({"1", "2", "SYSTEM_SKLEP"}), 0);
        // Noise is cleared after each run, so the next case starts with a quiet terminal.
        terminal.set_noise({});
        auto l = log();
        EXPECT_TRUE(contains_line(l, c.expected_log));
        if (c.delivered) {
            EXPECT_EQ(terminal.file("KOMISJA.TXT").value_or(""), kSentPeldarU);
            EXPECT_FALSE(std::filesystem::exists("INFO/BLAD.KOL"));
            EXPECT_TRUE(contains_line(l, "Błędna odpowiedz \x15 21"_mz));
        } else {
            // A failed send leaves the failure note for the team file.
            EXPECT_EQ(read_file("INFO/BLAD.KOL"), "NIE PRZESŁANO KOMISJI"_mz);
        }
        std::filesystem::remove("peldar.log");
    }
}

// No BAZA.TXT is written, so task 3 has nothing to send and leaves the failure note for the goods
// base.
TEST_F(Pt630Run, MissingSourceLeavesTheFailureNote) {
    EXPECT_EQ(run({"3", "2", "SYSTEM_SKLEP"}), 0);
    EXPECT_EQ(read_file("INFO/BLAD.KOL"), "NIE PRZESŁANO BAZY TOWAROWEJ"_mz);
    EXPECT_TRUE(contains_line(log(), "Brak pliku do wysyłki"_mz));
}

TEST_F(Pt630Run, FetchStoresTheTerminalsFileAndKeepsIt) {
    // A sheet with a byte above 0x7F and a backslash, which travel escaped.
    std::vector<std::string> lines = sim::sample_sheet(3);
    // Six bytes at column 20 are replaced by "MĄKA\X", which is six bytes in the converted form,
    // so the line length is unchanged.
    lines[1].replace(20, 6, std::string("MĄKA\\X"_mz));
    const std::string content = sim::sheet_file(lines);
    terminal.put_file("PT630D.TXT", content);
    int status = -1;
    // n counts the attempts and is passed to device_kept_up, which decides when to stop. Each
    // attempt starts with no data file and a reset stall.
    for (int n = 1;; ++n) {
        std::filesystem::remove("KOLEKTOR.RUX");
        terminal.reset_stall();
        status = run({"5", "2", "SYSTEM_SKLEP"});
        if (device_kept_up(terminal, n)) break;
    }
    EXPECT_EQ(status, 0);
    // Byte-for-byte equality shows the escaped bytes were decoded back.
    EXPECT_EQ(read_file("KOLEKTOR.RUX"), content);
    // A fetch leaves the file on the terminal.
    EXPECT_TRUE(terminal.file("PT630D.TXT").has_value());
    // Task 5 never starts the sheet program, so the recorder writes nothing.
    EXPECT_FALSE(std::filesystem::exists("recorder.txt"));
}

// With no file on the terminal, no data file is created, and the log still ends with the port
// being closed.
TEST_F(Pt630Run, FetchWithoutAFileOnTheTerminalLeavesNoDataFile) {
    EXPECT_EQ(run({"5", "2", "SYSTEM_SKLEP"}), 0);
    EXPECT_FALSE(std::filesystem::exists("KOLEKTOR.RUX"));
    EXPECT_EQ(log().back(), "Port został zamknięty"_mz);
}

TEST_F(Pt630Run, FetchThatLosesTheTerminalEndsWithoutTheSheetProgram) {
    terminal.put_file("PT630D.TXT", sim::sheet_file(sim::sample_sheet(4)));
    sim::Pt630Noise noise;
    // One lost block is enough to end the fetch, which logs that the collector does not answer.
    noise.lose_blocks = 1;
    terminal.set_noise(noise);
    EXPECT_EQ(run({"5", "2", "SYSTEM_SKLEP"}), 0);
    EXPECT_TRUE(contains_line(log(), "Kolektor nie odpowiada"));
}

// The continuous collection: instruction screen, one sheet, the stop marker.
TEST_F(Pt630Run, CollectionRunsTheSheetProgramPerSheetUntilStopped) {
    const std::string sheet = sim::sheet_file(sim::sample_sheet(25, 7));
    terminal.put_file("ARKUSZ.TXT", sheet);
    // The test relies on this marker being erased at start-up, because it later expects one sheet
    // to have been recorded.
    write_file("INFO/STOP1.KOL", "");  // left from an earlier run: erased at the start
    // Creates SKLEP/ so the data file SKLEP/KOLEKTOR.RUX can be written there.
    write_file("SKLEP/dummy", "");
    // The ninth argument names the stop marker INFO/STOP1.KOL.
    const std::vector<std::string> args = {"2", "2", "SKLEP\\", "1", "10", "20261213", "1", "TORVA", "STOP1"};
    RunningProgram p(built("programs/peldar/peldar_u"), args, settings("SKLEP/KOLEKTOR.RUX"));
    // ">>>" ends one recorded sheet. The marker is written only after that, so exactly one sheet
    // is taken.
    ASSERT_TRUE(eventually([] { return read_file("recorder.txt").find(">>>") != std::string::npos; }));
    write_file("INFO/STOP1.KOL", "");
    ASSERT_EQ(p.wait(), 0);
    // The marker is consumed when the program stops.
    EXPECT_FALSE(std::filesystem::exists("INFO/STOP1.KOL"));

    const std::string cwd = dir.path().string();
    const std::string rec = read_file("recorder.txt");
    // The first start is the instruction program: working directory, then "222" and "2".
    const std::string first = cwd + "\t222\t2\n";
    ASSERT_EQ(rec.substr(0, first.size()), first);
    // The sheet program gets the first eight arguments but not the marker name, followed by the
    // copied sheet between "<<<" and ">>>".
    const std::string second = cwd + "\t2\t2\tSKLEP\\\t1\t10\t20261213\t1\tTORVA\n<<<\n" + sheet + ">>>\n";
    EXPECT_EQ(rec.substr(first.size()), second);
    // The sheet is erased from the terminal after it is fetched.
    EXPECT_FALSE(terminal.file("ARKUSZ.TXT").has_value());

    auto l = log();
    EXPECT_TRUE(contains_line(l, "Oczekiwanie na strony"));
    EXPECT_TRUE(contains_line(l, "Odpowiedz kasowania E K"));
    EXPECT_TRUE(contains_line(l, "Zdalne zakończenie"_mz));
    EXPECT_EQ(l.back(), "Port został zamknięty"_mz);
}

TEST_F(Pt630Run, CollectionHasTheSheetProgramJoinAndPrintEachSheet) {
    // The real RUX in place of the recorder: page 7 of terminal 1 of a
    // warehouse joined into its count lines and printed as 1/7.
    tests::hurtownia(dir.path());
    // Company data that the sheet program reads, and an empty printer file that the printout is
    // appended to.
    write_file("INFO/DANE.QL", "FIRMA\r\nMAGAZYN CENTRALNY\r\n");
    write_file("drukarka.prn", "");
    terminal.put_file("ARKUSZ.TXT", sim::sheet_file(sim::sample_sheet(2, 7)));
    auto s = settings();
    s["TORVA_RUX"] = built("programs/rux/rux");
    s["TORVA_DRUKARKA"] = (dir.path() / "drukarka.prn").string();
    RunningProgram p(built("programs/peldar/peldar_u"), {"2", "2", "SYSTEM_HURT", "1", "02", "20261213", "1", "TORVA"}, s);
    // T1213001.IN appearing means the sheet was handed over. On timeout, the program's output is
    // shown.
    ASSERT_TRUE(eventually([] { return std::filesystem::exists("T1213001.IN"); })) << read_file("output.txt");
    // With no ninth argument, the stop marker is INFO/KONIEC.KOL.
    write_file("INFO/KONIEC.KOL", "");
    ASSERT_EQ(p.wait(), 0);
    // One row per count line, built from field 0 and the scaled value of field 2.
    auto sp = xbase::Table::open(dir.path() / "SP1.DBF");
    std::vector<std::string> wiersze;
    for (sp.table->go_top(); !sp.table->eof(); sp.table->skip())
        wiersze.push_back(sp.table->text(0) + " " + std::to_string(sp.table->scaled(2)));
    EXPECT_EQ(wiersze, (std::vector<std::string>{"00001 10007", "00002 10007"}));
    // The page was printed as 1/7.
    EXPECT_NE(read_file("drukarka.prn").find("STRONA 1/7"), std::string::npos);
}

TEST_F(Pt630Run, AnUnansweredEraseStillJoinsTheSheet) {
    const std::string sheet = sim::sheet_file(sim::sample_sheet(2, 1));
    terminal.put_file("ARKUSZ.TXT", sheet);
    sim::Pt630Noise noise;
    // The terminal drops its answer to the erase order.
    noise.lose_erase_answer = true;
    terminal.set_noise(noise);
    RunningProgram p(built("programs/peldar/peldar_u"),
                     {"2", "2", "SYSTEM_SKLEP", "1", "10", "20261213", "1", "TORVA"}, settings());
    ASSERT_TRUE(eventually([] { return read_file("recorder.txt").find(">>>") != std::string::npos; }));
    write_file("INFO/KONIEC.KOL", "");
    ASSERT_EQ(p.wait(), 0);
    // Even without that answer, the sheet still reaches the sheet program.
    EXPECT_NE(read_file("recorder.txt").find("<<<\n" + sheet + ">>>\n"), std::string::npos);
    // The missing answer is logged.
    EXPECT_TRUE(contains_line(log(), "Błąd odczytu znaków po skasowaniu arkusza"_mz));
    // The sheet is gone from the terminal anyway.
    EXPECT_FALSE(terminal.file("ARKUSZ.TXT").has_value());
}

}  // namespace
}  // namespace torva::peldar
