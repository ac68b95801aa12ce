// The headless back end: keys come from a script, the screen is read back as
// text and attributes, and every wait runs at once against a settable clock.
//
//     HeadlessSession s;                 // a fresh current console
//     s.script().parse("{Down}{Down}{wait 500}Zażółć{Enter}");
//     int k = run_some_screen();
//     EXPECT_EQ(s.row(24), "...");        // UTF-8 text of row 24
//
// Script syntax of parse(): plain UTF-8 text is typed key by key (Polish
// letters arrive as their Mazovia bytes); "{Name}" is a named key ("{F10}",
// "{Ctrl+P}", "{Alt+Ins}", "{#528}" by code); "{wait N}" lets N ms pass without
// a key; "{{" is a literal "{".
//
// The session freezes the system clock at 2026-12-13 08:00:00 (unless a test
// froze it already) and script waits move it on.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace torva::console {

// The script ran dry while the screen waited without a limit (or for more
// than an hour of script time): the screen under test did not end.
class ScriptEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyScript {
public:
    KeyScript& key(int code);
    KeyScript& keys(std::initializer_list<int> codes);
    KeyScript& type(std::string_view utf8);
    KeyScript& wait_ms(std::int64_t ms);
    // Runs when the script reaches it (before the next key is read): a test
    // looks at the screen in the middle of a routine.
    KeyScript& then(std::function<void()> action);
    KeyScript& parse(std::string_view script);
    bool empty() const { return steps_.empty(); }

private:
    friend class HeadlessBackend;
    struct Step {
        enum Kind { Key, Wait, Action } kind;
        int code = 0;
        std::int64_t ms = 0;
        std::function<void()> action;
    };
    std::deque<Step> steps_;
};

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() = default;
    void present(const Screen& screen) override;
    int read_key(std::int64_t timeout_ms) override;
    void sound(int frequency, int duration) override { sounds_.emplace_back(frequency, duration); }
    void set_title(const std::string& title) override { title_ = title; }
    int ending_signal() const override { return ending_signal_; }
    // As if the terminal hung up (SIGHUP) or the program got SIGTERM.
    void end_by_signal(int sig) { ending_signal_ = sig; }

    KeyScript& script() { return script_; }
    const Screen& shown() const { return shown_; }
    int presents() const { return presents_; }
    const std::vector<std::pair<int, int>>& sounds() const { return sounds_; }
    void clear_sounds() { sounds_.clear(); }
    const std::string& title() const { return title_; }
    // Called with every screen that reaches the back end changed: a test sees
    // what a routine showed while it worked without reading keys.
    void on_present(std::function<void(const Screen&)> f) { on_present_ = std::move(f); }

private:
    KeyScript script_;
    std::string title_;
    std::function<void(const Screen&)> on_present_;
    Screen shown_;
    int presents_ = 0;
    int ending_signal_ = 0;
    std::int64_t dry_ms_ = 0;
    std::vector<std::pair<int, int>> sounds_;
};

// A current console over the headless back end, for one test.
class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;
    Console& console() { return *console_; }
    Screen& screen() { return console_->screen(); }
    KeyScript& script() { return backend_->script(); }
    HeadlessBackend& backend() { return *backend_; }
    // Milliseconds of clock time since the session began.
    std::int64_t elapsed_ms() const;

    // Row r of the screen as UTF-8 (all 80 columns) / a piece of it.
    std::string row(int r) const;
    std::string text(int r, int col, int length) const;
    // The whole screen as UTF-8, one line per row, trailing blanks cut (for
    // failure messages).
    std::string dump() const;
    // The attribute at a cell as a colour string ("W+/R").
    std::string colour(int r, int col) const;
    // The cursor as the back end was last shown it: whether it is visible
    // (any shape but Hidden), its shape and its cell.
    bool cursor_visible() const { return backend_->shown().cursor_shape() != CursorShape::Hidden; }
    CursorShape cursor_shape() const { return backend_->shown().cursor_shape(); }
    int cursor_row() const { return backend_->shown().cursor_row(); }
    int cursor_col() const { return backend_->shown().cursor_col(); }

private:
    bool froze_clock_ = false;
    std::uint64_t start_ticks_ = 0;
    HeadlessBackend* backend_;
    std::unique_ptr<Console> console_;
};

}  // namespace torva::console
