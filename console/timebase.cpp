/*
 * Gives the console a real clock and a hand-driven one for tests. The hand-driven clock counts
 * milliseconds from a fixed start.
 */
#include "console/timebase.h"

#include <chrono>
#include <thread>

namespace torva::console {

std::int64_t SystemTimeBase::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::tm SystemTimeBase::local_time() {
    std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void SystemTimeBase::sleep_ms(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// tm_mon counts from 0, so 11 is December. tm_year counts from 1900.
std::tm ManualTimeBase::default_start() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 8;
    t.tm_isdst = -1;
    return t;
}

// timegm reads the start as UTC, and local_time converts back with gmtime_r, so the same fields
// come out.
ManualTimeBase::ManualTimeBase(std::tm start) { start_ = timegm(&start); }

std::tm ManualTimeBase::local_time() {
    // Whole seconds only: 1999 ms adds 1 second.
    std::time_t t = start_ + static_cast<std::time_t>(ms_ / 1000);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

}  // namespace torva::console
