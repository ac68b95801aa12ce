// The whole tree made from nothing: the root and two shops created and
// indexed, then every table's structure and tags compared with the
// description.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "store/creator.h"
#include "store/creators.h"
#include "store/root_indexing.h"
#include "store/shop_indexing.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "xbase/table.h"

namespace torva::store {
namespace {

// Lists a table's tags as stored on disk. The table is opened shared and read-only, with its index
// only when a .CDX of the same name sits beside it; the path is copied because dbf is const.
std::vector<Tag> tags_on_disk(const std::filesystem::path& dbf) {
    const bool indexed = std::filesystem::exists(std::filesystem::path(dbf).replace_extension(".CDX"));
    auto opened = xbase::Table::open(dbf, {true, true, indexed});
    EXPECT_EQ(opened.status, sys::OpenStatus::Ok) << dbf;
    std::vector<Tag> out;
    if (!opened.table) return out;
    for (const xbase::OrderInfo& o : opened.table->orders())
        out.push_back({o.name, o.key, o.condition, o.unique, o.descending});
    return out;
}

TEST(StoreGoldenTree, TheWholeTreeMatchesTheDescription) {
    // The counter and process id keep repeated runs in one process, or separate processes, from
    // sharing a tree.
    static std::atomic<int> n{0};
    const auto root = std::filesystem::path(::testing::TempDir()) /
                      ("store_golden_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(root);
    Chain chain;
    chain.shops = {{1, false, false}, {2, true, false}};
    chain.shop_directories = {"S_1", "S_2"};

    // The root is created first, then each shop in its S_n directory, with the short name "SKL0"
    // followed by the shop number.
    ASSERT_FALSE(create_common_tables(root, chain).must_end);
    for (const Shop& shop : chain.shops)
        create_shop_tables(root, root / ("S_" + std::to_string(shop.number)), chain, shop, "SKL0" + std::to_string(shop.number));

    // Both indexings get this builder, which ignores its third argument and builds the listed tags
    // as given.
    auto builder = [](xbase::Table& t, const std::vector<Tag>& tags, std::uint64_t) { build_tags(t, tags); };
    {
        // Each indexing runs inside a journal opened for its own directory: the root with an empty
        // prefix, each shop with "S_n/". The journal is ended only after the indexing succeeds.
        IndexJournal journal = IndexJournal::start(root, "");
        RootIndexing r = index_root(root, chain, journal, {"KASA1", builder, {}, {}});
        ASSERT_TRUE(r.ok()) << r.busy_table;
        journal.end();
    }
    for (const Shop& shop : chain.shops) {
        const std::string dir = "S_" + std::to_string(shop.number);
        IndexJournal journal = IndexJournal::start(root, dir + "/");
        ShopIndexingOptions o;
        o.today = {2026, 12, 13};
        o.station = "KASA1";
        o.build_tags = builder;
        ShopIndexing r = index_shop(root, root / dir, chain, shop, journal, o);
        ASSERT_TRUE(r.ok()) << r.busy_table;
        journal.end();
    }

    // Tables that their own routines make when missing, as those routines do.
    ASSERT_TRUE(create_table(root, *find_table(Home::Root, "PRODUC"), chain));
    ASSERT_TRUE(create_table(root, *find_table(Home::Root, "ZM_GRUP"), chain));
    for (const Shop& shop : chain.shops)
        ASSERT_TRUE(create_table(root / ("S_" + std::to_string(shop.number)), *find_table(Home::Shop, "BUFOR"), chain, shop));

    int compared = 0;
    // Each spec is checked wherever it may live, once at the root or in every shop directory.
    // Files that never came into being are skipped, and the count below guards against a run that
    // compares almost nothing.
    for (const TableSpec& t : all_tables()) {
        std::vector<std::pair<std::filesystem::path, Shop>> places;
        if (t.home == Home::Root) {
            places.push_back({root, {}});
        } else {
            for (const Shop& shop : chain.shops) places.push_back({root / ("S_" + std::to_string(shop.number)), shop});
        }
        for (const auto& [home, shop] : places) {
            const std::filesystem::path dbf = table_file(home, t, shop.number);
            if (!std::filesystem::exists(dbf)) continue;
            ++compared;
            // PARAMETR's two switches are the start-up's to add.
            const Stage stage = t.file == "PARAMETR" ? Stage::Create : Stage::Indexing;
            EXPECT_EQ(*table_structure(dbf), structure(t, stage, chain, shop)) << dbf;
            // OFERTY loses its tags to the common indexing; its own code makes them.
            const std::vector<Tag> expected = t.file == "OFERTY" ? std::vector<Tag>{} : tags(t, Stage::Indexing, shop);
            EXPECT_EQ(tags_on_disk(dbf), expected) << dbf;
        }
    }
    EXPECT_GT(compared, 100);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace torva::store
