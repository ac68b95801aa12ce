/*
 * Tests TableRows, which presents a table as a row source, and the XCHOICE chooser browsing it
 * under keys scripted through a headless console session. The fixture gives each test its own
 * directory, named by process id and test name, and a table with the single 10-wide field NAZWA.
 * row_of returns that field's padded text.
 */
#include "core/table_rows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/headless.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/screen_kit.h"

namespace torva::core {
namespace {

namespace key = console::key;

class TableBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears screen kit state left over from earlier tests.
        reset_screen_kit();
        dir_ = std::filesystem::temp_directory_path() /
               ("torva_rows_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (table_) table_->close();
        std::filesystem::remove_all(dir_);
    }
    xbase::Table& make(const std::vector<std::string>& names) {
        auto opened = xbase::Table::create(dir_ / "TOWARY.DBF", {{"NAZWA", 'C', 10, 0}});
        table_ = std::move(opened.table);
        for (const auto& n : names) {
            table_->append_blank();
            table_->set_text(0, n);
        }
        table_->commit();
        table_->go_top();
        return *table_;
    }
    static std::string row_of(const xbase::Table& t) { return t.text(0); }
    std::filesystem::path dir_;
    std::unique_ptr<xbase::Table> table_;
    console::HeadlessSession s;
};

TEST_F(TableBrowser, SkipsStopAtBothEnds) {
    auto& t = make({"a", "b", "c", "d"});
    TableRows rows(t, row_of);
    EXPECT_FALSE(rows.empty());
    // skip returns how far it actually moved and stops at each end. From 1, skip(2) reaches 3;
    // skip(5) moves only 1 to reach row 4; skip(-10) moves -3 back to row 1.
    EXPECT_EQ(rows.skip(2), 2);
    EXPECT_EQ(rows.position(), 3);
    EXPECT_EQ(rows.skip(5), 1);
    EXPECT_EQ(rows.position(), 4);
    EXPECT_EQ(rows.skip(-10), -3);
    EXPECT_EQ(rows.position(), 1);
    EXPECT_EQ(rows.row(), "a         ");
    EXPECT_TRUE(rows.go_to(3));
    // go_to fails past the last of the 4 rows.
    EXPECT_FALSE(rows.go_to(9));
    EXPECT_EQ(rows.count(), 4);
}

TEST_F(TableBrowser, XchoiceWalksTheTableAndReturnsTheRecordNumber) {
    auto& t = make({"Chleb", "Masło", "Cukier", "Jajka", "Mąka", "Sól", "Woda"});
    // Record 2 is hidden once deleted, so the visible rows are 1, 3, 4, 5, 6, 7.
    t.set_hide_deleted(true);
    t.go(2);
    t.delete_record();
    t.commit();
    t.go_top();
    TableRows rows(t, row_of);
    XchoiceOptions o;
    o.enter_selects = true;
    struct Case {
        const char* keys;
        std::int64_t record;
    } cases[] = {
        {"{Down}{Enter}", 3},          // record 2 is deleted: passed over
        {"{End}{Enter}", 7},
        {"{PgDn}{Enter}", 5},          // a window of 3 rows: 1, 3, 4 -> 5
        {"{PgDn}{PgDn}{Enter}", 7},
        {"{End}{PgUp}{PgUp}{Enter}", 1},
        {"j{Enter}", 4},
        {"{Esc}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        t.go_top();
        s.script().parse(c.keys);
        // The chooser returns the chosen record number, or 0 on Esc.
        EXPECT_EQ(XCHOICE(5, 10, 7, 30, rows, o), c.record);
    }
}

TEST_F(TableBrowser, AnEmptyTableIsTold) {
    auto& t = make({});
    TableRows rows(t, row_of);
    // On an empty table the chooser shows its message on screen row 2, and Enter then returns 0.
    s.script().then([&] { EXPECT_NE(s.row(2).find("Brak zapisów w bazie danych"), std::string::npos); })
        .wait_ms(1).key(key::Enter);
    EXPECT_EQ(XCHOICE(5, 10, 7, 30, rows), 0);
}

}  // namespace
}  // namespace torva::core
