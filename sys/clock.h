// The clock: today's date, the time of day and a monotonic tick count.
//
// Every part of the system asks here, never the C library, so that a test can
// freeze the clock at any moment and the operator's correction of the time can
// shift it (an offset). A frozen clock also freezes the ticks; sleep_ms then
// advances the clock instead of sleeping, so waits run at once in tests.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace torva::sys {

// A calendar date as the tables keep it ("YYYYMMDD"); all zero is the empty date.
struct Date {
    int year = 0, month = 0, day = 0;

    // "YYYYMMDD" -> date; nothing when blank, malformed or not a real day.
    static std::optional<Date> parse(std::string_view yyyymmdd);
    // The day `n` days after 1970-01-01.
    static Date from_day_number(std::int64_t n);

    bool empty() const { return year == 0 && month == 0 && day == 0; }
    bool valid() const;                        // a real day of years 1..9999
    std::string text() const;                  // "YYYYMMDD", eight blanks for the empty date
    std::int64_t day_number() const;           // days since 1970-01-01 (negative before)
    int weekday() const;                       // 0 = Sunday ... 6 = Saturday
    Date plus_days(std::int64_t n) const;      // n days later (earlier when negative)
    friend auto operator<=>(const Date&, const Date&) = default;
};

// A local date and time of day.
struct DateTime {
    Date date;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    std::string time_text() const;             // "HH:MM:SS"
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

DateTime now();                                // local date and time (frozen or shifted)
Date today();                                  // now().date
std::string time_text();                       // now() as "HH:MM:SS"
DateTime local_time(std::time_t t);            // a file time as local date and time (no offset)
std::uint64_t ticks_ms();                      // monotonic milliseconds, for time-outs
void sleep_ms(std::uint64_t ms);               // sleeps; on a frozen clock advances it instead

void set_clock_offset(std::chrono::seconds offset);  // now() = the real (or frozen) time + offset
std::chrono::seconds clock_offset();
void freeze_clock(const DateTime& at);         // now() stays at `at` and the ticks stand still
void advance_clock(std::uint64_t ms);          // moves a frozen clock and its ticks on (a running one: nothing)
void unfreeze_clock();                         // back to the real time (the offset stays)
bool clock_is_frozen();

// Freezes the clock for a scope (tests), and restores the real clock with no offset.
class FrozenClock {
 public:
    explicit FrozenClock(const DateTime& at) { freeze_clock(at); }
    ~FrozenClock() {
        unfreeze_clock();
        set_clock_offset(std::chrono::seconds(0));
    }
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
};

}  // namespace torva::sys
