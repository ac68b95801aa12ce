/*
 * Holds the current console and its key wait. Consoles stack: make_current remembers the one
 * before and the destructor puts it back. wait_key takes typed-ahead keys first, otherwise paints
 * the clock, presents the screen and waits on the backend in slices so the clock and the idle task
 * are served, and runs hot-key routines in place of returning their keys.
 */
#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "console/keys.h"

#include "sys/clock.h"

namespace torva::console {

namespace {
Console* g_current = nullptr;
}

Console& console() {
    if (!g_current) throw std::logic_error("no console is set up");
    return *g_current;
}

bool has_console() { return g_current != nullptr; }

void make_current(Console& c) {
    // Making the current console current again must not make it its own previous.
    if (g_current == &c) return;
    c.previous_ = g_current;
    g_current = &c;
}

namespace {
std::int64_t now_ms() { return static_cast<std::int64_t>(sys::ticks_ms()); }
}  // namespace

Console::Console(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

Console::~Console() {
    if (g_current == this) g_current = previous_;
}

void Console::refresh() {
    // While a begin_update batch is open nothing is presented, so the batch shows at once.
    if (screen_.update_depth() == 0) backend_->present(screen_);
}

void Console::sleep_ms(std::int64_t ms) {
    refresh();
    if (ms > 0) sys::sleep_ms(static_cast<std::uint64_t>(ms));
}

void Console::sound(int frequency, int duration) { backend_->sound(frequency, duration); }

int UnseenBackend::read_key(std::int64_t timeout_ms) {
    // Without a limit the wait goes on a second at a time (the key wait asks again).
    if (timeout_ms != 0) sys::sleep_ms(static_cast<std::uint64_t>(timeout_ms < 0 ? 1000 : timeout_ms));
    return 0;
}

void Console::push_key(int key) { typeahead_.push_back(key); }

void Console::set_keys(const std::vector<int>& keys) { typeahead_.assign(keys.begin(), keys.end()); }

void Console::clear_keys() {
    typeahead_.clear();
    while (backend_->read_key(0) != 0) {
    }
}

void Console::set_hot_key(int key, std::function<void()> routine) {
    if (routine) hot_keys_[key] = std::move(routine);
    else hot_keys_.erase(key);
}

void Console::set_idle_task(std::function<void()> task, std::int64_t interval_ms) {
    idle_ = std::move(task);
    // The interval is at least 1 ms and the first run comes one interval from now.
    idle_interval_ = std::max<std::int64_t>(interval_ms, 1);
    idle_due_ = now_ms() + idle_interval_;
}

void Console::start_clock(int row, int col, Attr attr) {
    clock_on_ = true;
    clock_row_ = row;
    clock_col_ = col;
    clock_attr_ = attr;
    // -1 matches no second of the day, so the clock paints now.
    clock_second_ = -1;
    paint_clock();
}

void Console::paint_clock() {
    if (!clock_on_) return;
    sys::DateTime t = sys::now();
    // Second of the day: 10:00:05 gives 36005; the clock repaints only when it changes.
    std::int64_t second = t.hour * 3600 + t.minute * 60 + t.second;
    if (second == clock_second_) return;
    clock_second_ = second;
    screen_.put(clock_row_, clock_col_, t.time_text(), clock_attr_);
}

void Console::serve_idle() {
    if (!idle_ || in_idle_) return;
    std::int64_t now = now_ms();
    if (now < idle_due_) return;
    // The next run is due one interval after this one starts, and in_idle_ keeps a task that waits
    // for keys from running itself again.
    idle_due_ = now + idle_interval_;
    in_idle_ = true;
    try {
        auto task = idle_;  // the task may replace itself
        task();
    } catch (...) {
        in_idle_ = false;
        throw;
    }
    in_idle_ = false;
}

// True when the run is to end: the first time the ending routine runs (and
// is not expected to come back); afterwards every wait ends with Esc.
bool Console::serve_ending() {
    int sig = backend_->ending_signal();
    if (sig == 0) return false;
    if (!ending_served_) {
        ending_served_ = true;
        typeahead_.clear();
        // Without an ending routine the run exits with 128 plus the signal.
        if (!ending_) std::exit(128 + sig);
        auto routine = ending_;
        routine();
    }
    last_key_ = key::Esc;
    return true;
}

int Console::wait_key(std::int64_t timeout_ms, bool serve_hot_keys) {
    // A negative timeout waits without end; 0 polls the backend once.
    auto deadline = [&] { return timeout_ms < 0 ? INT64_MAX : now_ms() + timeout_ms; };
    std::int64_t until = deadline();
    while (true) {
        if (serve_ending()) return key::Esc;
        int k = 0;
        // Typed-ahead keys skip the clock, the screen refresh and the idle task.
        if (!typeahead_.empty()) {
            k = typeahead_.front();
            typeahead_.pop_front();
        } else {
            paint_clock();
            refresh();
            std::int64_t now = now_ms();
            std::int64_t slice = until == INT64_MAX ? -1 : std::max<std::int64_t>(until - now, 0);
            if (timeout_ms != 0) {
                auto cap = [&](std::int64_t limit) {
                    limit = std::max<std::int64_t>(limit, 0);
                    slice = slice < 0 ? limit : std::min(slice, limit);
                };
                // Caps the wait at the idle task's due time and at the next whole second for the
                // clock: at 12345 ms the clock allows at most 655 ms.
                if (idle_ && !in_idle_) cap(idle_due_ - now);
                if (clock_on_) cap(1000 - now % 1000);
            }
            k = backend_->read_key(slice);
            if (serve_ending()) return key::Esc;
            if (k == 0) {
                // An empty read is a timeout or a wake-up for the clock or the idle task.
                if (timeout_ms != 0) serve_idle();
                if (now_ms() >= until) {
                    paint_clock();
                    refresh();
                    return 0;
                }
                continue;
            }
        }
        if (serve_hot_keys) {
            auto it = hot_keys_.find(k);
            // A hot key whose routine is already running goes back to the caller as an ordinary
            // key, so the routine does not recurse into itself.
            bool running = std::find(running_hot_.begin(), running_hot_.end(), k) != running_hot_.end();
            if (it != hot_keys_.end() && !running) {
                // Set before the routine runs so it can read its own key.
                last_key_ = k;
                auto routine = it->second;  // the routine may change the hot keys
                running_hot_.push_back(k);
                try {
                    routine();
                } catch (...) {
                    running_hot_.pop_back();
                    throw;
                }
                running_hot_.pop_back();
                // The wait restarts its full timeout after a hot-key routine.
                until = deadline();
                continue;
            }
        }
        last_key_ = k;
        return k;
    }
}

EntryCursor::EntryCursor() : before_(console().screen().cursor_shape()) { show(); }

EntryCursor::~EntryCursor() {
    // The shape is put back only while some console is still current.
    if (has_console()) console().screen().set_cursor_shape(before_);
}

void EntryCursor::show() {
    auto& c = console();
    c.screen().set_cursor_shape(c.insert_mode() ? CursorShape::Insert : CursorShape::Normal);
}

}  // namespace torva::console
