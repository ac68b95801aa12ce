// The indexing of a shop directory: the order of its tables, the tags asked
// for each, the refusal while a table is in use, and what it purges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>

#include "core/seals.h"
#include "store/creator.h"
#include "store/creators.h"
#include "store/shop_indexing.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "tests/store/barcode_fixture.h"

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
    struct Call {
        std::string file;
        std::vector<Tag> tags;
        std::uint64_t every;  // records between two progress calls
    };
    std::vector<Call> calls;
    ShopIndexingOptions options() {
        ShopIndexingOptions o;
        o.today = {2026, 12, 13};
        o.station = "KASA1";
        o.build_tags = [this](xbase::Table& t, const std::vector<Tag>& tags, std::uint64_t every) {
            calls.push_back({t.path().filename().string(), tags, every});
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
    for (const auto& [file, tags_asked, every] : rec.calls) {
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

TEST(StoreShopIndexing, BarcodesNamingKodUsunTwiceComeOutWithOneEveryValueAndTheirTags) {
    // The rows the purge keeps, then one it deletes (a blank barcode
    // waiting to be sent).
    const std::vector<BarcodeRow> kept = {
        {"00012", "5901234123457", "", "", "5901234123457"},
        {"00012", "5909990000017", "", "d", ""},
        {"00340", "2900001000004", "5900000000001", "*", "5999999999999"},
    };
    std::vector<BarcodeRow> rows = kept;
    rows.push_back({"00077", "", "", "d", "5900000000002"});
    for (bool repeat : {true, false}) {
        SCOPED_TRACE(repeat ? "KOD_USUN twice" : "sound");
        Tree tree;
        make_barcodes(tree.shop_dir / "KODY.DBF", rows, repeat);
        IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
        ShopIndexingOptions o;
        o.today = {2026, 12, 13};
        o.station = "KASA1";
        ShopIndexing r = index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, o);
        ASSERT_TRUE(r.ok()) << r.busy_table;
        journal.end();
        expect_barcodes(tree.shop_dir / "KODY.DBF", kept);
        for (const char* gone : {"CLIP.DBF", "KODY.DB"})
            EXPECT_FALSE(std::filesystem::exists(tree.shop_dir / gone)) << gone;

        auto t = xbase::Table::open(tree.shop_dir / "KODY.DBF", {.shared = false, .open_index = true});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        auto count = [&](const char* tag) {
            EXPECT_TRUE(t.table->set_order(tag)) << tag;
            int n = 0;
            for (t.table->go_top(); !t.table->eof(); t.table->skip()) ++n;
            return n;
        };
        EXPECT_EQ(count("KOD_Z"), 3);
        EXPECT_EQ(count("KOD_K"), 3);
        EXPECT_EQ(count("KOD_D"), 1);  // the barcode waiting to be sent
        t.table->set_order("KOD_K");
        EXPECT_TRUE(t.table->seek("5909990000017"));
    }
}

TEST(StoreShopIndexing, ProgressComesInThirdsOfTheGoodsCardsAndInFixedStepsElsewhere) {
    Tree tree;
    auto fill = [&](const char* name, int records) {
        auto t = tree.open(name);
        const int kod = t->field_or_throw(name == std::string("KODY") ? "KOD_K" : "KOD");
        for (int i = 1; i <= records; ++i) {
            t->append_blank();
            t->set_text(kod, std::to_string(10000 + i));
        }
        t->close();
    };
    fill("MA{n}", 10);
    fill("KODY", 600);
    Recorder rec;
    IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
    ASSERT_TRUE(index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, rec.options()).ok());
    std::map<std::string, std::uint64_t> every;
    for (const auto& c : rec.calls) every[c.file] = c.every;
    EXPECT_EQ(every["MA4.DBF"], 3u);   // a third of 10 cards
    EXPECT_EQ(every["KODY.DBF"], 20u);  // 600 barcodes: 20 still gives each of the 28 cells its call
    EXPECT_EQ(every["OB4.DBF"], 2u);   // empty

    // The interval reaches the builds: every third card, and the end.
    auto ma = tree.open("MA{n}");
    std::vector<std::uint64_t> calls;
    build_tags(*ma, {{"KOD", "KOD", "", false, false}}, every["MA4.DBF"],
               [&](std::uint64_t done, std::uint64_t total) {
                   EXPECT_EQ(total, 10u);
                   calls.push_back(done);
               });
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{3, 6, 9, 10}));
}

TEST(StoreShopIndexing, ProgressIntervalOfEachKindOfTable) {
    const TableSpec& goods_base = *find_table(Home::Root, "MA");
    const TableSpec& cards = *find_table(Home::Shop, "MA{n}");
    const TableSpec& goods_list = *find_table(Home::Shop, "TOWARY/MA");
    const TableSpec& history = *find_table(Home::Shop, "HISTORIA");
    struct Case {
        const TableSpec* table;
        std::uint64_t records, every;
    };
    const Case cases[] = {
        {&goods_base, 0, 1},     {&goods_base, 2, 1},     {&goods_base, 200000, 66666},
        {&cards, 3, 1},          {&cards, 100, 33},       {&goods_list, 100, 2},
        {&history, 0, 2},        {&history, 279, 2},      {&history, 280, 10},
        {&history, 839, 20},     {&history, 840, 30},     {&history, 2800, 100},
        {&history, 14000, 500},  {&history, 28000, 1000}, {&history, 100001, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_interval(*c.table, c.records), c.every) << c.table->file << " " << c.records;
}

// A run that dies while a table's tags are built leaves the journal naming
// that table where its file is, so the next run repairs that very file: a
// table in a sub-directory of the shop, and the common DOSTAWCA the shop's
// indexing builds in the root.
TEST(StoreShopIndexing, ARunThatDiesMidTableLeavesTheJournalNamingItsFile) {
    struct Case {
        const char* dies_at;  // the file, relative to the root
        const char* alias;
    } cases[] = {{"S_4/GRAFIKA/LOG.DBF", "LOG"}, {"S_4/TOWARY/MA.DBF", "MA"}, {"DOSTAWCA.DBF", "DOSTAWCA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dies_at);
        Tree tree;
        const std::filesystem::path target = tree.root / c.dies_at;
        ShopIndexingOptions o;
        o.today = {2026, 12, 13};
        o.station = "KASA1";
        o.build_tags = [&](xbase::Table& t, const std::vector<Tag>&, std::uint64_t) {
            if (std::filesystem::equivalent(t.path(), target)) throw std::runtime_error("the run dies");
        };
        {
            IndexJournal dying = IndexJournal::start(tree.root, "S_4/");
            EXPECT_THROW(index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, dying, o), std::runtime_error);
        }
        std::filesystem::path cdx = target;
        std::ofstream(cdx.replace_extension(".CDX")) << "half-built index";
        IndexJournal next = IndexJournal::start(tree.root, "S_4/");
        ASSERT_TRUE(next.repaired());
        EXPECT_EQ(*next.repaired(), c.alias);
        EXPECT_FALSE(std::filesystem::exists(cdx)) << "the index of the very table the run died on is gone";
    }
}

}  // namespace
}  // namespace torva::store

namespace torva::store {
namespace {

// Goods cards made before SKROT_2 existed: the indexing inserts it after
// SKROT and fills it with the newer registers' form of SKROT, reporting its
// progress; cards that had it already keep their names.
TEST(StoreShopIndexing, TheGoodsCardsGetSkrot2FilledFromSkrot) {
    Tree tree;
    const std::filesystem::path ma = tree.shop_dir / "MA4.DBF";
    auto fill = [&](std::initializer_list<const char*> skroty) {
        auto t = xbase::Table::open(ma, {false, false});
        for (const char* s : skroty) {
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("KOD"), "1");
            t.table->set_text(t.table->field_or_throw("SKROT"), s);
        }
        t.table->close();
    };
    auto skrot2 = [&] {
        std::vector<std::string> out;
        auto t = xbase::Table::open(ma, {false, false});
        for (t.table->go_top(); !t.table->eof(); t.table->skip())
            out.push_back(t.table->text(t.table->field_or_throw("SKROT_2")));
        return out;
    };
    // An old table: no SKROT_2 (and no KOD_TORVA, which the indexing also adds).
    auto old_structure = [&](bool with_skrot_2) {
        std::vector<xbase::FieldSpec> fields;
        auto t = xbase::Table::open(ma, {false, false});
        for (const auto& f : t.table->structure())
            if ((with_skrot_2 || f.name != "SKROT_2") && f.name != "KOD_TORVA") fields.push_back(f);
        t.table->close();
        core::przebuduj_tabele(ma, fields).tabela->close();
    };
    fill({"Mleko 2%", "chleb   razowy"});
    old_structure(false);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    Recorder rec;
    ShopIndexingOptions o = rec.options();
    o.name_fill = [&](std::uint64_t done, std::uint64_t total) { steps.emplace_back(done, total); };
    {
        IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
        ASSERT_TRUE(index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, o).ok());
    }
    EXPECT_EQ(skrot2(), (std::vector<std::string>{"MLEKO 2     ", "CHLEB RAZOWY"}));
    EXPECT_EQ(steps.back(), (std::pair<std::uint64_t, std::uint64_t>{2, 2}));
    auto fields = xbase::Table::open(ma, {false, false}).table->structure();
    auto at = [&](const char* n) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == n) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(at("SKROT_2"), at("SKROT") + 1);

    // A table that has SKROT_2 and is rebuilt for another field keeps it.
    {
        auto t = xbase::Table::open(ma, {false, false});
        t.table->go(1);
        t.table->set_text(t.table->field_or_throw("SKROT_2"), "WLASNA");
        t.table->close();
    }
    old_structure(true);
    {
        IndexJournal journal = IndexJournal::start(tree.root, "S_4/");
        ASSERT_TRUE(index_shop(tree.root, tree.shop_dir, tree.chain, tree.shop, journal, o).ok());
    }
    EXPECT_EQ(skrot2()[0], "WLASNA      ");
}

}  // namespace
}  // namespace torva::store
