/*
 * Checks the calendar type and the clock functions built on it. Date tests cover parsing and
 * printing eight-digit text, a signed day count and the weekday. The clock can be frozen at a
 * moment, and then ticks stand still while sleeps and advance_clock move it forward at once. The
 * clock offset shifts the date and time but never the ticks, and it holds for both frozen and real
 * clocks. local_time turns a system time into a DateTime in the zone named by TZ.
 */
#include "sys/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>

using namespace torva::sys;

TEST(Date, ParseAndText) {
    struct Case {
        const char* text;
        bool ok;
        Date date;
    };
    // Valid texts must print back unchanged. Rejected: Feb 29 in 2023 and 1900 (2000 is accepted),
    // month 13, day 0, April 31, all zeros, blanks, seven or nine characters, separators and a
    // leading space.
    const Case cases[] = {
        {"20261213", true, {2026, 12, 13}},
        {"20240229", true, {2024, 2, 29}},
        {"20000229", true, {2000, 2, 29}},
        {"00010101", true, {1, 1, 1}},
        {"99991231", true, {9999, 12, 31}},
        {"20230229", false, {}},
        {"19000229", false, {}},
        {"20261301", false, {}},
        {"20261200", false, {}},
        {"20260431", false, {}},
        {"00000000", false, {}},
        {"        ", false, {}},
        {"2026121", false, {}},
        {"202612131", false, {}},
        {"2026-1-1", false, {}},
        {" 2026121", false, {}},
    };
    for (const Case& c : cases) {
        auto d = Date::parse(c.text);
        EXPECT_EQ(d.has_value(), c.ok) << c.text;
        // Checking both d and c.ok means a case that parsed wrongly is reported once, never
        // dereferenced.
        if (d && c.ok) {
            EXPECT_EQ(*d, c.date) << c.text;
            EXPECT_EQ(d->text(), c.text);
        }
    }
    // A default Date prints as eight blanks, counts as empty, and is not a valid date.
    EXPECT_EQ(Date{}.text(), "        ");
    EXPECT_TRUE(Date{}.empty());
    EXPECT_FALSE(Date{}.valid());
}

TEST(Date, DayNumbersAndWeekdays) {
    struct Case {
        Date date;
        std::int64_t day_number;
        int weekday;  // 0 = Sunday
    };
    // Day 0 is 1970-01-01, a Thursday (4), and earlier days count down from -1. The leap day
    // 2000-02-29 is 11016, and March 1 follows at 11017.
    const Case cases[] = {
        {{1970, 1, 1}, 0, 4},
        {{1969, 12, 31}, -1, 3},
        {{2000, 2, 29}, 11016, 2},
        {{2000, 3, 1}, 11017, 3},
        {{2026, 12, 13}, 20800, 0},
        {{2026, 12, 19}, 20806, 6},
        {{1900, 3, 1}, -25508, 4},
        {{1, 1, 1}, -719162, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.text());
        EXPECT_EQ(c.date.day_number(), c.day_number);
        EXPECT_EQ(Date::from_day_number(c.day_number), c.date);
        EXPECT_EQ(c.date.weekday(), c.weekday);
    }
    // Every day of four centuries goes there and back, one after another.
    Date d{1900, 1, 1};
    // 1900 to 2300 is 146097 days, including the non-leap 1900, 2100 and 2200 and the leap 2000.
    // Each step must raise the day number by one, order after the previous day and move the
    // weekday on by one mod 7.
    for (std::int64_t n = d.day_number(); n < Date{2300, 1, 1}.day_number(); ++n) {
        Date next = d.plus_days(1);
        ASSERT_TRUE(next.valid()) << d.text();
        ASSERT_EQ(next.day_number(), n + 1);
        ASSERT_GT(next, d);
        ASSERT_EQ(next.weekday(), (d.weekday() + 1) % 7);
        d = next;
    }
    EXPECT_EQ((Date{2026, 3, 1}.plus_days(-1)), (Date{2026, 2, 28}));
    // 2024-12-31 plus 31 days is Jan 31, plus 59 is Feb 28, since 2025 has 28 February days, and
    // plus 60 is Mar 1.
    EXPECT_EQ((Date{2024, 12, 31}.plus_days(60)), (Date{2025, 3, 1}));
}

TEST(Clock, FrozenClockStandsAndSleepsAdvanceIt) {
    FrozenClock frozen({{2026, 12, 31}, 23, 59, 58, 500});
    EXPECT_TRUE(clock_is_frozen());
    EXPECT_EQ(today(), (Date{2026, 12, 31}));
    EXPECT_EQ(time_text(), "23:59:58");
    const std::uint64_t t0 = ticks_ms();
    EXPECT_EQ(ticks_ms(), t0);

    // The one-hour sleep crosses midnight: 23:59:58.500 becomes 2027-01-01 00:59:58, the
    // milliseconds stay 500, and the ticks move by 3,600,000.
    sleep_ms(60'000 * 60);  // an hour passes at once
    EXPECT_EQ(ticks_ms() - t0, 3'600'000u);
    EXPECT_EQ(today(), (Date{2027, 1, 1}));
    EXPECT_EQ(time_text(), "00:59:58");
    EXPECT_EQ(now().millisecond, 500);

    // 58.5 s plus 1.5 s makes exactly 01:00:00.
    advance_clock(1500);
    EXPECT_EQ(time_text(), "01:00:00");
    EXPECT_EQ(ticks_ms() - t0, 3'601'500u);

    // The offset shifts the date and time, not the ticks.
    set_clock_offset(std::chrono::hours(-2));
    EXPECT_EQ(today(), (Date{2026, 12, 31}));
    EXPECT_EQ(time_text(), "23:00:00");
    EXPECT_EQ(ticks_ms() - t0, 3'601'500u);

    freeze_clock({{2026, 2, 1}, 8, 0, 0, 0});  // a new moment; the offset still applies
    // Freezing at 08:00 reads back 06:00, because the -2 h offset set earlier still applies.
    EXPECT_EQ(now(), (DateTime{{2026, 2, 1}, 6, 0, 0, 0}));
}

TEST(Clock, RealClockFollowsTheSystemWithTheOffset) {
    ASSERT_FALSE(clock_is_frozen());
    // The same fine clock as now(): time() reads a coarse one that may still
    // show the last second for a few milliseconds after it ends.
    auto seconds_now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Brackets now() between two whole-second readings. Setting milliseconds to 0 makes the
    // comparison whole-second.
    const std::time_t before = seconds_now();
    DateTime t = now();
    const std::time_t after = seconds_now();
    t.millisecond = 0;
    EXPECT_LE(local_time(before), t);
    EXPECT_LE(t, local_time(after));

    // With a 240-hour offset the date reads ten days ahead, or nine if midnight passes between the
    // two readings.
    set_clock_offset(std::chrono::hours(24 * 10));
    EXPECT_EQ(clock_offset(), std::chrono::hours(240));
    const Date shifted = today();
    set_clock_offset(std::chrono::seconds(0));
    const std::int64_t gap = shifted.day_number() - today().day_number();
    EXPECT_TRUE(gap == 10 || gap == 9) << gap;  // 9 only when midnight passes in between

    // Ticks never run backwards.
    std::uint64_t previous = ticks_ms();
    // A thousand reads in a row, each not less than the last.
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t t2 = ticks_ms();
        ASSERT_GE(t2, previous);
        previous = t2;
    }
}

TEST(Clock, LocalTimeOfFileTimes) {
    // A fixed zone makes the expected values certain.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 1700000000 under UTC is 2023-11-14 22:13:20.
    DateTime t = local_time(1700000000);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(t, (DateTime{{2023, 11, 14}, 22, 13, 20, 0}));
    ::setenv("TZ", "Europe/Warsaw", 1);
    ::tzset();
    t = local_time(1700000000);
    // Warsaw is one hour ahead in November. If the zone data is missing, the hour stays 22 and the
    // check is skipped.
    if (t.hour != 22) {  // zone data present
        EXPECT_EQ(t, (DateTime{{2023, 11, 14}, 23, 13, 20, 0}));
    }
    // Puts back the caller's TZ, or removes it if it was unset, so later tests see the zone they
    // started with.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
