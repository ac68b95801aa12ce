#include "programs/peldar/entry.h"

#include "console/console.h"
#include "console/terminal.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/process.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace torva::peldar {

namespace {

// The programs' few outputs on the console screen: messages from the top
// row down, positioned texts where they belong.
class ConsoleScreen : public Screen {
public:
    explicit ConsoleScreen(console::Console& con) : con_(con) {}
    void message(std::string_view text) override {
        said_.emplace_back(text);
        con_.screen().put(row_, 0, text, console::kDefaultAttr);
        row_ = row_ < console::kRows - 1 ? row_ + 1 : row_;
        con_.refresh();
    }
    void at(int column, int row, std::string_view text, bool red) override {
        con_.screen().put(row, column, text, red ? console::make_attr(console::Red, console::Black) : console::kDefaultAttr);
        con_.refresh();
    }

    // The messages shown, in order.
    const std::vector<std::string>& said() const { return said_; }

private:
    console::Console& con_;
    int row_ = 0;
    std::vector<std::string> said_;
};

std::string failure_text(const std::vector<std::string>& argv, const std::exception& e) {
    return "Nie uruchomiono programu " + argv[0] + ": " + e.what();
}

}  // namespace

int program_entry(int argc, char** argv, void (*task)(const std::vector<std::string>&, Surroundings&)) {
    sys::use_group_umask();
    std::vector<std::string> args(argv + 1, argv + argc);

    // On a terminal the console shows the outputs; otherwise (a log, a
    // test) they go out as plain lines.
    std::unique_ptr<console::Console> con;
    std::unique_ptr<Screen> screen;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        con = std::make_unique<console::Console>(std::make_unique<console::TerminalBackend>());
        console::make_current(*con);
        screen = std::make_unique<ConsoleScreen>(*con);
    } else {
        screen = std::make_unique<TerminalScreen>();
    }

    Surroundings env{
        *screen,
        [&](int ms) {
            if (con)
                con->sleep_ms(ms);
            else
                sys::sleep_ms(static_cast<std::uint64_t>(ms));
        },
        [](const std::vector<std::string>& a) -> std::string {
            try {
                sys::run_program(a);
            } catch (const std::exception& e) {
                return failure_text(a, e);
            }
            return {};
        },
        [](const std::vector<std::string>& a) -> std::string {
            try {
                sys::start_detached(a);
            } catch (const std::exception& e) {
                return failure_text(a, e);
            }
            return {};
        },
    };
    // Whatever stops the task (a link in place of a file it writes, a full
    // disk) ends the program with its message on the standard error and in
    // its log, never by a signal; the exit code says so.
    bool przerwany = false;
    std::string blad;
    try {
        task(args, env);
    } catch (const std::exception& e) {
        przerwany = true;
        blad = e.what();
    } catch (...) {
        przerwany = true;
        blad = "unknown error";
    }
    // The console's screen goes with the console: what the program said
    // there ("Złe parametry wejściowe", a missing configuration) stays on
    // the terminal as plain lines once it is closed.
    if (con) {
        const std::vector<std::string> said = static_cast<ConsoleScreen&>(*screen).said();
        screen.reset();
        con.reset();
        TerminalScreen plain;
        for (const auto& m : said) plain.message(m);
    }
    if (!przerwany) return 0;
    const std::string nazwa = std::filesystem::path(argv[0]).filename().string();
    std::fprintf(stderr, "%s: %s\n", nazwa.c_str(), blad.c_str());
    try {
        sys::append_log(sys::resolve_path("peldar.log"),
                        sys::today().text() + " " + sys::time_text() + " " + nazwa + ": " + blad + "\r\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", nazwa.c_str(), e.what());
    }
    return 1;
}

}  // namespace torva::peldar
