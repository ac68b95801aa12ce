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

// The start run in-process, with the waits and program starts recorded.
TEST(PeldarStart, RefusalsAndPortOpening) {
    // Each case is one in-process start. Messages and log lines are written in UTF-8 and converted
    // with utf8_to_mazovia before they are compared.
    struct Case {
        const char* name;
        Collector kind;
        std::optional<std::string> cfg;  // KOLEKTOR.CFG content, none = missing
        std::vector<std::string> args;
        bool use_simulator;              // else COM3 is a device that does not exist
        std::vector<std::string> messages;
        std::vector<int> pauses;
        std::vector<std::string> log;    // expected log lines, empty = no log file
        std::vector<std::vector<std::string>> runs;
    };
    // Every case that expects a log file has this 46-dash line as the first log line.
    const std::string dashes(46, '-');
    // The argument list of the first program start in a collection: the TORVA_RUX value "rux",
    // then "222" and "2".
    const std::vector<std::string> instructions = {"rux", "222", "2"};
    // The settings value "3COM" still gives port 3. A seven-argument collection starts the
    // instruction program and no log file is written. A ninth argument holding a path is refused.
    const Case cases[] = {
        {"no argument", Collector::Pt630, "3", {}, true, {"Złe parametry wejściowe"}, {2000}, {}, {}},
        {"task 4", Collector::Dock, "3", {"4", "2", "SYSTEM_SKLEP"}, true, {"Błędny numer zadania"}, {2000}, {}, {}},
        {"task 10 is for dock collectors only", Collector::Pt630, "3", {"10"}, true, {"Błędny numer zadania"},
         {2000}, {}, {}},
        {"no port setting", Collector::Dock, std::nullopt, {"5", "2", "SYSTEM_SKLEP"}, true,
         {"BRAK PLIKU KONFIGURACJI !!!"}, {5000}, {dashes, "Brak pliku KOLEKTOR.CFG"}, {}},
        {"port 0", Collector::Pt630, "0", {"5", "2", "SYSTEM_SKLEP"}, true,
         {"NIEPOPRAWNY NUMER PORTU COM KOLEKTORA !!!"}, {5000}, {dashes, "NIEPOPRWANY NUMER PORTU COM KOLEKTORA"},
         {}},
        {"3COM is port 3", Collector::Pt630, "3COM", {"5", "2", "SYSTEM_SKLEP"}, true, {}, {},
         {dashes, "Parametry OK", "Port COM3 otwarty", "Status odczytany", "Port zastał skonfigurowany poprawnie.",
          "Timeoty odczytane", "Timeoty zostały zapisane", "Port został zamknięty"},
         {}},
        {"port that cannot be opened", Collector::Dock, "3", {"5", "2", "SYSTEM_SKLEP"}, false, {}, {},
         {dashes, "Parametry OK", "Błąd otwierania połączenia 2"}, {}},
        {"collection with seven arguments shows only the instructions", Collector::Pt630, "3",
         {"2", "2", "SYSTEM_SKLEP", "1", "10", "20261213", "1"}, true, {}, {2000}, {}, {instructions}},
        {"stop marker outside INFO", Collector::Dock, "3",
         {"2", "2", "SYSTEM_SKLEP", "1", "10", "20261213", "1", "TORVA", "../KONIEC"}, true,
         {"Błędna nazwa pliku zakończenia: ../KONIEC"}, {2000}, {}, {instructions}},
        {"download program", Collector::Dock, "7", {"10"}, true, {}, {2000}, {dashes, "Parametry OK"},
         {{"./DLOOKUP.EXE", "BAZA.TXT,7,1,2"}}},
    };
    // Each case gets a new directory and a new simulator, so a log or KOLEKTOR.CFG from an earlier
    // case cannot change the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        sim::Pt630Simulator terminal;
        terminal.start();
        // The settings file is written with no line end; nullopt leaves it missing.
        if (c.cfg) write_file("KOLEKTOR.CFG", *c.cfg);
        ::setenv("TORVA_COM3", c.use_simulator ? terminal.device_path().c_str() : "/nonexistent/tty", 1);
        ::setenv("TORVA_RUX", "rux", 1);
        ::unsetenv("TORVA_DLOOKUP");
        RecordingScreen screen;
        std::vector<int> pauses;
        std::vector<std::vector<std::string>> runs;
        // The pause callback records milliseconds instead of waiting. Both program-start callbacks
        // append to the same runs vector and return an empty string, so the test checks the order
        // of starts but not which callback made each one.
        Surroundings env{screen, [&](int ms) { pauses.push_back(ms); },
                         [&](const std::vector<std::string>& a) {
                             runs.push_back(a);
                             return std::string();
                         },
                         [&](const std::vector<std::string>& a) {
                             runs.push_back(a);
                             return std::string();
                         }};
        // Pt630 cases go through ZADANIE_KOLEKTORA_U and dock cases through ZADANIE_KOLEKTORA,
        // with the same arguments and surroundings.
        if (c.kind == Collector::Pt630)
            ZADANIE_KOLEKTORA_U(c.args, env);
        else
            ZADANIE_KOLEKTORA(c.args, env);

        std::vector<std::string> expected_messages, expected_log;
        for (const std::string& m : c.messages) expected_messages.push_back(text::utf8_to_mazovia(m));
        for (const std::string& l : c.log) expected_log.push_back(text::utf8_to_mazovia(l));
        EXPECT_EQ(screen.messages, expected_messages);
        EXPECT_EQ(pauses, c.pauses);
        // A missing log reads as "" and so as no lines. This check alone cannot tell a missing log
        // from an empty one.
        EXPECT_EQ(lines_of(read_file("peldar.log")), expected_log);
        // This is why the file's existence is checked separately.
        EXPECT_EQ(std::filesystem::exists("peldar.log"), !c.log.empty());
        EXPECT_EQ(runs, c.runs);
    }
    ::unsetenv("TORVA_COM3");
    ::unsetenv("TORVA_RUX");
}

// The built program: a refusal is shown and the exit code is still 0.
TEST(PeldarStart, BuiltProgramShowsARefusalAndEndsWithZero) {
    // Runs the built program with the single argument "4", which the in-process cases show is
    // refused as a task number.
    ScratchDir dir;
    RunningProgram p(built("programs/peldar/peldar"), {"4"}, {});
    EXPECT_EQ(p.wait(), 0);
    EXPECT_NE(read_file("output.txt").find("Błędny numer zadania"), std::string::npos);
    // A refusal at the argument stage writes no log, the same as the in-process "task 4" case.
    EXPECT_FALSE(std::filesystem::exists("peldar.log"));
}

TEST(PeldarStart, StopMarkerNamesArePlainFileNames) {
    struct Case {
        std::string name;
        bool plain;
    };
    // Names with a path separator of either kind, a drive colon, "..", or no characters at all are
    // not plain.
    const Case cases[] = {
        {"KONIEC", true}, {"STOP_2", true}, {"", false},       {"..", false},
        {"../X", false},  {"A\\B", false},  {"A/B", false},    {"C:X", false},
    };
    // The name is streamed into the failure message so the failing case can be seen.
    for (const Case& c : cases) EXPECT_EQ(plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace torva::peldar
