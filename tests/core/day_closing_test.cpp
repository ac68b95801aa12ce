/*
 * Tests ZAKONCZENIA, which goes through the days of a range that have rows in HISTORIA.DBF and
 * reports those with no closing document in DOWODY.DBF. It returns true when any day is missing a
 * closing. The missing days are shown on screen or passed to a notice hook set with
 * ustaw_komunikaty, and are also written to a vector when one is given. Tables are built under S_1
 * in a temporary directory, with rs().SCIEZKA pointing there.
 */
#include "core/day_closing.h"
#include "console/headless.h"
#include "console/keys.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace std::chrono;
using DayClosing = testing::TempDirTest;

Date d_day_closing(int y, unsigned m, unsigned dd) { return Date{year{y}, month{m}, day{dd}}; }

// Writes one history row for each listed day into DATA (field 1), and creates an empty DOWODY with
// its tag.
void historia(std::initializer_list<const char*> dni) {
    std::filesystem::create_directories("S_1");
    auto h = xbase::Table::create("S_1/HISTORIA.DBF", {{"KASA", 'C', 1, 0}, {"DATA", 'C', 8, 0}});
    for (const char* day : dni) {
        h.table->append_blank();
        h.table->set_text(1, day);
    }
    h.table->create_tag("HISTORIA", "DATA + KASA");
    auto w = xbase::Table::create("S_1/DOWODY.DBF", {{"RO", 'C', 1, 0}, {"DATA", 'C', 8, 0},
                                                     {"KONTRAHENT", 'C', 5, 0}, {"DOWOD", 'C', 3, 0}});
    w.table->create_tag("D_KONTRA", "KONTRAHENT + DATA + RO + DOWOD");
}

// A whole week without closings: every day and the instruction stay on screen.
TEST_F(DayClosing, AWeekWithoutClosingsShowsEveryDay) {
    // A week of history and no documents, so every day lacks a closing.
    historia({"20241001", "20241002", "20241003", "20241004", "20241005", "20241006", "20241007"});
    rs().SCIEZKA = "S_1/";
    console::HeadlessSession s;
    std::string shown;
    // All 25 rows are captured while the notice waits, before Enter dismisses it.
    s.script().then([&] {
        for (int r = 0; r < 25; ++r) shown += s.row(r) + "\n";
    }).key(console::key::Enter);
    EXPECT_TRUE(ZAKONCZENIA(d_day_closing(2024, 10, 1), d_day_closing(2024, 10, 7)));
    for (int dd = 1; dd <= 7; ++dd)
        EXPECT_NE(shown.find(" BRAK ROZLICZENIA DNIA 2024.10.0" + std::to_string(dd)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Dla w/w dat wykonaj ponownie"), std::string::npos) << shown;
    EXPECT_NE(shown.find("funkcję \"ZAKOŃCZENIE DNIA\""), std::string::npos) << shown;
}

TEST_F(DayClosing, DaysWithSalesButNoClosingAreFound) {
    std::filesystem::create_directories("S_1");
    xbase::TableOptions ex;
    ex.shared = false;
    {
        auto h = xbase::Table::create("S_1/HISTORIA.DBF", {{"KASA", 'C', 1, 0}, {"DATA", 'C', 8, 0}});
        // The 2nd appears twice here, yet is reported once.
        for (const char* day : {"20241001", "20241002", "20241002", "20241004"}) {
            h.table->append_blank();
            h.table->set_text(1, day);
        }
        h.table->create_tag("HISTORIA", "DATA + KASA");
        auto w = xbase::Table::create("S_1/DOWODY.DBF", {{"RO", 'C', 1, 0}, {"DATA", 'C', 8, 0},
                                                         {"KONTRAHENT", 'C', 5, 0}, {"DOWOD", 'C', 3, 0}});
        // With the expectations below, these rows show that a closing is an "r" row for VEDUV on
        // that day. The 3rd and 5th have no history and are not reported.
        struct { const char* ro; const char* day; const char* who; } docs[] = {
            {"r", "20241001", "VEDUV"},  // closed
            {"p", "20241002", "VEDUV"},  // a delivery, not a closing
            {"r", "20241004", "ABCDE"},  // an issue to someone else
        };
        for (auto& doc : docs) {
            w.table->append_blank();
            w.table->set_text(0, doc.ro);
            w.table->set_text(1, doc.day);
            w.table->set_text(2, doc.who);
        }
        w.table->create_tag("D_KONTRA", "KONTRAHENT + DATA + RO + DOWOD");
    }
    rs().SCIEZKA = "S_1/";
    std::vector<std::vector<std::string>> notices;
    // Notices are collected through the hook instead of being drawn.
    ustaw_komunikaty([&](const std::vector<std::string>& l) { notices.push_back(l); });
    std::vector<Date> days;
    EXPECT_TRUE(ZAKONCZENIA(d_day_closing(2024, 10, 1), d_day_closing(2024, 10, 5), &days));
    // An empty function removes the hook again.
    ustaw_komunikaty({});
    EXPECT_EQ(days, (std::vector<Date>{d_day_closing(2024, 10, 2), d_day_closing(2024, 10, 4)}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][1], " BRAK ROZLICZENIA DNIA 2024.10.02");
    EXPECT_EQ(notices[0][3], "Dla w/w dat wykonaj ponownie");
    // No table is left open in the work areas.
    EXPECT_EQ(obszary().table(), nullptr);
    // A range whose only day is closed returns false and empties the vector.
    EXPECT_FALSE(ZAKONCZENIA(d_day_closing(2024, 10, 1), d_day_closing(2024, 10, 1), &days));
    EXPECT_TRUE(days.empty());
}

}  // namespace
}  // namespace torva::core
