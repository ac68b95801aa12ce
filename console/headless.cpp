/*
 * Runs a console in tests without a terminal. A KeyScript is a queue of keys, clock waits and
 * actions, built step by step or parsed from text. The headless back end serves read_key from that
 * queue and records each changed screen, and time passes only through advance_clock.
 * HeadlessSession freezes the clock if nothing froze it yet, puts a console over the headless back
 * end, makes it current, and reads back screen text as UTF-8 and colours as names.
 */
#include "console/headless.h"

#include <algorithm>

#include "console/keys.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

namespace torva::console {

KeyScript& KeyScript::key(int code) {
    steps_.push_back(Step{Step::Key, code, 0, nullptr});
    return *this;
}

KeyScript& KeyScript::keys(std::initializer_list<int> codes) {
    for (int c : codes) key(c);
    return *this;
}

// Converts the text to Mazovia bytes and makes each byte one key.
KeyScript& KeyScript::type(std::string_view utf8) {
    for (unsigned char b : text::utf8_to_mazovia(utf8)) key(b);
    return *this;
}

KeyScript& KeyScript::wait_ms(std::int64_t ms) {
    steps_.push_back(Step{Step::Wait, 0, ms, nullptr});
    return *this;
}

KeyScript& KeyScript::then(std::function<void()> action) {
    steps_.push_back(Step{Step::Action, 0, 0, std::move(action)});
    return *this;
}

// Plain characters collect and are typed in one go. "{{" is a literal brace, "{wait N}" is a clock
// wait of N ms, and any other "{Name}" is the key that key::from_name gives. An unknown name or an
// unclosed brace throws std::invalid_argument. Example: "ab{Enter}" types a and b, then Enter.
KeyScript& KeyScript::parse(std::string_view s) {
    std::size_t i = 0;
    std::string plain;
    auto flush = [&] {
        type(plain);
        plain.clear();
    };
    while (i < s.size()) {
        if (s[i] != '{') {
            plain += s[i++];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '{') {
            plain += '{';
            i += 2;
            continue;
        }
        auto close = s.find('}', i);
        if (close == std::string_view::npos)
            throw std::invalid_argument("key script: \"{\" without \"}\" at " + std::to_string(i));
        // Flushing first keeps the typed text ahead of the named key in the queue.
        flush();
        std::string name(s.substr(i + 1, close - i - 1));
        if (name.rfind("wait ", 0) == 0) {
            wait_ms(std::stoll(name.substr(5)));
        } else {
            int code = key::from_name(name);
            if (code == 0) throw std::invalid_argument("key script: unknown key {" + name + "}");
            key(code);
        }
        i = close + 1;
    }
    flush();
    return *this;
}

// presents_ counts only screens that differ from the one shown before, and on_present_ sees only
// those.
void HeadlessBackend::present(const Screen& screen) {
    bool changed = !(screen == shown_);
    if (changed) ++presents_;
    shown_ = screen;
    if (changed && on_present_) on_present_(shown_);
}

// An action is moved out and popped before it runs, so it may append steps; then the next step is
// taken. A key returns at once and resets the dry count. A wait longer than the time left advances
// the clock by the time left, keeps the rest and returns 0: with 500 ms left, a 2000 ms wait
// advances 500 and leaves 1500.
int HeadlessBackend::read_key(std::int64_t timeout_ms) {
    constexpr std::int64_t kDryLimit = 3600 * 1000;
    auto& steps = script_.steps_;
    std::int64_t remaining = timeout_ms;  // below 0: no limit
    while (true) {
        if (steps.empty()) {
            // With the queue empty, an unlimited read throws, as does any read once over an hour
            // of dry waits has passed since the last key. Otherwise the whole timeout passes on
            // the clock and the read returns 0.
            if (remaining < 0 || dry_ms_ > kDryLimit)
                throw ScriptEnded("key script ended while the screen waits for a key");
            sys::advance_clock(static_cast<std::uint64_t>(remaining));
            dry_ms_ += remaining;
            return 0;
        }
        auto& step = steps.front();
        switch (step.kind) {
            case KeyScript::Step::Action: {
                auto action = std::move(step.action);
                steps.pop_front();
                action();
                continue;
            }
            case KeyScript::Step::Key: {
                int code = step.code;
                steps.pop_front();
                dry_ms_ = 0;
                return code;
            }
            case KeyScript::Step::Wait:
                if (remaining >= 0 && step.ms > remaining) {
                    sys::advance_clock(static_cast<std::uint64_t>(remaining));
                    step.ms -= remaining;
                    return 0;
                }
                sys::advance_clock(static_cast<std::uint64_t>(std::max<std::int64_t>(step.ms, 0)));
                if (remaining >= 0) remaining -= step.ms;
                steps.pop_front();
                continue;
        }
    }
}

// The clock is frozen only when nothing froze it before, and only then does the destructor
// unfreeze it.
HeadlessSession::HeadlessSession() {
    if (!sys::clock_is_frozen()) {
        sys::DateTime start;
        start.date = sys::Date{2026, 12, 13};
        start.hour = 8;
        sys::freeze_clock(start);
        froze_clock_ = true;
    }
    start_ticks_ = sys::ticks_ms();
    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    make_current(*console_);
}

// The console goes first, so the previously current console comes back before the clock is
// unfrozen.
HeadlessSession::~HeadlessSession() {
    console_.reset();
    if (froze_clock_) sys::unfreeze_clock();
}

std::int64_t HeadlessSession::elapsed_ms() const { return static_cast<std::int64_t>(sys::ticks_ms() - start_ticks_); }

std::string HeadlessSession::row(int r) const { return console_->screen().row_utf8(r); }

std::string HeadlessSession::text(int r, int col, int length) const {
    std::string out;
    for (unsigned char b : console_->screen().text_at(r, col, length)) text::append_utf8(out, text::mazovia_glyph(b));
    return out;
}

// Every row is written in UTF-8 with trailing blanks trimmed, one line each, so empty rows are
// bare newlines.
std::string HeadlessSession::dump() const {
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        std::string line = row(r);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

std::string HeadlessSession::colour(int r, int col) const { return colour_name(console_->screen().at(r, col).attr); }

}  // namespace torva::console
