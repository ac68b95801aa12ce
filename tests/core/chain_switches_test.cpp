/*
 * Tests JAK_ZAMAWIAC. It shows a box with the two meanings of the WG_ROTACJI switch, writes the
 * chosen one to PARAMETR.DBF's first record and sets rs().WG_ROTACJI to match. The fixture builds
 * that table with one record and reads its fields back. It also collects any messages, and
 * scripted keys in a headless session drive the box.
 */
#include "core/chain_switches.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "console/headless.h"
#include "console/keys.h"
#include "holder.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

namespace key = console::key;
using testing::Holder;
using xbase::Table;

class ChainSwitches : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ustaw_komunikaty([this](const std::vector<std::string>& l) { notices.push_back(l); });
        // A one-unit wait time lets the locked-record test reach the lock-conflict dialogue
        // quickly.
        rs().CZAS_OCZEKIWANIA = 1;
    }
    void TearDown() override {
        ustaw_komunikaty({});
        TempDirTest::TearDown();
    }
    // PARAMETR.DBF with one record whose WG_ROTACJI holds `value`.
    static void parametr(std::string_view value) {
        // PRODUCENT gets "*" so that each case can show the write left that field alone. The value
        // goes into field 2, WG_ROTACJI.
        auto t = Table::create("PARAMETR.DBF", {{"PRODUCENT", 'C', 1, 0}, {"BEZ_CEN", 'C', 1, 0},
                                                {"WG_ROTACJI", 'C', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "*");
        t.table->set_text(2, value);
        t.table->close();
    }
    static std::string stored() {
        auto t = Table::open("PARAMETR.DBF");
        t.table->go(1);
        // Reads raw, unpadded-trimmed field text from record 1 as "WG_ROTACJI|PRODUCENT", so a
        // stored blank shows as " |*".
        return std::string(t.table->raw(2)) + "|" + std::string(t.table->raw(0));
    }
    std::vector<std::vector<std::string>> notices;
};

TEST_F(ChainSwitches, ChoiceWritesTheSwitchAndTheRunStateFollows) {
    // In the box the blank meaning comes first and "*" second, so Down picks "*" and Up picks
    // blank. Enter on the meaning already stored writes nothing. Esc and F10 leave both the table
    // and the flag as they were.
    struct C {
        std::string stored_before;
        std::vector<int> keys;
        std::string stored_after;  // WG_ROTACJI | PRODUCENT (untouched)
        bool flag_after;
    } cases[] = {
        {" ", {key::Down, key::Enter}, "*|*", true},
        {"*", {key::Up, key::Enter}, " |*", false},
        {" ", {key::Enter}, " |*", false},  // the meaning in force: nothing written
        {"*", {key::Enter}, "*|*", true},
        {" ", {key::Down, key::Esc}, " |*", false},
        {" ", {key::Down, key::F10}, " |*", false},
        {"*", {key::Up, key::Esc}, "*|*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stored '" + c.stored_before + "', " + std::to_string(c.keys.size()) + " keys, want " +
                     c.stored_after);
        parametr(c.stored_before);
        // The run state starts out agreeing with the stored switch.
        rs().WG_ROTACJI = c.stored_before == "*";
        console::HeadlessSession session;
        for (int k : c.keys) session.script().key(k);
        JAK_ZAMAWIAC();
        EXPECT_EQ(stored(), c.stored_after);
        EXPECT_EQ(rs().WG_ROTACJI, c.flag_after);
        EXPECT_EQ(obszary().area_of("JAK_PARAM"), 0) << "the table stays open";
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(ChainSwitches, BoxTextsColoursAndTheCurrentMeaning) {
    parametr("*");
    rs().WG_ROTACJI = true;
    console::HeadlessSession session;
    session.screen().put(2, 5, "UNDER", console::parse_colour("W/N"));
    std::vector<std::string> rows;
    std::string current, other, frame, title;
    session.script()
        .then([&] {
            // Rows 0 to 6 and four colours are captured while the box waits, before Esc closes it.
            for (int r = 0; r <= 6; ++r) rows.push_back(session.text(r, 0, 29));
            current = session.colour(4, 1);
            other = session.colour(3, 1);
            frame = session.colour(0, 0);
            title = session.colour(1, 5);
        })
        .key(key::Esc);
    JAK_ZAMAWIAC();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "┌──────────────────────────┐ ");
    EXPECT_EQ(rows[1], "│    MINIMUM I MAKSIMUM    │ ");
    EXPECT_EQ(rows[3], "│ OZNACZA ZAPAS ILOŚCIOWY  │ ");
    EXPECT_EQ(rows[4], "│ ZAPAS W DNIACH SPRZEDAŻY │ ");
    EXPECT_EQ(rows[5], "└──────────────────────────┘ ");
    EXPECT_EQ(rows[6].substr(0, 3), "   ");  // nothing below the box
    EXPECT_EQ(frame, "B/W*");
    EXPECT_EQ(title, "B/W*");
    EXPECT_EQ(other, "B/W*");
    EXPECT_NE(current, "B/W*");  // the meaning in force is highlighted
    EXPECT_EQ(session.text(2, 5, 5), "UNDER");  // the screen came back
    EXPECT_EQ(console::console().last_key(), key::Esc);
}

// Without PARAMETR.DBF the choice is not applied, a message says why, and no table is created.
TEST_F(ChainSwitches, MissingTableChangesNothing) {
    rs().WG_ROTACJI = false;
    console::HeadlessSession session;
    session.script().keys({key::Down, key::Enter});
    JAK_ZAMAWIAC();
    EXPECT_FALSE(rs().WG_ROTACJI);
    EXPECT_FALSE(notices.empty());  // the opening said why
    EXPECT_FALSE(std::filesystem::exists("PARAMETR.DBF"));
}

TEST_F(ChainSwitches, LockedRecordChangesNothing) {
    parametr(" ");
    rs().WG_ROTACJI = false;
    // The handle is kept in a static, so record 1 stays locked while h holds. Down and Enter then
    // try to store "*". When the lock is refused, 'N' at the dialogue gives up, leaving the flag
    // false and the record unchanged.
    Holder h([] {
        static Table::Opened t;
        t = Table::open("PARAMETR.DBF");
        t.table->go(1);
        return t.table->lock_record() == xbase::LockStatus::Ok;
    });
    ASSERT_TRUE(h.holds());
    console::HeadlessSession session;
    // The lock-conflict dialogue after the wait: "N" gives up.
    session.script().keys({key::Down, key::Enter}).wait_ms(100).key('N');
    JAK_ZAMAWIAC();
    h.let_go();
    EXPECT_FALSE(rs().WG_ROTACJI);
    EXPECT_EQ(stored(), " |*");
    EXPECT_EQ(obszary().area_of("JAK_PARAM"), 0);
}

}  // namespace
}  // namespace torva::core
