/*
 * Runs one collector task, for the dock or for the PT630, from the command line. run validates the
 * task number and, for task 2, runs the rux program and prepares the per-sheet command and stop
 * marker. It then opens peldar.log and takes the COM digit from the first byte of KOLEKTOR.CFG.
 * Task 10 only starts the download program. Every other task opens and configures the port, then
 * sends (1, 3), fetches once (5) or fetches sheets until the stop marker appears (2), and finally
 * closes the port.
 */
#include "programs/peldar/task.h"

#include "programs/peldar/dock.h"
#include "programs/peldar/pt630.h"
#include "programs/peldar/settings.h"
#include "programs/peldar/text_join.h"
#include "sys/mazovia.h"
#include "sys/serial.h"
#include "sys/files.h"

#include <filesystem>
#include <fstream>

namespace torva::peldar {

using namespace torva::text::literals;

namespace {

// The number at the start of a text (as the command line's task), 0 if none.
int leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int n = 0;
    // Only leading blanks are skipped, and digits stop being read once n reaches 100000. Example:
    // "  12abc" gives 12; "x1" gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    // With the error code, a missing or unreadable path simply gives false.
    return std::filesystem::is_regular_file(path, ec);
}

void erase_file(const std::string& path) {
    std::error_code ec;
    sys::remove_file(path, ec);
}

// Opens and sets up the port; logs each step. False (port closed) on failure.
bool open_port(sys::SerialPort& port, int digit, int baud, StepLog& log) {
    const std::string name = "COM" + std::to_string(digit);
    if (int err = port.open(sys::serial_device_for_port(digit)); err != 0) {
        log.line(cat("Błąd otwierania połączenia "_mz, number_text(err)));
        return false;
    }
    log.line("Port " + name + " otwarty");
    // Each failure after opening closes the port, so a false result always leaves it closed.
    auto fail = [&](std::string_view text, int err) {
        log.line(cat(text, number_text(err)));
        port.close();
        return false;
    };
    if (int err = port.read_state(); err != 0) return fail("Błąd odczytu stanu portu "_mz, err);
    log.line("Status odczytany"_mz);
    if (int err = port.configure_8n1(baud); err != 0) return fail("Błąd konfiguracji portu "_mz, err);
    log.line("Port zastał skonfigurowany poprawnie."_mz);
    sys::SerialTimeouts t = port.timeouts();
    log.line("Timeoty odczytane"_mz);
    // Every timeout is set to 200 ms. An empty read after a read timeout is what the protocol code
    // treats as silence.
    t.read_interval_ms = 200;
    t.read_total_constant_ms = 200;
    t.write_total_constant_ms = 200;
    t.write_total_multiplier_ms = 200;
    if (int err = port.set_timeouts(t); err != 0) return fail("Błąd konfiguracji TimeOut-ów "_mz, err);
    log.line("Timeoty zostały zapisane"_mz);
    return true;
}

void run(Collector kind, const std::vector<std::string>& args, Surroundings& env) {
    const bool dock = kind == Collector::Dock;
    if (args.empty()) {
        env.screen.message("Złe parametry wejściowe"_mz);
        env.pause(2000);
        return;
    }
    const int task = leading_number(args[0]);
    // Task 10 is accepted only for the dock.
    if (!(task == 1 || task == 2 || task == 3 || task == 5 || (dock && task == 10))) {
        env.screen.message("Błędny numer zadania"_mz);
        env.pause(2000);
        return;
    }

    std::vector<std::string> sheet_command;
    std::string stop_marker = "INFO\\KONIEC.KOL";
    if (task == 2) {
        // The rux run happens first; its failure is shown but does not stop the task.
        if (std::string err = env.run_and_wait({rux_program(), "222", "2"}); !err.empty())
            env.screen.message(err);
        // With fewer than 8 arguments, task 2 ends after that run.
        if (args.size() < 8) {
            env.pause(2000);
            return;
        }
        sheet_command.push_back(rux_program());
        // The per-sheet command is the rux program followed by the first 8 arguments unchanged.
        sheet_command.insert(sheet_command.end(), args.begin(), args.begin() + 8);
        if (args.size() >= 9) {
            // Only a bare name is accepted, so the marker stays inside INFO; "STOP" gives
            // INFO\STOP.KOL.
            if (!plain_file_name(args[8])) {
                env.screen.message(cat("Błędna nazwa pliku zakończenia: "_mz, args[8]));
                env.pause(2000);
                return;
            }
            stop_marker = "INFO\\" + args[8] + ".KOL";
        }
    }

    StepLog log;
    if (!log.open(tree_path("peldar.log"))) {
        env.screen.message("Nie utworzono pliku logu"_mz);
        env.pause(5000);
        return;
    }
    log.line(std::string(46, '-'));

    int first = 0;
    {
        // Read and closed at once: nothing of the tree stays open for the
        // programs started later.
        std::ifstream cfg(tree_path("KOLEKTOR.CFG"), std::ios::binary);
        if (!cfg) {
            log.line("Brak pliku KOLEKTOR.CFG"_mz);
            env.screen.message("BRAK PLIKU KONFIGURACJI !!!"_mz);
            env.pause(5000);
            return;
        }
        // Only the first byte is read. "3..." selects COM3, while an empty file gives EOF and
        // fails the check below.
        first = cfg.get();
    }
    if (first < '1' || first > '9') {
        log.line("NIEPOPRWANY NUMER PORTU COM KOLEKTORA"_mz);
        env.screen.message("NIEPOPRAWNY NUMER PORTU COM KOLEKTORA !!!"_mz);
        env.pause(5000);
        return;
    }
    const int digit = first - '0';
    log.line("Parametry OK"_mz);

    // The port is not opened for task 10. The download program is started detached with the port
    // digit and is not waited for.
    if (task == 10) {
        env.pause(2000);
        const std::vector<std::string> argv = {download_program(),
                                               "BAZA.TXT," + std::to_string(digit) + ",1,2"};
        if (std::string err = env.start(argv); !err.empty()) log.line(err);
        return;
    }

    sys::SerialPort port;
    // The dock port starts at 115200 baud, the PT630 at 57600.
    if (!open_port(port, digit, dock ? 115200 : 57600, log)) return;

    Session s{port, log, env.screen, env.pause, {}, {}};
    s.files.task = task;
    // Without a third argument the prefix is empty, meaning the working directory.
    s.files.data_dir = data_directory(args.size() >= 3 ? args[2] : std::string());
    if (task == 2) {
        // The callback captures `env`, `sheet_command` and `log` by reference; all of them live
        // until run returns.
        s.sheet_received = [&] {
            if (std::string err = env.run_and_wait(sheet_command); !err.empty()) log.line(err);
        };
    }

    // The dock's speed is agreed before any dock task; the result is not checked.
    if (dock) UZGODNIJ_PREDKOSC(s);

    switch (task) {
    case 1:
    case 3:
        if (!dock) {
            WYSLIJ_PLIK_U(s);
        } else if (BLOK_STARTOWY(s)) {
            WYSLIJ_PLIK(s);
        } else {
            // Nothing was sent: the caller must not take the old state for success.
            s.erase_failure_note();
            s.write_failure_note();
        }
        break;
    case 5:
        if (dock)
            ODBIERZ_STRONE(s);
        else
            ODBIERZ_PLIK_U(s, "PT630D.TXT", false);
        break;
    case 2: {
        const std::string marker = tree_path(stop_marker);
        // An old marker is removed first so it cannot end the wait at once.
        erase_file(marker);
        log.line("Oczekiwanie na strony"_mz);
        static constexpr std::string_view kSpinner = "|/-\\";
        // The loop ends only through the marker, which is checked once a second before each fetch.
        for (std::size_t turn = 0;; ++turn) {
            // The four spinner characters cycle in red at column 40, row 21.
            env.screen.at(40, 21, kSpinner.substr(turn % 4, 1), true);
            env.pause(1000);
            if (file_exists(tree_path(stop_marker))) {
                log.line("Zdalne zakończenie"_mz);
                erase_file(tree_path(stop_marker));
                break;
            }
            if (dock)
                ODBIERZ_STRONE(s);
            else
                ODBIERZ_PLIK_U(s, "ARKUSZ.TXT", true);
        }
        break;
    }
    default:
        break;
    }

    port.close();
    log.line("Port został zamknięty"_mz);
}

}  // namespace

// Rejects empty names, "." and "..", any "/", "\", ":" or NUL character, and any ".." inside the
// name.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return name.find("..") == std::string_view::npos;
}

void ZADANIE_KOLEKTORA_U(const std::vector<std::string>& args, Surroundings& env) {
    run(Collector::Pt630, args, env);
}

void ZADANIE_KOLEKTORA(const std::vector<std::string>& args, Surroundings& env) {
    run(Collector::Dock, args, env);
}

}  // namespace torva::peldar
