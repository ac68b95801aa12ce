// Structure upgrades: every record survives, also when the program is
// killed at any step of the rebuild and started again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "core/table_rebuild.h"
#include "store/creator.h"
#include "store/upgrades.h"
#include "sys/share.h"
#include "xbase/table.h"
#include "tests/store/barcode_fixture.h"
#include "tests/store/temp_dir.h"
#include "xbase/table_error.h"

namespace torva::core::detail {
// The rebuild calls this hook with each step number. A child process sets it to exit at a chosen
// step, as if the program were killed there.
extern void (*krok_przebudowy)(int krok);
}

namespace torva::store {
namespace {

// Converts the store's field list into the form xbase::Table::create takes, narrowing length and
// decimals to uint32.
std::vector<xbase::FieldSpec> specs(const std::vector<Field>& fields) {
    std::vector<xbase::FieldSpec> out;
    for (const Field& f : fields)
        out.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
    return out;
}

// A turnover of an older version: LP two characters wide, no STAN, STER or KOD_K.
const std::vector<Field> kOldTurnover = {{"KOD", 'C', 5},     {"CENA_D", 'N', 9, 2}, {"VAT", 'C', 2},
                                         {"DOWOD", 'C', 3},   {"TRESC", 'C', 5},     {"ILOSC", 'N', 9, 3},
                                         {"DATA", 'C', 8},    {"CENA_Z", 'N', 9, 2}, {"RO", 'C', 1},
                                         {"LP", 'C', 2},      {"ROZNICA", 'N', 7, 2}};
constexpr int kRecords = 500;

// Record i gets KOD = i and CENA_D scaled to i*100+99, so i = 3 stores 399, which is 3.99 at two
// decimals. LP holds i % 100, which fits its two characters. Every seventh record is deleted, 71
// of the 500. Closing the table puts everything on disk before the upgrade reads it.
void make_old_turnover(const std::filesystem::path& dbf) {
    auto made = xbase::Table::create(dbf, specs(kOldTurnover));
    ASSERT_EQ(made.status, sys::OpenStatus::Ok);
    for (int i = 1; i <= kRecords; ++i) {
        made.table->append_blank();
        made.table->set_text(0, std::to_string(i));
        made.table->set_scaled(1, i * 100 + 99);  // i.99 zloty
        made.table->set_text(9, std::to_string(i % 100));
        if (i % 7 == 0) made.table->delete_record();
    }
    made.table->close();
}

// Every record of the old turnover is there with its values.
void expect_turnover_whole(const std::filesystem::path& dbf) {
    // Shows deleted records as well, so the count must be exactly 500. Each record must keep its
    // KOD, read up to the first pad space, its price, and its deleted flag in the original order.
    auto opened = xbase::Table::open(dbf, {false, true});
    ASSERT_EQ(opened.status, sys::OpenStatus::Ok);
    xbase::Table& t = *opened.table;
    t.set_hide_deleted(false);
    ASSERT_EQ(t.record_count(), static_cast<std::uint32_t>(kRecords));
    for (int i = 1; i <= kRecords; ++i) {
        t.go(static_cast<std::uint32_t>(i));
        std::string kod = t.text(t.field_or_throw("KOD"));
        ASSERT_EQ(kod.substr(0, kod.find(' ')), std::to_string(i));
        ASSERT_EQ(t.scaled(t.field_or_throw("CENA_D")), i * 100 + 99);
        ASSERT_EQ(t.deleted(), i % 7 == 0);
    }
}

// A chain with one shop, number 4, in S_4. Every upgrade call here uses shop 4, so OB{n} resolves
// to OB4.DBF.
const Chain kChain{{{4}}, {"S_4"}};

// A direct upgrade reports Rebuilt with all 500 records, takes the stage's full structure, keeps
// every value and flag, and leaves no OB4.DB behind. Running it again reports UpToDate, and a
// table whose file does not exist reports Missing.
TEST(StoreUpgrades, AnOlderTableIsRebuiltWithEveryRecord) {
    TempDir tmp;
    const TableSpec& ob = *find_table(Home::Shop, "OB{n}");
    make_old_turnover(tmp.path / "OB4.DBF");
    Upgrade u = upgrade_table(tmp.path, ob, Stage::Indexing, kChain, {4});
    EXPECT_EQ(u.outcome, UpgradeOutcome::Rebuilt);
    EXPECT_EQ(u.records, static_cast<std::uint64_t>(kRecords));
    EXPECT_EQ(*table_structure(tmp.path / "OB4.DBF"), structure(ob, Stage::Indexing, kChain, {4}));
    expect_turnover_whole(tmp.path / "OB4.DBF");
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "OB4.DB"));

    EXPECT_EQ(upgrade_table(tmp.path, ob, Stage::Indexing, kChain, {4}).outcome, UpgradeOutcome::UpToDate);
    EXPECT_EQ(upgrade_table(tmp.path, *find_table(Home::Shop, "DOWODY"), Stage::Indexing, kChain, {4}).outcome,
              UpgradeOutcome::Missing);
}

// While another handle holds OB4.DBF, the upgrade reports Busy and the old file stays exactly as
// it was.
TEST(StoreUpgrades, ATableHeldElsewhereWaits) {
    TempDir tmp;
    make_old_turnover(tmp.path / "OB4.DBF");
    auto other = xbase::Table::open(tmp.path / "OB4.DBF", {false, false});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    EXPECT_EQ(upgrade_table(tmp.path, *find_table(Home::Shop, "OB{n}"), Stage::Indexing, kChain, {4}).outcome,
              UpgradeOutcome::Busy);
    other.table->close();
    expect_turnover_whole(tmp.path / "OB4.DBF");
}

// For steps 1 to 4, a forked child runs the upgrade and leaves with _exit(0) at that step. Exit
// code 1 means the step was never reached, which fails the test. _exit skips destructors, so the
// child's copy of TempDir does not delete the directory the parent is about to inspect. Every step
// must leave OB4.DB behind. Recovery must then return one entry for OB4.DBF, remove the .DB, keep
// every record, and give the current structure, so the next upgrade reports UpToDate.
TEST(StoreUpgrades, AKillAtAnyStepOfTheRebuildLosesNothing) {
    const TableSpec& ob = *find_table(Home::Shop, "OB{n}");
    // Steps of the rebuild: 1 renamed to .DB, 2 created anew, 3 half the
    // records appended, 4 all appended, the .DB not yet erased.
    for (int step = 1; step <= 4; ++step) {
        TempDir tmp;
        make_old_turnover(tmp.path / "OB4.DBF");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A lambda that captures nothing can be stored in the plain function pointer, so the
            // step it reads must be static.
            static int kill_at;
            kill_at = step;
            core::detail::krok_przebudowy = [](int k) {
                if (k == kill_at) ::_exit(0);
            };
            upgrade_table(tmp.path, ob, Stage::Indexing, kChain, {4});
            ::_exit(1);  // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << step;
        EXPECT_TRUE(std::filesystem::exists(tmp.path / "OB4.DB")) << "step " << step;

        // The next start recovers before anything else looks at the shop.
        auto recovered = recover_rebuilds(tmp.path, Home::Shop, kChain, {4});
        ASSERT_EQ(recovered.size(), 1u) << "step " << step;
        EXPECT_EQ(recovered[0].table, "OB4.DBF");
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "OB4.DB")) << "step " << step;
        expect_turnover_whole(tmp.path / "OB4.DBF");
        EXPECT_EQ(upgrade_table(tmp.path, ob, Stage::Indexing, kChain, {4}).outcome, UpgradeOutcome::UpToDate)
            << "step " << step;
    }
}

// Rows written by make_barcodes and compared back by expect_barcodes. The values stand as the
// fixture defines them.
const std::vector<BarcodeRow> kBarcodeRows = {
    {"00012", "5901234123457", "", "", "5901234123457"},
    {"00012", "5909990000017", "", "d", ""},
    {"", "", "5900000000001", "k", "5999999999999"},
    {"00340", "2900001000004", "", "*", "junk"},
};

// Step 0 rebuilds directly: Rebuilt with four records and no CLIP.DBF left. Steps 1 to 4 kill a
// child at that step. Exit code 2 marks an exception, so only a real stop at the step passes.
// Recovery must then return one entry that is not busy. After any step, KODY.DB is gone, the rows
// match, and another upgrade reports UpToDate.
TEST(StoreUpgrades, ABarcodeTableNamingKodUsunTwiceIsRepairedEvenWhenKilledOnTheWay) {
    const TableSpec& kody = *find_table(Home::Shop, "KODY");
    // 0: runs through; 1-4: killed at that step of the rebuild (renamed,
    // created, half appended, all appended), then started again.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE(step);
        TempDir tmp;
        make_barcodes(tmp.path / "KODY.DBF", kBarcodeRows, true);
        if (step == 0) {
            Upgrade u = upgrade_table(tmp.path, kody, Stage::Indexing, kChain, {4});
            EXPECT_EQ(u.outcome, UpgradeOutcome::Rebuilt);
            EXPECT_EQ(u.records, kBarcodeRows.size());
            EXPECT_FALSE(std::filesystem::exists(tmp.path / "CLIP.DBF"));
        } else {
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                static int kill_at;
                kill_at = step;
                core::detail::krok_przebudowy = [](int k) {
                    if (k == kill_at) ::_exit(0);
                };
                try {
                    upgrade_table(tmp.path, kody, Stage::Indexing, kChain, {4});
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_TRUE(std::filesystem::exists(tmp.path / "KODY.DB"));
            auto recovered = recover_rebuilds(tmp.path, Home::Shop, kChain, {4});
            ASSERT_EQ(recovered.size(), 1u);
            EXPECT_FALSE(recovered[0].busy);
        }
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "KODY.DB"));
        expect_barcodes(tmp.path / "KODY.DBF", kBarcodeRows);
        EXPECT_EQ(upgrade_table(tmp.path, kody, Stage::Indexing, kChain, {4}).outcome, UpgradeOutcome::UpToDate);
    }
}

TEST(StoreUpgrades, ABarcodeTableWithoutKodUsunGetsItAtTheEnd) {
    TempDir tmp;
    {
        auto old = xbase::Table::create(tmp.path / "KODY.DBF",
                                        {{"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0}, {"W_KASIE", 'C', 1, 0}});
        ASSERT_EQ(old.status, sys::OpenStatus::Ok);
        old.table->append_blank();
        old.table->set_text(0, "00012");
        old.table->set_text(1, "5901234123457");
        old.table->set_text(2, "d");
        old.table->close();
    }
    const TableSpec& kody = *find_table(Home::Shop, "KODY");
    EXPECT_EQ(upgrade_table(tmp.path, kody, Stage::Indexing, kChain, {4}).outcome, UpgradeOutcome::Rebuilt);
    EXPECT_EQ(*table_structure(tmp.path / "KODY.DBF"),
              (std::vector<Field>{{"KOD_Z", 'C', 5}, {"KOD_K", 'C', 13}, {"W_KASIE", 'C', 1}, {"KOD_USUN", 'C', 13}}));
    auto t = xbase::Table::open(tmp.path / "KODY.DBF", {false, true});
    ASSERT_EQ(t.table->record_count(), 1u);
    t.table->go(1);
    EXPECT_EQ(t.table->text(1), "5901234123457");
    EXPECT_EQ(t.table->text(2), "d");
    EXPECT_EQ(t.table->text(3), std::string(13, ' '));
    for (const char* gone : {"CLIP.DBF", "KODY.DB"}) EXPECT_FALSE(std::filesystem::exists(tmp.path / gone)) << gone;
}

TEST(StoreUpgrades, ARepeatedNameOutsideTheBarcodeRepairIsRefusedAndLeftAsItIs) {
    TempDir tmp;
    // The goods list's barcodes are not repaired: the file stays refused,
    // nothing is renamed.
    const TableSpec& kody_d = *find_table(Home::Shop, "TOWARY/KODY_D");
    std::filesystem::create_directories(tmp.path / "TOWARY");
    make_barcodes(tmp.path / "TOWARY" / "KODY_D.DBF", kBarcodeRows, true);
    // The same rows under TOWARY/KODY_D make the upgrade throw TableError. The file keeps its
    // name, and no .DB copy appears.
    EXPECT_THROW(upgrade_table(tmp.path, kody_d, Stage::Indexing, kChain, {4}), xbase::TableError);
    EXPECT_TRUE(std::filesystem::exists(tmp.path / "TOWARY" / "KODY_D.DBF"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "TOWARY" / "KODY_D.DB"));
}

// A shop header created with SKL04, then given SYMBOL ABC and WERSJA 5, is renamed to .DB.
// Recovery brings back one record with its values, SYMBOL padded to five characters, and WERSJA
// read back as 6.
TEST(StoreUpgrades, AShopHeaderLeftAsDBIsTakenBackNotMadeNew) {
    TempDir tmp;
    const TableSpec& xx = *find_table(Home::Shop, "XX{n}");
    ASSERT_TRUE(create_table(tmp.path, xx, kChain, {4}, "SKL04"));
    {
        auto t = xbase::Table::open(tmp.path / "XX4.DBF", {false, false});
        t.table->go(1);
        t.table->set_text(t.table->field_or_throw("SYMBOL"), "ABC");
        t.table->set_scaled(t.table->field_or_throw("WERSJA"), 5);
        t.table->close();
    }
    std::filesystem::rename(tmp.path / "XX4.DBF", tmp.path / "XX4.DB");  // an upgrade stopped here
    auto recovered = recover_rebuilds(tmp.path, Home::Shop, kChain, {4});
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_FALSE(recovered[0].busy);
    ASSERT_TRUE(table_exists(tmp.path, xx, 4));
    auto t = xbase::Table::open(tmp.path / "XX4.DBF", {false, true});
    ASSERT_EQ(t.table->record_count(), 1u);
    t.table->go(1);
    EXPECT_EQ(t.table->text(t.table->field_or_throw("SKROT")), "SKL04");
    EXPECT_EQ(t.table->text(t.table->field_or_throw("SYMBOL")), "ABC  ");
    EXPECT_EQ(t.table->scaled(t.table->field_or_throw("WERSJA")), 6);
}

}  // namespace
}  // namespace torva::store
