// A record lock kept apart from a table's other locks: whatever the holder
// locks, appends and releases meanwhile, another holder of the same file
// cannot lock the kept record until it is let go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/xbase/temp_dir.h"
#include "xbase/table.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

// Two handles of one table (two stations), with or without a production
// index (the lock bytes lie elsewhere), four records; record 1 kept by the first.
struct Dwa {
    std::unique_ptr<Table> a, b;
};
Dwa dwa(const TempDir& d, bool indeks) {
    auto t = Table::create(d / "T.DBF", {{"KOD", 'C', 5, 0}}).table;
    for (int i = 0; i < 4; ++i) {
        t->append_blank();
        t->set_text(0, "K" + std::to_string(i + 1));
    }
    if (indeks) t->create_tag("KOD", "KOD");
    t->close();
    return {Table::open(d / "T.DBF").table, Table::open(d / "T.DBF").table};
}

TEST(TableKeptLock, SurvivesTheHoldersOwnLocksAndReleases) {
    struct Przypadek {
        const char* nazwa;
        std::function<void(Table&)> praca;
    };
    const Przypadek przypadki[] = {
        {"lock of another record", [](Table& t) { t.go(2); ASSERT_EQ(t.lock_record(), LockStatus::Ok); }},
        {"lock of another record, released", [](Table& t) { t.go(3); t.lock_record(); t.unlock_all(); }},
        {"the kept record written under its own lock and released",
         [](Table& t) {
             t.go(1);
             ASSERT_EQ(t.lock_record(), LockStatus::Ok);
             t.set_text(0, "NOWY");
             t.unlock_all();
             t.unlock_record(1);
         }},
        {"an append", [](Table& t) { ASSERT_EQ(t.append_blank(), LockStatus::Ok); t.unlock_all(); }},
        {"the whole file locked and released", [](Table& t) { ASSERT_EQ(t.lock_file(), LockStatus::Ok); t.unlock_all(); }},
    };
    for (bool indeks : {false, true}) {
        for (const auto& p : przypadki) {
            SCOPED_TRACE(std::string(p.nazwa) + (indeks ? ", indexed" : ""));
            TempDir d;
            auto [a, b] = dwa(d, indeks);
            ASSERT_EQ(a->keep_record_lock(1), LockStatus::Ok);
            p.praca(*a);
            EXPECT_TRUE(a->record_locked(1));
            b->go(1);
            EXPECT_EQ(b->lock_record(), LockStatus::Busy);
            // Only the other records are free again.
            b->go(4);
            EXPECT_EQ(b->lock_record(), LockStatus::Ok);
            b->unlock_all();
            a->release_kept_lock(1);
            b->go(1);
            EXPECT_EQ(b->lock_record(), LockStatus::Ok);
            b->unlock_all();
        }
    }
}

// The kept record is written without another lock; the other handle reads it.
TEST(TableKeptLock, TheKeptRecordCanBeWritten) {
    TempDir d;
    auto [a, b] = dwa(d, true);
    a->go(1);
    ASSERT_EQ(a->keep_record_lock(1), LockStatus::Ok);
    a->set_text(0, "ZMIANA");
    a->commit();
    b->go(1);
    EXPECT_EQ(b->text(0), "ZMIAN");
    EXPECT_EQ(b->keep_record_lock(1), LockStatus::Busy);
    a->close();
    EXPECT_EQ(b->keep_record_lock(1), LockStatus::Ok);
}

}  // namespace
}  // namespace torva::xbase
