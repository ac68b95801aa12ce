/*
 * Tests USTAL_DATE, the date dialog run in a headless session with a fixed today, and PLUS_DATA,
 * which steps rs().XDATA by a key. The dialog changes the passed date only when it is left with
 * Enter on a valid date, and returns whether it did.
 */
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "console/headless.h"
#include "console/keys.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace std::chrono;

Date d(int y, unsigned m, unsigned dd) { return Date{year{y}, month{m}, day{dd}}; }

class DateDialog : public ::testing::Test {
protected:
    // Resetting the run state keeps settings such as FORMAT_DATY and XDATA set in one test from
    // reaching the next.
    void SetUp() override { RunState::reset(); }
    console::HeadlessSession session;  // today is 2026-12-13, a Sunday
};

TEST_F(DateDialog, PlusStopsAtTodayMinusGoesBack) {
    Date date = d(2026, 12, 13);
    std::string row;
    // '+' is refused at today, then two '-' go back to the 11th, two days before the Sunday. The
    // row is read before Enter closes the dialog.
    session.script().keys({'+', '-', '-'}).then([&] { row = session.row(3); }).key(console::key::Enter);
    ASSERT_TRUE(USTAL_DATE(date, "DATA ODCZYTU"));
    EXPECT_EQ(date, d(2026, 12, 11));
    EXPECT_NE(row.find("USTAL DATĘ  2026.12.11 Piątek"), std::string::npos) << row;
    EXPECT_FALSE(session.backend().sounds().empty());  // the refused "+" beeped
}

TEST_F(DateDialog, FutureFlagLetsPlusPassToday) {
    Date date = d(2026, 12, 13);
    session.script().keys({'+', '+', console::key::Enter});
    ASSERT_TRUE(USTAL_DATE(date, "TERMIN", true));
    EXPECT_EQ(date, d(2026, 12, 15));
}

TEST_F(DateDialog, TypedDateAndDayFirstFormat) {
    rs().FORMAT_DATY = "dd.mm.yyyy";
    Date date = d(2026, 12, 13);
    std::string row;
    // Under this format the typed digits are read day first: day 20, month 04, year 2025.
    session.script().type("20042025").then([&] { row = session.row(3); }).key(console::key::Enter);
    ASSERT_TRUE(USTAL_DATE(date, "DATA"));
    EXPECT_EQ(date, d(2025, 4, 20));
    EXPECT_NE(row.find("20.04.2025"), std::string::npos) << row;
}

TEST_F(DateDialog, InvalidDateIsNotTakenAndF10Leaves) {
    Date date = d(2026, 12, 13);
    // Month 13 is invalid, so Enter does not take it and F10 leaves. last_key then reads Esc.
    session.script().type("20261340").key(console::key::Enter).key(console::key::F10);
    EXPECT_FALSE(USTAL_DATE(date, "DATA"));
    EXPECT_EQ(date, d(2026, 12, 13));
    EXPECT_EQ(console::console().last_key(), console::key::Esc);
    EXPECT_EQ(session.row(3).find("USTAL"), std::string::npos);  // the screen came back
}

TEST_F(DateDialog, PlusDataKeepsToTheMinimum) {
    rs().XDATA = d(2026, 12, 2);
    OpcjePlusData o;
    o.minimum = d(2026, 12, 1);
    // From the 2nd, one step reaches the minimum. A second '-' cannot go below it yet still
    // returns true; only a key that is no step returns false.
    EXPECT_TRUE(PLUS_DATA('-', o));
    EXPECT_EQ(rs().XDATA, d(2026, 12, 1));
    EXPECT_TRUE(PLUS_DATA('-', o));
    EXPECT_EQ(rs().XDATA, d(2026, 12, 1));
    EXPECT_FALSE(PLUS_DATA('x', o));
}

}  // namespace
}  // namespace torva::core
