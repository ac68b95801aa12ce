// The creators under their routine names: a new shop ends indexed (root
// too), a second start indexes nothing; the root creator tells the program
// to end when MA is held elsewhere; the goods sub-directory made when
// missing and left alone when there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "console/headless.h"
#include "core/run_state.h"
#include "store/table_setup.h"
#include "xbase/table.h"

namespace torva::store {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory under gtest's temp directory, named by process id and a counter so
// parallel processes and tests never collide. The working directory is moved into it and restored
// in TearDown, so anything resolved relative to the current directory stays inside. RunState is
// reset so state from an earlier test does not carry over. The place describes one shop numbered 5
// in S_5, station KASA1, today 2026-12-13.
class TableSetup : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::path(::testing::TempDir()) /
               ("store_setup_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // Clears any directory left under the same name before creating it afresh.
        fs::remove_all(root);
        fs::create_directories(root);
        old = fs::current_path();
        fs::current_path(root);
        core::RunState::reset();
        place.root = root;
        place.chain.shops = {{5}};
        place.chain.shop_directories = {"S_5"};
        place.station = "KASA1";
        place.today = sys::Date{2026, 12, 13};
        place.current_shop = {5};
        place.current_shop_dir = root / "S_5";
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(root);
    }
    // Counts records in the root's I_K.DBF journal, and returns 0 when the table cannot be opened,
    // such as before it exists.
    std::uint32_t journal_records() {
        auto t = xbase::Table::open(root / "I_K.DBF", {true, true});
        return t.table ? t.table->record_count() : 0;
    }
    fs::path root, old;
    IndexingPlace place;
    console::HeadlessSession session;
};

TEST_F(TableSetup, ANewShopEndsIndexedAndASecondStartIndexesNothing) {
    ASSERT_TRUE(DBF_Y(root, place.chain));
    session.script().parse("{Esc}");  // the shop chooser of the indexing
    ASSERT_TRUE(DBF_Y_S(place, true, "SKL05"));
    EXPECT_TRUE(session.script().empty());
    EXPECT_TRUE(fs::exists(place.current_shop_dir / "XX5.DBF"));
    EXPECT_TRUE(fs::exists(place.current_shop_dir / "MA5.CDX"));
    // Exactly two journal records, and BLOKUJ.ABC must be gone. The second DBF_Y_S call must add
    // no journal record, so it indexes nothing.
    EXPECT_EQ(journal_records(), 2u);  // the root's run and the shop's
    EXPECT_FALSE(fs::exists(root / "BLOKUJ.ABC"));

    ASSERT_TRUE(DBF_Y_S(place, true, "SKL05"));
    EXPECT_EQ(journal_records(), 2u);
}

TEST_F(TableSetup, WithoutIndexAfterTheNewShopIsNotIndexed) {
    ASSERT_TRUE(DBF_Y(root, place.chain));
    // With indexing turned off, the shop's tables are still created, but nothing reaches the
    // journal.
    ASSERT_TRUE(DBF_Y_S(place, false, "SKL05"));
    EXPECT_TRUE(fs::exists(place.current_shop_dir / "XX5.DBF"));
    EXPECT_EQ(journal_records(), 0u);
}

TEST_F(TableSetup, RootCreatorEndsTheProgramWhenTheGoodsTableIsHeld) {
    ASSERT_TRUE(DBF_Y(root, place.chain));
    // A second handle on MA.DBF, opened with {false, false}, makes the root creator return false.
    // Once that handle is closed, the same call succeeds.
    auto other = xbase::Table::open(root / "MA.DBF", {false, false});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    EXPECT_FALSE(DBF_Y(root, place.chain));
    other.table->close();
    EXPECT_TRUE(DBF_Y(root, place.chain));
}

TEST_F(TableSetup, GoodsSubDirectoryMadeWhenMissingAndKeptWhenThere) {
    fs::create_directories(place.current_shop_dir);
    // The first call builds TOWARY with MA.DBF and KODY_D.DBF. The second runs after a record was
    // added to MA.DBF and KODY_D.DBF was deleted.
    SPRAWDZ_TOWARY(place.current_shop_dir, place.chain, place.current_shop);
    ASSERT_TRUE(fs::exists(place.current_shop_dir / "TOWARY" / "MA.DBF"));
    ASSERT_TRUE(fs::exists(place.current_shop_dir / "TOWARY" / "KODY_D.DBF"));
    {
        auto t = xbase::Table::open(place.current_shop_dir / "TOWARY" / "MA.DBF", {false, false});
        ASSERT_TRUE(t.table);
        t.table->append_blank();
        t.table->close();
    }
    fs::remove(place.current_shop_dir / "TOWARY" / "KODY_D.DBF");
    SPRAWDZ_TOWARY(place.current_shop_dir, place.chain, place.current_shop);
    EXPECT_TRUE(fs::exists(place.current_shop_dir / "TOWARY" / "KODY_D.DBF"));
    auto t = xbase::Table::open(place.current_shop_dir / "TOWARY" / "MA.DBF", {true, true});
    // MA.DBF still holds the one appended record, so the second call recreated only the missing
    // KODY_D.DBF.
    EXPECT_EQ(t.table->record_count(), 1u);
}

}  // namespace
}  // namespace torva::store
