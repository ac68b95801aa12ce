/*
 * Handles calendar dates and a process-wide clock that can be shifted or frozen. Date converts to
 * and from a day number in which 1970-01-01 is day 0. now(), today(), time_text(), ticks_ms() and
 * sleep_ms() all read the one mutex-guarded ClockState. An offset shifts the wall time. Freezing
 * fixes both the wall time and the tick count, which afterwards move only through advance_clock or
 * sleep_ms, so time-dependent code runs at a chosen moment without real waiting.
 */
#include "sys/clock.h"

#include <cstdio>
#include <mutex>
#include <thread>

namespace torva::sys {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// civil-day algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the previous year, so a leap day falls at
    // the end of the counted year.
    y -= m <= 2;
    // This is floor division, so negative years land in the right 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080. Then 4 * 146097
    // + 135080 = 719468, and subtracting 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12 to index kDays; valid() tests the month before it calls this.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Local time as milliseconds since 1970-01-01 00:00 of the local calendar.
std::int64_t local_ms(const DateTime& t) {
    // Counts the local calendar fields directly, with no time zone applied.
    return t.date.day_number() * kMsPerDay +
           ((t.hour * 60 + t.minute) * 60 + t.second) * std::int64_t{1000} + t.millisecond;
}

DateTime from_local_ms(std::int64_t ms) {
    // Floor division: -1 ms gives day -1 and rest 86399999, that is 23:59:59.999.
    std::int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    std::int64_t rest = ms - days * kMsPerDay;
    DateTime t;
    t.date = Date::from_day_number(days);
    t.hour = static_cast<int>(rest / 3'600'000);
    t.minute = static_cast<int>(rest / 60'000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

struct ClockState {
    std::mutex mutex;
    std::chrono::seconds offset{0};
    bool frozen = false;
    // These are local-time values; now() adds the offset when it reads them.
    std::int64_t frozen_local_ms = 0;   // the frozen wall-clock time
    std::uint64_t frozen_ticks = 0;     // the frozen tick count
};

ClockState& state() {
    static ClockState s;
    return s;
}

// The steady clock is untouched by the offset and by changes to the system time.
std::uint64_t real_ticks() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

std::optional<Date> Date::parse(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < widths[i]; ++k, ++pos) {
            // Only exactly eight digits in YYYYMMDD form pass; a 29 February in a non-leap year is
            // then refused by valid().
            if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (text[pos] - '0');
        }
    Date d{parts[0], parts[1], parts[2]};
    if (!d.valid()) return std::nullopt;
    return d;
}

Date Date::from_day_number(std::int64_t n) { return civil_from_days(n); }

bool Date::valid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

std::string Date::text() const {
    // Whatever empty() reports is written as eight blanks, the width of a date's text.
    if (empty()) return std::string(8, ' ');
    char buf[16];
    // The modulos keep each field to its width, so the buffer always fits.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
    return buf;
}

std::int64_t Date::day_number() const {
    return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

int Date::weekday() const {
    // 1970-01-01 was a Thursday (4).
    const std::int64_t w = (day_number() + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

Date Date::plus_days(std::int64_t n) const { return from_day_number(day_number() + n); }

std::string DateTime::time_text() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
    return buf;
}

DateTime local_time(std::time_t t) {
    std::tm tm{};
    // Milliseconds stay 0 here; now() fills them in.
    localtime_r(&t, &tm);
    DateTime out;
    out.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return out;
}

DateTime now() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    const std::int64_t offset_ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.offset).count();
    // The offset is added to the frozen time, so set_clock_offset still shifts a frozen clock.
    if (s.frozen) return from_local_ms(s.frozen_local_ms + offset_ms);
    const auto real = std::chrono::system_clock::now() + s.offset;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(real.time_since_epoch()).count();
    // Rounds toward minus infinity, so times before 1970 keep a millisecond value from 0 to 999.
    std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    DateTime t = local_time(static_cast<std::time_t>(seconds));
    t.millisecond = static_cast<int>(ms - seconds * 1000);
    return t;
}

Date today() { return now().date; }

std::string time_text() { return now().time_text(); }

std::uint64_t ticks_ms() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    // Ticks ignore the offset.
    return s.frozen ? s.frozen_ticks : real_ticks();
}

void sleep_ms(std::uint64_t ms) {
    {
        ClockState& s = state();
        std::lock_guard lock(s.mutex);
        // While frozen, a sleep advances both clocks and returns at once. The lock is released
        // before a real sleep so that other threads are not blocked.
        if (s.frozen) {
            s.frozen_local_ms += static_cast<std::int64_t>(ms);
            s.frozen_ticks += ms;
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void set_clock_offset(std::chrono::seconds offset) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    s.offset = offset;
}

std::chrono::seconds clock_offset() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.offset;
}

void freeze_clock(const DateTime& at) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    // Only the first freeze takes the real tick count; freezing again keeps the frozen ticks, so
    // they never jump back.
    if (!s.frozen) s.frozen_ticks = real_ticks();
    s.frozen = true;
    // `at` is stored without the offset, so now() returns `at` plus the offset.
    s.frozen_local_ms = local_ms(at);
}

void advance_clock(std::uint64_t ms) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    // Does nothing unless the clock is frozen.
    if (!s.frozen) return;
    s.frozen_local_ms += static_cast<std::int64_t>(ms);
    s.frozen_ticks += ms;
}

void unfreeze_clock() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    // Afterwards, now() and ticks_ms() read the real clocks again.
    s.frozen = false;
}

bool clock_is_frozen() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.frozen;
}

}  // namespace torva::sys
