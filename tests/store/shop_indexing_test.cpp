// The indexing of a shop directory: the order of its tables, the tags asked
// for each, the refusal while a table is in use, and what it purges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "core/seals.h"
#include "store/creator.h"
#include "store/creators.h"
#include "store/shop_indexing.h"
#include "store/upgrades.h"

namespace torva::store {
namespace {

struct Tree {
    std::filesystem::path root;
    Chain chain;
    Shop shop{4};
    std::filesystem::path shop_dir;
    Tree() {
        static std::atomic<int> n{0};
        root = std::filesystem::path(::testing::TempDir()) /
               ("store_shopidx_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(root);
        chain.shops = {shop};
        chain.shop_directories = {"S_4"};
        shop_dir = root / "S_4";
        create_common_tables(root, chain);
        create_shop_tables(root, shop_dir, chain, shop, "SKL04");
    }
    ~Tree() { std::filesystem::remove_all(root); }
    std::unique_ptr<xbase::Table> open(const char* name) {
        auto t = xbase::Table::open(table_file(shop_dir, *find_table(Home::Shop, name), shop.number), {false, false});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << name;
        return std::move(t.table);
    }
};

struct Recorder {
    std::vector<std::pair<std::string, std::vector<Tag>>> calls;
    ShopIndexingOptions options() {
        ShopIndexingOptions o;
        o.today = {2026, 12, 13};
        o.station = "KASA1";
        o.build_tags = [this](xbase::Table& t, const std::vector<Tag>& tags) {
            calls.push_back({t.path().filename().string(), tags});
        };
        return o;
    }
};

TEST(StoreShopIndexing, EveryTableInOrderWithItsTags) {
    Tree tree;
    std::ofstream(tree.shop_dir / "MA4.CDX") << "old index";
    std::ofstream(tree.shop_dir / "X.TMP") << "scratch";
    Recorder rec;
    IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
    ShopIndexing r = index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, rec.options());
    ASSERT_TRUE(r.ok()) << r.busy_table;
    EXPECT_FALSE(std::filesystem::exists(tree.shop_dir / "MA4.CDX"));
    EXPECT_FALSE(std::filesystem::exists(tree.shop_dir / "X.TMP"));
    // The tables the indexing makes when missing are there now.
    for (const char* made : {"RAP_FISK", "ZAMIANY", "KASY", "PARAGONY", "KASOWY", "TOWARY/MA"})
        EXPECT_TRUE(table_exists(tree.shop_dir, *find_table(Home::Shop, made), 4)) << made;
    // Each table's tags are those of its description; the goods cards come
    // after the codes and before the turnover.
    auto pos = [&](const std::string& f) {
        for (std::size_t i = 0; i < r.tables_done.size(); ++i)
            if (r.tables_done[i] == f) return static_cast<long>(i);
        return -1L;
    };
    EXPECT_LT(pos("KODY.DBF"), pos("MA4.DBF"));
    EXPECT_LT(pos("MA4.DBF"), pos("OB4.DBF"));
    EXPECT_EQ(r.tables_done.back(), "FIRMA.DBF");
    EXPECT_EQ(pos("TOWARY.DBF"), -1);  // an ordinary shop has no goods-per-supplier table
    for (const auto& [file, tags_asked] : rec.calls) {
        if (file != "MA4.DBF") continue;
        EXPECT_EQ(tags_asked, tags(*find_table(Home::Shop, "MA{n}"), Stage::Indexing, tree.shop));
    }
    // Every table left has the structure of the indexing.
    for (const char* name : {"MA{n}", "OB{n}", "DOWODY", "GODZINY", "FAKTURY", "KARTY_NR"}) {
        const TableSpec& t = *find_table(Home::Shop, name);
        EXPECT_EQ(*table_structure(table_file(tree.shop_dir, t, 4)), structure(t, Stage::Indexing, tree.chain, tree.shop))
            << name;
    }
}

TEST(StoreShopIndexing, ATableInUseStopsItBeforeAnythingIsErased) {
    Tree tree;
    std::ofstream(tree.shop_dir / "MA4.CDX") << "old index";
    auto other = xbase::Table::open(tree.shop_dir / "HISTORIA.DBF", {true, true});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    Recorder rec;
    IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
    ShopIndexing r = index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, rec.options());
    EXPECT_EQ(r.busy_table, "HISTORIA.DBF");
    EXPECT_TRUE(r.indexes_kept);
    EXPECT_TRUE(std::filesystem::exists(tree.shop_dir / "MA4.CDX"));
    EXPECT_TRUE(rec.calls.empty());
}

TEST(StoreShopIndexing, ChangedDocumentsAreKeptAndTheTurnoverPurgedAtTheSecondRun) {
    Tree tree;
    {
        auto d = tree.open("DOWODY");
        d->append_blank();
        d->set_text(d->field_or_throw("NUMER"), "FV/9");
        d->set_text(d->field_or_throw("DD"), "XYZ");  // no document seals to this
        d->close();
        auto xx = tree.open("XX{n}");
        xx->go(1);
        xx->set_text(xx->field_or_throw("POPRZEDNI"), "20261101");
        xx->close();
        auto ob = tree.open("OB{n}");
        for (auto [date, ro] : {std::pair{"20261020", "p"}, {"20261101", "s"}, {"20261101", "p"}, {"20261105", "r"}}) {
            ob->append_blank();
            ob->set_text(ob->field_or_throw("DATA"), date);
            ob->set_text(ob->field_or_throw("RO"), ro);
        }
        ob->close();
    }
    Recorder rec;
    IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
    ShopIndexing first = index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, rec.options());
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.changed_documents.size(), 1u);
    EXPECT_EQ(first.changed_documents[0].numer.substr(0, 4), "FV/9");
    EXPECT_EQ(tree.open("DOWODY")->record_count(), 1u);
    // The first run only marks the purge; the second one does it.
    EXPECT_TRUE(std::filesystem::exists(tree.shop_dir / "WYWAL.TXT"));
    EXPECT_EQ(tree.open("OB{n}")->record_count(), 4u);
    ShopIndexing second = index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, rec.options());
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.changed_documents.empty());  // the seal column is gone
    auto ob = tree.open("OB{n}");
    EXPECT_EQ(ob->record_count(), 2u);  // the count of the purge date and the later line
    EXPECT_FALSE(std::filesystem::exists(tree.shop_dir / "WYWAL.TXT"));
}

}  // namespace
}  // namespace torva::store
