// The indexing of the root: refused while a table is open elsewhere, with
// every index left in place; otherwise the code errors purged and the
// pseudo-counterparts put back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "store/creator.h"
#include "store/creators.h"
#include "store/root_indexing.h"
#include "xbase/table.h"

namespace torva::store {
namespace {

// A fresh root holding only the common tables, for a chain of one shop with no shop directories.
// The path is unique per process and per instance, and the destructor removes it.
struct Root {
    std::filesystem::path path;
    Chain chain;
    Root() {
        static std::atomic<int> n{0};
        path = std::filesystem::path(::testing::TempDir()) /
               ("store_rootidx_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path);
        chain.shops = {{1}};
        chain.shop_directories = {};
        create_common_tables(path, chain);
    }
    ~Root() { std::filesystem::remove_all(path); }
};

TEST(StoreRootIndexing, RefusedWhileATableIsOpenElsewhere) {
    Root root;
    ASSERT_TRUE(std::filesystem::exists(root.path / "MA.CDX"));
    // The table stays open throughout index_root, which is what makes the root busy.
    auto other = xbase::Table::open(root.path / "ZAKRES.DBF", {true, true});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    IndexJournal journal = IndexJournal::start(root.path, "");
    RootIndexing r = index_root(root.path, root.chain, journal, {"KASA1", {}, {}, {}});
    EXPECT_EQ(r.busy_table, "ZAKRES.DBF");
    // A refusal keeps every existing index, so MA.CDX is still there afterwards.
    EXPECT_TRUE(r.indexes_kept);
    EXPECT_TRUE(std::filesystem::exists(root.path / "MA.CDX"));
    EXPECT_TRUE(r.tables_done.empty());
}

// BLEDY gets three blank records, and only the middle one has STER "*". Two records remain after
// indexing, so only the marked one is purged.
TEST(StoreRootIndexing, CodeErrorsPurgedAndSuppliersRefilled) {
    Root root;
    {
        auto b = xbase::Table::open(root.path / "BLEDY.DBF", {false, false});
        for (const char* ster : {"", "*", ""}) {
            b.table->append_blank();
            b.table->set_text(b.table->field_or_throw("STER"), ster);
        }
        b.table->close();
        auto d = xbase::Table::open(root.path / "DOSTAWCA.DBF", {false, false});
        // DOSTAWCA is emptied, and indexing must bring it back to 4 records.
        d.table->zap();
        d.table->close();
    }
    IndexJournal journal = IndexJournal::start(root.path, "");
    RootIndexing r = index_root(root.path, root.chain, journal, {"KASA1", {}, {}, {}});
    ASSERT_TRUE(r.ok()) << r.busy_table;
    EXPECT_EQ(xbase::Table::open(root.path / "BLEDY.DBF", {true, true}).table->record_count(), 2u);
    EXPECT_EQ(xbase::Table::open(root.path / "DOSTAWCA.DBF", {true, true}).table->record_count(), 4u);
    EXPECT_TRUE(std::filesystem::exists(root.path / "ETATY.DBF"));
    // After the indexing ETATY.DBF exists and OFERTY.CDX does not.
    EXPECT_FALSE(std::filesystem::exists(root.path / "OFERTY.CDX"));
}

}  // namespace
}  // namespace torva::store
