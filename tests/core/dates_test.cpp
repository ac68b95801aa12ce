/*
 * Tests the calendar helpers: SWIETO for movable and fixed holidays, wielkanoc, the weekday and
 * month names, krok_daty's +/- stepping, DTOS/STOD text and dzien_wolny. Movable holidays are
 * checked for every year against the listed Easter Sundays.
 */
#include "core/dates.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace std::chrono;
using namespace text::literals;

Date d_dates(int y, unsigned m, unsigned dd) { return Date{year{y}, month{m}, day{dd}}; }

// Easter Sunday of 2011 to 2040 (Gregorian).
const struct { int y; unsigned m, d; } kEaster[] = {
    {2011, 4, 24}, {2012, 4, 8},  {2013, 3, 31}, {2014, 4, 20}, {2015, 4, 5},  {2016, 3, 27},
    {2017, 4, 16}, {2018, 4, 1},  {2019, 4, 21}, {2020, 4, 12}, {2021, 4, 4},  {2022, 4, 17},
    {2023, 4, 9},  {2024, 3, 31}, {2025, 4, 20}, {2026, 4, 5},  {2027, 3, 28}, {2028, 4, 16},
    {2029, 4, 1},  {2030, 4, 21}, {2031, 4, 13}, {2032, 3, 28}, {2033, 4, 17}, {2034, 4, 9},
    {2035, 3, 25}, {2036, 4, 13}, {2037, 4, 5},  {2038, 4, 25}, {2039, 4, 10}, {2040, 4, 1},
};

// In each year, Easter Sunday, the Monday after it and the day 60 days later must be holidays,
// while the days next to them must not be. 6 January is checked for every year too.
TEST(Swieto, MovableHolidaysOfEveryYear2011To2040) {
    for (auto& e : kEaster) {
        sys_days easter{d_dates(e.y, e.m, e.d)};
        EXPECT_EQ(wielkanoc(e.y), Date{easter}) << e.y;
        EXPECT_TRUE(SWIETO(Date{easter})) << e.y << " Easter Sunday";
        EXPECT_TRUE(SWIETO(Date{easter + days{1}})) << e.y << " Easter Monday";
        EXPECT_TRUE(SWIETO(Date{easter + days{60}})) << e.y << " Corpus Christi";
        EXPECT_FALSE(SWIETO(Date{easter - days{1}})) << e.y << " Holy Saturday";
        EXPECT_FALSE(SWIETO(Date{easter + days{2}})) << e.y << " Easter Tuesday";
        EXPECT_FALSE(SWIETO(Date{easter + days{59}})) << e.y << " day before Corpus Christi";
        EXPECT_TRUE(SWIETO(d_dates(e.y, 1, 6))) << e.y << " Epiphany";
    }
}

// 24 December counts only from 2025 on (2024 is false, 2025 and 2040 are true), and 6 January only
// from 2011 on (2010 is false). Text that is not eight digits of a real date, such as 30 February
// or seven digits, gives false.
TEST(Swieto, FixedDaysAndTheirYears) {
    struct C { const char* date; bool want; } cases[] = {
        {"20240331", true},  {"20250420", true},  {"20250421", true},  {"20250619", true},
        {"20240101", true},  {"20240501", true},  {"20240503", true},  {"20240815", true},
        {"20241101", true},  {"20241111", true},  {"20241225", true},  {"20241226", true},
        {"20241224", false}, {"20251224", true},  {"20401224", true},  {"20100106", false},
        {"20110106", true},  {"20240502", false}, {"20241112", false}, {"20240106", true},
        {"2024033", false},  {"20240230", false}, {"abcdefgh", false}, {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(SWIETO(std::string_view(c.date)), c.want) << c.date;
}

TEST(Names, WeekdaysAndMonths) {
    // 'D' and 'd' both give upper case and 'x' gives lower case. true selects the other word form,
    // as in Soboty and ŚRODY.
    auto dni = DNI_T();
    EXPECT_EQ(dni[0], "Niedziela");
    EXPECT_EQ(dni[1], std::string("Poniedziałek"_mz));
    EXPECT_EQ(DNI_T('D')[3], std::string("ŚRODA"_mz));
    EXPECT_EQ(DNI_T('x')[5], std::string("piątek"_mz));
    EXPECT_EQ(DNI_T(std::nullopt, true)[6], "Soboty");
    EXPECT_EQ(DNI_T('d', true)[3], std::string("ŚRODY"_mz));

    EXPECT_EQ(NAZWA_MC(1), std::string("Styczeń"_mz));
    EXPECT_EQ(NAZWA_MC(12, 'D'), std::string("GRUDZIEŃ"_mz));
    EXPECT_EQ(NAZWA_MC(9, std::nullopt, true), std::string("Września"_mz));
    EXPECT_EQ(NAZWA_MC(std::string_view("20241015"), 'm', true), std::string("października"_mz));
    EXPECT_EQ(NAZWA_MC(d_dates(2024, 2, 29)), "Luty");
    // Months outside 1 to 12 and blank text give an empty name.
    EXPECT_EQ(NAZWA_MC(0), "");
    EXPECT_EQ(NAZWA_MC(13), "");
    EXPECT_EQ(NAZWA_MC(std::string_view("        ")), "");
}

TEST(DateKeys, PlusStopsAtTodayMinusAtTheMinimum) {
    Date today = d_dates(2024, 5, 10);
    struct C { char key; Date cur; std::optional<Date> min; bool future; std::optional<Date> want; } cases[] = {
        {'+', today, std::nullopt, false, std::nullopt},          // at today without the future flag: stays
        {'+', today, std::nullopt, true, d_dates(2024, 5, 11)},
        {'+', d_dates(2024, 5, 9), std::nullopt, false, today},
        {'-', today, std::nullopt, false, d_dates(2024, 5, 9)},
        {'-', d_dates(2024, 3, 1), std::nullopt, false, d_dates(2024, 2, 29)},
        {'-', d_dates(2024, 5, 1), d_dates(2024, 5, 1), false, std::nullopt},  // below the minimum: stays
        {'-', d_dates(2024, 5, 2), d_dates(2024, 5, 1), false, d_dates(2024, 5, 1)},
        {'x', today, std::nullopt, true, std::nullopt},
    };
    // An empty result means the date stays put. For example, '-' from 1 March 2024 gives 29
    // February, since 2024 is a leap year.
    for (auto& c : cases) EXPECT_EQ(krok_daty(c.key, c.cur, today, c.min, c.future), c.want) << c.key << DTOS(c.cur);
}

TEST(DateText, RoundTripAndFreeDays) {
    EXPECT_EQ(DTOS(d_dates(2024, 3, 5)), "20240305");
    EXPECT_EQ(STOD("20240305"), d_dates(2024, 3, 5));
    // A month of 13 gives no date.
    EXPECT_FALSE(STOD("20241301"));
    EXPECT_TRUE(dzien_wolny(d_dates(2024, 5, 11)));   // Saturday
    EXPECT_TRUE(dzien_wolny(d_dates(2024, 5, 12)));   // Sunday
    // Both weekends and holidays count as free. Here the holiday lies 60 days after Easter 2024 on
    // 31 March.
    EXPECT_TRUE(dzien_wolny(d_dates(2024, 5, 30)));   // Corpus Christi, a Thursday
    EXPECT_FALSE(dzien_wolny(d_dates(2024, 5, 13)));
}

}  // namespace
}  // namespace torva::core
