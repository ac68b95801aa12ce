// The terminal back end: ncurses on a UTF-8 terminal. Mazovia cells are shown
// as their Unicode glyphs (Polish letters, box drawing, blocks, arrows); the
// sixteen colours use the terminal's colours 8-15 for the bright ones when it
// has 16 or more, else bright foregrounds become bold and bright backgrounds
// their plain colour. The 80x25 screen sits at the top left of a larger window.
// Only cells that changed since the last present reach the terminal.
//
// The terminal is restored when the back end is destroyed, when the program
// ends through exit(), and on a fatal signal (with async-signal-safe calls;
// the signal then takes its default course). A hang-up, SIGTERM or SIGINT is
// only noted: the key wait sees it and the program ends in order
// (Console::set_ending_handler).
//
// A program starts its console with
//     console::Console con(std::make_unique<console::TerminalBackend>());
//     console::make_current(con);
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "console/console.h"

namespace torva::console {

// Makes the process's locale one whose characters are UTF-8, as the terminal
// back end writes them: the environment's locale when it is UTF-8, else
// C.UTF-8 when the environment sets none (LC_ALL, LC_CTYPE and LANG unset or
// empty: a terminal of today is taken to be UTF-8). False, with the locale
// left as the environment sets it, when the environment chooses a locale that
// is not UTF-8 (LANG=C, pl_PL.ISO-8859-2): every Polish letter and frame
// character would show as a blank.
bool utf8_locale();

class TerminalBackend final : public Backend {
public:
    // On the process's terminal (stdin/stdout).
    TerminalBackend();
    // On given streams with a terminal type (a benchmark writes to a file).
    TerminalBackend(std::FILE* out, std::FILE* in, const char* term);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const Screen& screen) override;
    // Every cell again, the terminal cleared first.
    void repaint(const Screen& screen) override;
    int read_key(std::int64_t timeout_ms) override;
    void sound(int, int) override {}
    // The xterm title sequence, the text in UTF-8 without control characters.
    void set_title(const std::string& title) override;
    // SIGHUP, SIGTERM or SIGINT noted by the handler, or SIGHUP when the
    // terminal hung up (on the process's own terminal only).
    int ending_signal() const override;

    // Cells written to the terminal by the last present.
    int last_changed_cells() const { return last_changed_; }

private:
    void start();
    int translate(int status, unsigned ch);
    short pair_for(Attr a);
    int read_raw(std::int64_t timeout_ms, int& status, unsigned& ch);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    Screen shown_;
    bool first_ = true;
    int last_changed_ = 0;
};

}  // namespace torva::console
