// The console: the screen and the keyboard over one back end (a terminal, or the headless one of the tests).
//
// Every key wait goes through wait_key: it shows the screen once (so the
// terminal sees one change per key), serves the hot keys, keeps the running
// clock current and calls the idle task at its interval.
//
// One console is current at a time (console()); routines that draw reach it
// there. A program makes one at start; a test makes a HeadlessSession.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/colour.h"
#include "console/screen.h"

namespace torva::console {

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the screen (a terminal sends only what changed since last time).
    virtual void present(const Screen& screen) = 0;
    // The next key within timeout_ms (below 0: no limit; 0: only a waiting
    // key), or 0 when none came.
    virtual int read_key(std::int64_t timeout_ms) = 0;
    // A tone: the system makes no sound, so back ends only note it.
    virtual void sound(int frequency, int duration) { (void)frequency; (void)duration; }
    // The title of the window the console runs in (Mazovia text).
    virtual void set_title(const std::string& title) { (void)title; }
    // Shows the whole screen again, whatever the terminal shows now (a
    // program run in the same terminal drew over it).
    virtual void repaint(const Screen& screen) { present(screen); }
    // The signal that asks the run to end (SIGHUP, SIGTERM, SIGINT; SIGHUP
    // also when the terminal went away), or 0. A back end only notes it; the
    // key wait acts on it.
    virtual int ending_signal() const { return 0; }
};

// The back end of a run without a terminal (a program started on its own):
// the screen is drawn and never shown, no key ever comes, so a key wait with a
// limit passes as time (the clock's sleep), not as a loop that keeps a core busy.
class UnseenBackend final : public Backend {
public:
    void present(const Screen&) override {}
    int read_key(std::int64_t timeout_ms) override;
};

using HotKeys = std::map<int, std::function<void()>>;

class Console {
public:
    // Waits run against the system clock (sys/clock.h); a frozen clock
    // makes them run at once.
    explicit Console(std::unique_ptr<Backend> backend);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Screen& screen() { return screen_; }
    Backend& backend() { return *backend_; }

    // Shows the screen now unless an update batch is open.
    void refresh();
    // Shows the whole screen again after a program run in the same terminal
    // (a collector's transfer program) drew over it and left.
    void repaint() { backend_->repaint(screen_); }
    // Waits without reading keys (the screen is shown first).
    void sleep_ms(std::int64_t ms);
    void sound(int frequency, int duration);
    // The window's title (Mazovia text); a back end without a window ignores it.
    void set_title(const std::string& title) { backend_->set_title(title); }

    // The type-ahead buffer: keys pushed here come before the keyboard's.
    void push_key(int key);
    void set_keys(const std::vector<int>& keys);  // replaces the buffer
    void clear_keys();                           // buffer and keys waiting in the back end
    bool key_waiting() const { return !typeahead_.empty(); }

    // Waits for a key: timeout_ms below 0 without limit, 0 only takes a
    // waiting key. Returns 0 when none came. A key bound as a hot key runs its
    // routine (not itself again while it runs) and the wait starts again,
    // unless serve_hot_keys is false.
    int wait_key(std::int64_t timeout_ms, bool serve_hot_keys = true);
    int last_key() const { return last_key_; }
    void set_last_key(int key) { last_key_ = key; }

    // What ends the run when the back end reports an ending signal (QUIT1 in
    // ZIREZU): called once, from the key wait, and not expected to return.
    // Without one the program exits with 128 + the signal. Key waits after it
    // return Esc at once: nobody is there to press a key.
    void set_ending_handler(std::function<void()> handler) { ending_ = std::move(handler); }

    // Hot keys: an empty routine removes the key.
    void set_hot_key(int key, std::function<void()> routine);
    const HotKeys& hot_keys() const { return hot_keys_; }
    void set_hot_keys(HotKeys keys) { hot_keys_ = std::move(keys); }

    // The idle task, called during key waits every interval_ms.
    void set_idle_task(std::function<void()> task, std::int64_t interval_ms);
    void clear_idle_task() { set_idle_task(nullptr, 0); }
    bool has_idle_task() const { return static_cast<bool>(idle_); }
    std::int64_t idle_interval() const { return idle_interval_; }

    // The insert mode of entry fields (switched by the Ins hot key).
    bool insert_mode() const { return insert_mode_; }
    void set_insert_mode(bool on) { insert_mode_ = on; }
    // The current drawing colour: routines without a colour argument use it.
    Attr colour() const { return colour_; }
    void set_colour(Attr a) { colour_ = a; }

    // The running clock "hh:mm:ss" at (row, col), kept current during waits.
    void start_clock(int row, int col, Attr attr);
    void stop_clock() { clock_on_ = false; }
    bool clock_running() const { return clock_on_; }

private:
    void serve_idle();
    bool serve_ending();
    void paint_clock();

    Screen screen_;
    std::unique_ptr<Backend> backend_;
    std::deque<int> typeahead_;
    int last_key_ = 0;
    HotKeys hot_keys_;
    std::function<void()> idle_;
    std::int64_t idle_interval_ = 0;
    std::int64_t idle_due_ = 0;
    bool in_idle_ = false;
    bool clock_on_ = false;
    int clock_row_ = 0, clock_col_ = 72;
    Attr clock_attr_ = kDefaultAttr;
    std::int64_t clock_second_ = -1;
    std::vector<int> running_hot_;
    bool insert_mode_ = false;
    std::function<void()> ending_;
    bool ending_served_ = false;
    Attr colour_ = kDefaultAttr;
    Console* previous_ = nullptr;
    friend void make_current(Console& c);
};

// An entry field shows the cursor while it takes keys, whatever shape the
// program set (it starts with the cursor off): the normal shape, or the
// insert shape in insert mode. show() before each key wait follows the
// insert switch; the shape before comes back when the guard goes.
class EntryCursor {
public:
    EntryCursor();
    ~EntryCursor();
    EntryCursor(const EntryCursor&) = delete;
    EntryCursor& operator=(const EntryCursor&) = delete;
    void show();

private:
    CursorShape before_;
};

// The current console. Throws std::logic_error when none is set.
Console& console();
bool has_console();
// Makes c current; the previous one comes back when c is destroyed.
void make_current(Console& c);

}  // namespace torva::console
