// What a collector transfer needs while it runs: the port, the step log, the
// screen, the clock and the places of its files.
//
// Texts (log lines, screen texts, file contents) are Mazovia bytes.
#pragma once

#include "sys/files.h"
#include "sys/serial.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace torva::peldar {

// The step log `peldar.log` of the working directory, appended line by line.
class StepLog {
public:
    StepLog() = default;
    ~StepLog();
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    // Opens the log for appending; false when it cannot be opened.
    bool open(const std::string& path);
    void close();
    void line(std::string_view text);

private:
    std::string path_;  // empty: closed
};

// The programs' few screen outputs.
class Screen {
public:
    virtual ~Screen() = default;
    // A message on a line of its own.
    virtual void message(std::string_view text) = 0;
    // Text at a column and row of the 80x25 screen; `red` for the spinner.
    virtual void at(int column, int row, std::string_view text, bool red = false) = 0;
};

// Plain output when the program runs without a terminal (started with its
// output into a file): messages as lines; positioned texts only when the
// output is a terminal after all. On a terminal the entry uses the console.
class TerminalScreen : public Screen {
public:
    void message(std::string_view text) override;
    void at(int column, int row, std::string_view text, bool red) override;
};

// Which files a task reads and writes.
struct TaskFiles {
    std::string data_dir;   // prefix of the data files ("" = working directory)
    int task = 0;           // 1 team file, 3 goods base, 2/5 receive
};

// Data-directory argument -> prefix of the data files: a word containing
// "SYSTEM_" means the working directory; otherwise the prefix as given, with
// backslashes as directory separators.
std::string data_directory(std::string_view argument);

// Local path of a file name of the tree ("INFO\BLAD.KOL"), found without
// regard to letter case where a file or directory of another case exists.
std::string tree_path(std::string_view name);

struct Session {
    sys::SerialLink& link;
    StepLog& log;
    Screen& screen;
    std::function<void(int ms)> pause;
    TaskFiles files;
    // Runs the per-sheet program after a complete sheet (task 2); empty for a
    // one-off fetch.
    std::function<void()> sheet_received;

    // Source of a send task: the team file (task 1) or the goods base (3).
    std::string source_path() const;
    // The received data file.
    std::string data_file_path(std::string_view name = "KOLEKTOR.RUX") const;

    // The failure note `INFO\BLAD.KOL` of a send task.
    void erase_failure_note() const;
    void write_failure_note() const;
    // Writes the read's data file (sys/files.h); a failure is logged with
    // its cause, and gives false.
    bool store_data_file(sys::FileWriter& out);
};

// Log helpers.
std::string number_text(long n);

}  // namespace torva::peldar
