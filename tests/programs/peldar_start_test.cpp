// The start of both collector programs: arguments, port setting, log and port
// opening, judged by the files and the output they leave.
#include "peldar_fixture.h"
#include "program_runner.h"
#include "programs/peldar/task.h"
#include "sim/pt630_sim.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::peldar {
namespace {

using namespace torva::text::literals;
using namespace testing;

TEST(PeldarStart, RefusalsBeforeAnyTransfer) {
    struct Case {
        const char* name;
        const char* program;
        std::optional<std::string> cfg;  // KOLEKTOR.CFG content, none = missing
        std::vector<std::string> args;
        bool use_simulator;              // else COM3 is a device that does not exist
        std::string output;              // expected in the output (UTF-8), "" = none
        std::vector<std::string> log;    // expected log lines, empty = no log file
        std::string recorded;            // expected recorder lines (after the directory)
    };
    const std::string dashes(46, '-');
    const Case cases[] = {
        {"no argument", "peldar_u", "3", {}, true, "Złe parametry wejściowe", {}, ""},
        {"task 4", "peldar_u", "3", {"4", "2", "SYSTEM_SKLEP"}, true, "Błędny numer zadania", {}, ""},
        {"task 10 is for dock collectors only", "peldar_u", "3", {"10"}, true, "Błędny numer zadania", {}, ""},
        {"no port setting", "peldar", std::nullopt, {"5", "2", "SYSTEM_SKLEP"}, true,
         "BRAK PLIKU KONFIGURACJI !!!", {dashes, "Brak pliku KOLEKTOR.CFG"}, ""},
        {"port 0", "peldar_u", "0", {"5", "2", "SYSTEM_SKLEP"}, true,
         "NIEPOPRAWNY NUMER PORTU COM KOLEKTORA !!!", {dashes, "NIEPOPRWANY NUMER PORTU COM KOLEKTORA"}, ""},
        {"3COM is port 3", "peldar_u", "3COM", {"5", "2", "SYSTEM_SKLEP"}, true, "",
         {dashes, "Parametry OK", "Port COM3 otwarty", "Status odczytany", "Port zastał skonfigurowany poprawnie.",
          "Timeoty odczytane", "Timeoty zostały zapisane", "Port został zamknięty"},
         ""},
        {"port that cannot be opened", "peldar", "3", {"5", "2", "SYSTEM_SKLEP"}, false, "",
         {dashes, "Parametry OK", "Błąd otwierania połączenia 2"}, ""},
        {"collection with seven arguments shows only the instructions", "peldar_u", "3",
         {"2", "2", "SYSTEM_SKLEP", "1", "10", "20261213", "1"}, true, "", {}, "\t222\t2\n"},
        {"stop marker outside INFO", "peldar", "3",
         {"2", "2", "SYSTEM_SKLEP", "1", "10", "20261213", "1", "TORVA", "../KONIEC"}, true,
         "Błędna nazwa pliku zakończenia: ../KONIEC", {}, "\t222\t2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        sim::Pt630Simulator terminal;
        terminal.start();
        if (c.cfg) write_file("KOLEKTOR.CFG", *c.cfg);
        std::map<std::string, std::string> settings = {
            {"TORVA_COM3", c.use_simulator ? terminal.device_path() : "/nonexistent/tty"},
            {"TORVA_RUX", built("sim/torva_recorder")},
            {"TORVA_RECORDER_FILE", (dir.path() / "recorder.txt").string()}};
        RunningProgram p(built("programs/peldar/" + std::string(c.program)), c.args, settings);
        EXPECT_EQ(p.wait(), 0);
        const std::string output = read_file("output.txt");
        if (!c.output.empty()) {
            EXPECT_NE(output.find(c.output), std::string::npos) << output;
        }
        std::vector<std::string> expected_log;
        for (const std::string& l : c.log) expected_log.push_back(text::utf8_to_mazovia(l));
        EXPECT_EQ(lines_of(read_file("peldar.log")), expected_log);
        EXPECT_EQ(std::filesystem::exists("peldar.log"), !c.log.empty());
        const std::string recorded = c.recorded.empty() ? "" : dir.path().string() + c.recorded;
        EXPECT_EQ(read_file("recorder.txt"), recorded);
    }
}

TEST(PeldarStart, StopMarkerNamesArePlainFileNames) {
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"KONIEC", true}, {"STOP_2", true}, {"", false},       {"..", false},
        {"../X", false},  {"A\\B", false},  {"A/B", false},    {"C:X", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace torva::peldar
