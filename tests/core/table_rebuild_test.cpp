/*
 * Tests rebuilding a table to a new field layout with przebuduj_tabele, and taking in an
 * interrupted rebuild with odzyskaj_przebudowe. Each test runs in a fresh temporary directory from
 * TempDirTest. make_old writes 40 records in the kOld layout, every seventh one deleted, and
 * expect_all_carried walks the rebuilt table and checks each value and deleted mark against the
 * kNew layout. The cases are a plain rebuild, keeping the file's mode and group, a table held
 * elsewhere, a value too wide, a process dying at each step, and index tags. TOWARY.DB is the copy
 * an interrupted rebuild leaves behind, and recovery takes it in.
 */
#include "core/table_rebuild.h"
#include "temp_dir.h"
#include "xbase/field_codec.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::core {
namespace detail {
// Called by the rebuild with a step number. The crash test sets it in a forked child so the child
// exits at one chosen step.
extern void (*krok_przebudowy)(int krok);
}

namespace {

using xbase::FieldSpec;
using xbase::Table;
using Rebuild = testing::TempDirTest;
using testing::pad;

// STARE sits at index 5 here, so the tests read field_index("STARE") == 5 as proof that the old
// table was left untouched.
const std::vector<FieldSpec> kOld = {
    {"KOD", 'C', 5, 0}, {"NAZWA", 'C', 20, 0}, {"CENA", 'N', 9, 2}, {"DATA", 'D', 8, 0}, {"AKT", 'L', 1, 0},
    {"STARE", 'C', 3, 0},
};
// Wider price with more decimals, a new field, STARE gone.
const std::vector<FieldSpec> kNew = {
    {"KOD", 'C', 5, 0}, {"NAZWA", 'C', 30, 0}, {"CENA", 'N', 12, 3}, {"DATA", 'D', 8, 0}, {"AKT", 'L', 1, 0},
    {"NOWE", 'C', 4, 0},
};

// With i % 7 == 0 deleted, records 7, 14, 21, 28 and 35 carry deleted marks. The date day i % 28 +
// 1 always stays between 1 and 28.
constexpr int kRecords = 40;

void make_old(const char* name = "TOWARY.DBF") {
    auto t = Table::create(name, kOld);
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    for (int i = 1; i <= kRecords; ++i) {
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        t.table->set_text(0, std::to_string(i));
        t.table->set_text(1, "Towar " + std::to_string(i));
        // Hundredths, because CENA has 2 decimals: i = 1 gives 7345 (73.45) and i = 40 gives
        // 488800 (4888.00).
        t.table->set_scaled(2, -5000 + i * 12345);  // grosze
        t.table->set_date(3, xbase::date_from_ymd(2024, 1, i % 28 + 1));
        t.table->set_logical(4, i % 2 == 0);
        t.table->set_text(5, "x");
        // The record is deleted only after its values are set, so a deleted record still carries
        // data for the rebuild to keep.
        if (i % 7 == 0) t.table->delete_record();
    }
    t.table->close();
}

// Every record of the old table, with its values, in the table now at `name`.
void expect_all_carried(const char* name = "TOWARY.DBF") {
    auto o = Table::open(name);
    ASSERT_EQ(o.status, sys::OpenStatus::Ok);
    Table& t = *o.table;
    ASSERT_EQ(t.structure().size(), kNew.size());
    EXPECT_EQ(t.field_index("STARE"), -1);
    ASSERT_EQ(t.record_count(), static_cast<std::uint32_t>(kRecords));
    // Without this the walk would skip the 5 deleted records and i would end at 35, not kRecords.
    t.set_hide_deleted(false);
    int i = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
        ++i;
        EXPECT_EQ(t.text(0), pad(std::to_string(i), 5)) << i;
        // NAZWA grows from 20 to 30, so the old text comes back padded with blanks to 30.
        EXPECT_EQ(t.text(1), pad("Towar " + std::to_string(i), 30)) << i;
        // CENA goes from 2 to 3 decimals, so each scaled value is ten times larger: i = 1 reads
        // 73450 instead of 7345.
        EXPECT_EQ(t.scaled(2), (-5000 + i * 12345) * 10) << i;  // now in thousandths
        EXPECT_EQ(t.date(3), xbase::date_from_ymd(2024, 1, i % 28 + 1)) << i;
        EXPECT_EQ(t.logical(4), i % 2 == 0) << i;
        // NOWE has no source field, so every record gets 4 blanks.
        EXPECT_EQ(t.text(5), "    ") << i;
        EXPECT_EQ(t.deleted(), i % 7 == 0) << i;
    }
    EXPECT_EQ(i, kRecords);
}

TEST_F(Rebuild, KeepsEveryValueAndDeletedMarks) {
    make_old();
    std::uint64_t last = 0;
    // The lower-case name must still find TOWARY.DBF. The progress callback gets (done, total) and
    // keeps only the last done count, which must reach 40.
    auto r = przebuduj_tabele("towary.dbf", kNew, [&](std::uint64_t done, std::uint64_t) { last = done; });
    ASSERT_EQ(r.stan, Przebudowa::Stan::Ok);
    ASSERT_TRUE(r.tabela);
    // The rebuilt table comes back opened exclusively, not shared.
    EXPECT_FALSE(r.tabela->shared());
    EXPECT_EQ(r.rekordy, static_cast<std::uint64_t>(kRecords));
    EXPECT_EQ(last, static_cast<std::uint64_t>(kRecords));
    EXPECT_FALSE(r.odzyskano);
    r.tabela->close();
    // After a finished rebuild no copy is left for recovery to find.
    EXPECT_FALSE(std::filesystem::exists("TOWARY.DB"));
    expect_all_carried();
}

TEST_F(Rebuild, NewTableKeepsTheOldFilesModeAndGroup) {
    make_old();
    // A group of ours other than the primary one, when we have one.
    gid_t grupa = ::getegid();
    gid_t grupy[64];
    int n = ::getgroups(64, grupy);
    for (int i = 0; i < n; ++i)
        if (grupy[i] != grupa) {
            grupa = grupy[i];
            break;
        }
    ASSERT_EQ(::chown("TOWARY.DBF", static_cast<uid_t>(-1), grupa), 0);
    ASSERT_EQ(::chmod("TOWARY.DBF", 0640), 0);
    auto r = przebuduj_tabele("TOWARY.DBF", kNew);
    ASSERT_EQ(r.stan, Przebudowa::Stan::Ok);
    r.tabela->close();
    struct stat st {};
    ASSERT_EQ(::stat("TOWARY.DBF", &st), 0);
    // The 07777 mask also keeps the setuid, setgid and sticky bits in the comparison.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, grupa);
}

TEST_F(Rebuild, HeldTableIsLeftAlone) {
    make_old();
    // A shared open by another handle, even in this same process, makes the rebuild answer Zajeta
    // without touching the file.
    auto other = Table::open("TOWARY.DBF", {.shared = true});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    auto r = przebuduj_tabele("TOWARY.DBF", kNew);
    EXPECT_EQ(r.stan, Przebudowa::Stan::Zajeta);
    EXPECT_FALSE(std::filesystem::exists("TOWARY.DB"));
    EXPECT_EQ(other.table->field_index("STARE"), 5);
}

TEST_F(Rebuild, ValueThatWouldNotFitStopsBeforeAnything) {
    make_old();
    auto narrow = kNew;
    narrow[2] = {"CENA", 'N', 6, 2};  // 4893.80 and more do not fit
    // NiePasuje is thrown before any copy is made, so the old file keeps its structure and no
    // TOWARY.DB appears.
    EXPECT_THROW(przebuduj_tabele("TOWARY.DBF", narrow), NiePasuje);
    EXPECT_FALSE(std::filesystem::exists("TOWARY.DB"));
    auto o = Table::open("TOWARY.DBF");
    ASSERT_EQ(o.status, sys::OpenStatus::Ok);
    EXPECT_EQ(o.table->field_index("STARE"), 5);
}

TEST_F(Rebuild, StopAtEveryStepThenRecoveryLosesNothing) {
    for (int stop = 1; stop <= 4; ++stop) {
        std::filesystem::remove("TOWARY.DBF");
        std::filesystem::remove("TOWARY.DB");
        make_old();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child reports by exit code: 0 means the hook fired at the chosen step, 2 means the
        // rebuild threw, and 1 means the step was never reached.
        if (pid == 0) {
            // The hook is a plain function pointer, so the lambda cannot capture; the step is
            // handed over through a static.
            static int at;
            at = stop;
            detail::krok_przebudowy = [](int k) {
                // _exit skips destructors and atexit handlers, so nothing the rebuild holds is
                // cleaned up.
                if (k == at) ::_exit(0);  // the process dies here, as if killed
            };
            try {
                przebuduj_tabele("TOWARY.DBF", kNew);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(1);  // the stop was not reached
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "step " << stop;
        // Even at step 1 the copy must already exist, or recovery would have nothing to take in.
        ASSERT_TRUE(std::filesystem::exists("TOWARY.DB")) << "step " << stop;

        // The next run that asks for the table's structure takes the copy in.
        auto r = odzyskaj_przebudowe("TOWARY.DBF", kNew);
        // has_value means a copy was found and handled. The result says how the recovery went.
        ASSERT_TRUE(r.has_value()) << "step " << stop;
        EXPECT_EQ(*r, Przebudowa::Stan::Ok);
        EXPECT_FALSE(std::filesystem::exists("TOWARY.DB"));
        expect_all_carried();
    }
}

TEST_F(Rebuild, RebuildAfterAStopTakesTheCopyNotTheUnfinishedTable) {
    make_old();
    // Sets up the state a stop leaves behind: the old table sits in the copy, and a partly written
    // new table sits under the real name.
    std::filesystem::rename("TOWARY.DBF", "TOWARY.DB");
    {
        auto partial = Table::create("TOWARY.DBF", kNew);  // an unfinished new table: one record
        partial.table->append_blank();
        partial.table->set_text(0, "zly");
        partial.table->close();
    }
    auto r = przebuduj_tabele("TOWARY.DBF", kNew);
    ASSERT_EQ(r.stan, Przebudowa::Stan::Ok);
    // odzyskano marks that the rebuild started from the copy, dropping the one stray "zly" record
    // of the unfinished table.
    EXPECT_TRUE(r.odzyskano);
    EXPECT_EQ(r.rekordy, static_cast<std::uint64_t>(kRecords));
    r.tabela->close();
    expect_all_carried();
    // nullopt is the answer when there is no copy at all.
    EXPECT_EQ(odzyskaj_przebudowe("TOWARY.DBF"), std::nullopt);  // nothing left to take in
}

TEST_F(Rebuild, RecoveryWithoutAStructureKeepsTheCopysOwn) {
    make_old();
    std::filesystem::rename("TOWARY.DBF", "TOWARY.DB");
    auto r = odzyskaj_przebudowe("TOWARY.DBF");
    // With no structure given, the copy comes back as it was: 6 fields and all 40 records.
    ASSERT_EQ(r, Przebudowa::Stan::Ok);
    auto o = Table::open("TOWARY.DBF");
    ASSERT_EQ(o.status, sys::OpenStatus::Ok);
    EXPECT_EQ(o.table->structure().size(), kOld.size());
    EXPECT_EQ(o.table->record_count(), static_cast<std::uint32_t>(kRecords));
}

}  // namespace
}  // namespace torva::core

namespace torva::core {
namespace {

TEST_F(Rebuild, IndexTagsAreBuiltAgainForTheNewTable) {
    make_old();
    {
        xbase::TableOptions o;
        o.shared = false;
        auto t = Table::open("TOWARY.DBF", o);
        t.table->create_tag("KOD", "KOD");
        // The STARE tag's field is dropped by kNew, so only KOD may survive the rebuild.
        t.table->create_tag("STARE", "STARE");  // its field goes with the rebuild
    }
    auto r = przebuduj_tabele("TOWARY.DBF", kNew);
    ASSERT_EQ(r.stan, Przebudowa::Stan::Ok);
    r.tabela->close();
    xbase::TableOptions o;
    o.open_index = true;
    auto t = Table::open("TOWARY.DBF", o);
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    auto orders = t.table->orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].name, "KOD");
    // Order 1 is the first tag, and the new KOD index must find record 17 by its code.
    t.table->set_order(1);
    ASSERT_TRUE(t.table->seek("17"));
    EXPECT_EQ(t.table->recno(), 17u);
}

}  // namespace
}  // namespace torva::core
