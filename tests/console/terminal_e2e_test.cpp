// The terminal back end end to end: the demo program runs in a detached tmux
// session of fixed size; keys go in with send-keys and the pane is read back.
#include <gtest/gtest.h>

#include "tests/waits.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs a program with arguments (no shell) and returns its standard output.
// Without capture the output goes to /dev/null: a tmux server started by the
// command keeps what it inherits open, so a pipe would never end.
std::string run(const std::vector<std::string>& argv, int* status = nullptr, bool capture = true) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (capture) {
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int st = -1;
    if (rc == 0) waitpid(pid, &st, 0);
    if (status) *status = st;
    return text;
}

bool have_tmux() {
    int st = -1;
    run({"tmux", "-V"}, &st);
    return st == 0;
}

class DemoPane {
public:
    // `term` is the TERM the program is given; tmux itself always speaks tmux-256color.
    explicit DemoPane(const std::string& name, const std::string& term = "tmux-256color", int columns = 100,
                      int rows = 30) {
        socket_ = "torva_e2e_" + std::to_string(getpid()) + "_" + name;
        conf_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
        std::ofstream(conf_) << "set -g default-terminal tmux-256color\n"
                                "set -g escape-time 0\n"
                                "set -g remain-on-exit on\n";
        run({"tmux", "-L", socket_, "-f", conf_.string(), "new-session", "-d", "-x", std::to_string(columns), "-y",
             std::to_string(rows), "-s", "demo",
             "env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=" + term, TORVA_CONSOLE_DEMO},
            nullptr, false);
    }
    ~DemoPane() {
        run({"tmux", "-L", socket_, "kill-server"}, nullptr, false);
        std::filesystem::remove(conf_);
    }
    std::string capture(bool escapes = false) {
        std::vector<std::string> a{"tmux", "-L", socket_, "capture-pane", "-p", "-t", "demo"};
        if (escapes) a.push_back("-e");
        return run(a);
    }
    // Polls the pane until it shows `text` (the program draws asynchronously).
    bool shows(const std::string& text, bool escapes = false) {
        if (torva::testing::eventually([&] { return capture(escapes).find(text) != std::string::npos; },
                                       torva::testing::kOnALoadedMachine, std::chrono::milliseconds(25)))
            return true;
        ADD_FAILURE() << "pane never showed \"" << text << "\"; it shows:\n" << capture();
        return false;
    }
    bool matches(const std::regex& re) {
        return torva::testing::eventually([&] { return std::regex_search(capture(true), re); },
                                          torva::testing::kOnALoadedMachine, std::chrono::milliseconds(25));
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> a{"tmux", "-L", socket_, "send-keys", "-t", "demo"};
        a.insert(a.end(), names.begin(), names.end());
        run(a);
    }
    void resize(int columns, int rows) {
        run({"tmux", "-L", socket_, "resize-window", "-t", "demo", "-x", std::to_string(columns), "-y",
             std::to_string(rows)});
    }
    void literal(const std::string& utf8) { run({"tmux", "-L", socket_, "send-keys", "-t", "demo", "-l", utf8}); }
    std::string pane(const char* format) {
        return run({"tmux", "-L", socket_, "display-message", "-p", "-t", "demo", format});
    }
    bool dead() {
        return torva::testing::eventually([&] { return pane("#{pane_dead}").rfind("1", 0) == 0; },
                                          torva::testing::kOnALoadedMachine, std::chrono::milliseconds(25));
    }

private:
    std::string socket_;
    std::filesystem::path conf_;
};

#define NEED_TMUX() \
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed"

TEST(TerminalEndToEnd, ShowsPolishLettersBoxesArrowsAndColours) {
    NEED_TMUX();
    DemoPane p("show");
    ASSERT_TRUE(p.shows("GOTOWE"));
    std::string screen = p.capture();
    EXPECT_NE(screen.find("┌─────────────────────────────────────┐"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│ Zażółć gęślą jaźń"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << screen;
    EXPECT_NE(screen.find("↑↓→← █▄▀░ ═╬╪"), std::string::npos) << screen;
    EXPECT_NE(screen.find("└─────────────────────────────────────┘"), std::string::npos) << screen;
    // White on red, and a bright cyan background (colour 14).
    EXPECT_TRUE(p.matches(std::regex("\x1b\\[[0-9;]*(41|48;5;1)[;m][^\x1b]*Zażółć")));
    EXPECT_TRUE(p.matches(std::regex("\x1b\\[[0-9;]*(106|48;5;14)[;m][^\x1b]*ZAŻÓŁĆ")));
}

// A terminal smaller than the screen says so on its top row; made large
// enough, it shows the whole screen and the notice is gone. Both sizes cut
// short: too few columns, too few rows.
TEST(TerminalEndToEnd, ATerminalSmallerThanTheScreenSaysSo) {
    NEED_TMUX();
    struct Case {
        int columns, rows;
        const char* notice;
    } cases[] = {{70, 30, "Okno terminala 70x30 jest mniejsze"}, {100, 20, "Okno terminala 100x20 jest mniejsze niż ekran 80x25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // A server of its own for each case: the last one may still be ending.
        DemoPane p("small" + std::to_string(c.columns) + "x" + std::to_string(c.rows), "tmux-256color", c.columns,
                   c.rows);
        ASSERT_TRUE(p.shows(c.notice));
        p.resize(100, 30);
        EXPECT_TRUE(p.shows("GOTOWE"));
        EXPECT_TRUE(torva::testing::eventually([&] { return p.capture().find("Okno terminala") == std::string::npos; },
                                               torva::testing::kOnALoadedMachine, std::chrono::milliseconds(25)))
            << p.capture();
        EXPECT_NE(p.capture().find("│ Zażółć gęślą jaźń"), std::string::npos) << p.capture();
    }
}

// A program run in the same terminal draws over the screen and ends: the
// screen comes back whole, and keys are read as before.
TEST(TerminalEndToEnd, TheScreenComesBackAfterAProgramRunInTheSameTerminal) {
    NEED_TMUX();
    DemoPane p("over");
    ASSERT_TRUE(p.shows("GOTOWE"));
    p.keys({"F5"});
    EXPECT_TRUE(p.shows("Klawisz: F5"));
    EXPECT_TRUE(torva::testing::eventually([&] { return p.capture().find("ANOTHER PROGRAM") == std::string::npos; },
                                           torva::testing::kOnALoadedMachine, std::chrono::milliseconds(25)))
        << p.capture();
    const std::string screen = p.capture();
    EXPECT_NE(screen.find("┌─────────────────────────────────────┐"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│ Zażółć gęślą jaźń"), std::string::npos) << screen;
    EXPECT_NE(screen.find("GOTOWE"), std::string::npos) << screen;
    p.literal("ż");
    EXPECT_TRUE(p.shows("Tekst:   ż"));
}

TEST(TerminalEndToEnd, TypedPolishLettersArriveAsThemselves) {
    NEED_TMUX();
    DemoPane p("typed");
    ASSERT_TRUE(p.shows("GOTOWE"));
    p.literal("zażółć ĄĘŚ");
    EXPECT_TRUE(p.shows("Tekst:   zażółć ĄĘŚ"));
}

TEST(TerminalEndToEnd, KeysArriveWithTheirCodes) {
    NEED_TMUX();
    DemoPane p("keys");
    ASSERT_TRUE(p.shows("GOTOWE"));
    struct Case {
        const char* send;
        const char* shown;
    } cases[] = {
        {"F1", "F1 (28)"},          {"F11", "F11 (-40)"},        {"C-p", "Ctrl+P (528)"},
        {"M-k", "Alt+K (293)"},     {"M-w", "Alt+W (273)"},      {"M-b", "Alt+B (304)"},
        {"IC", "Ins (22)"},         {"Down", "Down (24)"},       {"PageDown", "PgDn (3)"},
        {"C-j", "Ctrl+Enter (10)"}, {"Enter", "Enter (13)"},     {"BSpace", "Backspace (8)"},
        {"C-F8", "Ctrl+F8 (-27)"},  {"C-F9", "Ctrl+F9 (-28)"},   {"S-F10", "Shift+F10 (-19)"},
        {"M-IC", "Alt+Ins (418)"},  {"C-Left", "Ctrl+Left (26)"}, {"Escape", "Esc (27)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send);
        p.keys({c.send});
        EXPECT_TRUE(p.shows(std::string("Klawisz: ") + c.shown));
    }
}

// The keypad's + and - with Ctrl or Alt as xterm sends them in application
// keypad mode, the plain keypad keys, and the fallback of Alt with the main
// keyboard's + and - (the meta prefix).
TEST(TerminalEndToEnd, KeypadPlusAndMinusWithCtrlOrAlt) {
    NEED_TMUX();
    DemoPane p("keys");
    ASSERT_TRUE(p.shows("GOTOWE"));
    struct Case {
        const char* send;
        const char* shown;
    } cases[] = {
        {"\033O5k", "Ctrl+KpPlus (400)"}, {"\033O5m", "Ctrl+KpMinus (398)"}, {"\033O3k", "Alt+KpPlus (334)"},
        {"\033O3m", "Alt+KpMinus (330)"}, {"\033+", "Alt+KpPlus (334)"},     {"\033-", "Alt+KpMinus (330)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        p.literal(c.send);
        EXPECT_TRUE(p.shows(std::string("Klawisz: ") + c.shown));
        p.keys({"F1"});
        EXPECT_TRUE(p.shows("Klawisz: F1 (28)"));
    }
}

// Started inside tmux with the outer terminal's TERM, the program still takes
// the editing keys tmux sends for what they are, never as Esc and garbage.
TEST(TerminalEndToEnd, EditingKeysArriveUnderAMismatchedTerm) {
    NEED_TMUX();
    DemoPane p("mismatch", "xterm-256color");
    ASSERT_TRUE(p.shows("GOTOWE"));
    struct Case {
        const char* send;
        const char* shown;
    } cases[] = {
        {"Home", "Home (1)"}, {"End", "End (6)"}, {"IC", "Ins (22)"}, {"DC", "Del (7)"},
        {"PageUp", "PgUp (18)"}, {"PageDown", "PgDn (3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send);
        p.keys({c.send});
        EXPECT_TRUE(p.shows(std::string("Klawisz: ") + c.shown));
    }
}

TEST(TerminalEndToEnd, TheTerminalIsRestoredOnExitAndOnAFatalSignal) {
    NEED_TMUX();
    {
        DemoPane p("exit");
        ASSERT_TRUE(p.shows("GOTOWE"));
        p.keys({"F10"});
        ASSERT_TRUE(p.dead());
        EXPECT_EQ(p.capture().find("Zażółć"), std::string::npos);  // the program's screen is gone
        EXPECT_EQ(p.pane("#{alternate_on}").rfind("0", 0), 0u);
    }
    {
        DemoPane p("signal");
        ASSERT_TRUE(p.shows("GOTOWE"));
        std::string pid = p.pane("#{pane_pid}");
        run({"kill", "-TERM", pid.substr(0, pid.find('\n'))});
        ASSERT_TRUE(p.dead());
        EXPECT_EQ(p.capture().find("Zażółć"), std::string::npos);
        EXPECT_EQ(p.pane("#{alternate_on}").rfind("0", 0), 0u);
    }
}

}  // namespace
