// The root's and a shop's creators: what they make, what they fill, what
// they upgrade, and that a second run changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include "store/creator.h"
#include "store/creators.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"
#include "tests/store/index_check.h"
#include "tests/store/temp_dir.h"

namespace torva::store {
namespace {

// Reads every regular file under dir, recursively, into a map from its path relative to dir to its
// raw bytes. Two snapshots therefore compare equal only when no file was added, removed or changed
// in content between them.
std::map<std::string, std::string> snapshot_creators(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            files[std::filesystem::relative(e.path(), dir).string()] = s.str();
        }
    return files;
}

// Opens the table exclusively unless shared is set. A failed open is reported as a non-fatal test
// failure naming the path, so the caller goes on with whatever the open returned.
std::unique_ptr<xbase::Table> open(const std::filesystem::path& p, bool shared = false) {
    auto t = xbase::Table::open(p, {shared, false});
    EXPECT_EQ(t.status, sys::OpenStatus::Ok) << p;
    return std::move(t.table);
}

// Collects one field from every record in physical order, 1 to record_count, with trailing spaces
// cut so padded character fields compare with plain strings. A field of only spaces becomes empty,
// because find_last_not_of returns npos and npos + 1 wraps to 0.
std::vector<std::string> column(xbase::Table& t, const char* field) {
    std::vector<std::string> out;
    const int f = t.field_or_throw(field);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        t.go(n);
        std::string v = t.text(f);
        v.erase(v.find_last_not_of(' ') + 1);
        out.push_back(v);
    }
    return out;
}

// Builds a chain whose directory list follows the shop list one to one, so shop number n gets
// "S_n".
Chain chain_of(std::vector<Shop> shops) {
    Chain c;
    c.shops = std::move(shops);
    for (const Shop& s : c.shops) c.shop_directories.push_back("S_" + std::to_string(s.number));
    return c;
}

// Appends one day that sets only DATA and the GODZINA_24 total; every other field stays as
// append_blank left it.
void add_day(xbase::Table& godziny, const char* date, std::int64_t total) {
    godziny.append_blank();
    godziny.set_text(godziny.field_or_throw("DATA"), date);
    godziny.set_scaled(godziny.field_or_throw("GODZINA_24"), total);
}

TEST(StoreCreators, TheRootGetsItsTablesAndChainTotalsFromTheShops) {
    TempDir tmp;
    const Chain chain = chain_of({{1}, {2, true}});
    // S_1 writes 1250 on the shared day, and S_2 writes 1251 plus one more day of 100. The chain
    // totals expected below are therefore 1250 + 1251 = 2501 on the first day and 100 on the
    // second.
    for (auto [dir, days] : {std::pair{"S_1", 0}, std::pair{"S_2", 1}}) {
        ASSERT_TRUE(create_table(tmp.path / dir, *find_table(Home::Shop, "GODZINY"), chain));
        auto g = open(tmp.path / dir / "GODZINY.DBF");
        add_day(*g, "20261201", 1250 + days);
        add_day(*g, "18991231", 7);  // sorts below "19"
        // A record with an empty date, like the one before it, is expected to stay out of the
        // chain totals: OBROTY_R shows only the two proper dates.
        add_day(*g, "", 9);
        if (days) add_day(*g, "20261202", 100);
        g->close();
    }
    // Every spec whose creator is CommonCreator must exist afterwards, and this first run must
    // also report that the points were created.
    CommonCreation made = create_common_tables(tmp.path, chain);
    EXPECT_FALSE(made.must_end);
    EXPECT_TRUE(made.points_created);
    for (const TableSpec& t : all_tables()) {
        if (t.created_by == Creator::CommonCreator) {
            EXPECT_TRUE(table_exists(tmp.path, t)) << t.file;
        }
    }

    // Each day row holds one column per shop, named after its directory, plus RAZEM, their sum.
    auto totals = open(tmp.path / "OBROTY_R.DBF");
    EXPECT_EQ(column(*totals, "DATA"), (std::vector<std::string>{"20261201", "20261202"}));
    totals->go(1);
    EXPECT_EQ(totals->scaled(totals->field_or_throw("S_1")), 1250);
    EXPECT_EQ(totals->scaled(totals->field_or_throw("S_2")), 1251);
    EXPECT_EQ(totals->scaled(totals->field_or_throw("RAZEM")), 2501);
    totals->go(2);
    EXPECT_EQ(totals->scaled(totals->field_or_throw("RAZEM")), 100);
    totals->close();
    EXPECT_EQ(testing::stale_tags(tmp.path / "OBROTY_R.DBF"), std::vector<std::string>{})
        << "the chain totals are filled with their index kept";

    // A second run over the finished tree must create nothing and report no points. It must also
    // leave the bytes of every file as they were.
    const auto first = snapshot_creators(tmp.path);
    made = create_common_tables(tmp.path, chain);
    EXPECT_TRUE(made.created.empty());
    EXPECT_FALSE(made.points_created);
    EXPECT_EQ(snapshot_creators(tmp.path), first);
}

TEST(StoreCreators, ANewShopInTheListGetsItsColumnsAtTheNextStart) {
    TempDir tmp;
    create_common_tables(tmp.path, chain_of({{1}}));
    {
        // One record with a CENA_D1 price, which must survive the restructuring that a new shop
        // brings.
        auto ma = open(tmp.path / "MA.DBF");
        ma->append_blank();
        ma->set_text(ma->field_or_throw("KOD"), "00001");
        ma->set_scaled(ma->field_or_throw("CENA_D1"), 199);
        ma->close();
    }
    // Adding shop 7 must reshape MA and PUNKTY on this start, with no upgrade left waiting. Both
    // structures must equal the Start-stage structure computed for the bigger chain.
    const Chain bigger = chain_of({{1}, {7}});
    CommonCreation made = create_common_tables(tmp.path, bigger);
    EXPECT_TRUE(made.upgrades_waiting.empty());
    EXPECT_EQ(*table_structure(tmp.path / "MA.DBF"),
              structure(*find_table(Home::Root, "MA"), Stage::Start, bigger));
    EXPECT_EQ(*table_structure(tmp.path / "PUNKTY.DBF"),
              structure(*find_table(Home::Root, "PUNKTY"), Stage::Start, bigger));
    auto ma = open(tmp.path / "MA.DBF");
    ASSERT_EQ(ma->record_count(), 1u);
    ma->go(1);
    EXPECT_EQ(ma->scaled(ma->field_or_throw("CENA_D1")), 199);
    // MARZA7 is the column the test expects for the new shop number 7.
    EXPECT_EQ(ma->field_index("MARZA7") >= 0, true);
}

TEST(StoreCreators, AGoodsBaseHeldElsewhereEndsTheProgram) {
    TempDir tmp;
    sys::FrozenClock clock({{2026, 12, 13}, 9, 0, 0});  // the 5-second wait passes at once
    create_common_tables(tmp.path, chain_of({{1}}));
    // This exclusive, writable open is held until the test ends. The second run therefore finds
    // MA.DBF taken, names it in busy_table and asks the program to end.
    auto held = xbase::Table::open(tmp.path / "MA.DBF", {false, false});
    ASSERT_EQ(held.status, sys::OpenStatus::Ok);
    CommonCreation made = create_common_tables(tmp.path, chain_of({{1}}));
    EXPECT_TRUE(made.must_end);
    EXPECT_EQ(made.busy_table, "MA.DBF");
}

TEST(StoreCreators, ANewShopIsMadeWholeAndMarkedForIndexing) {
    TempDir tmp;
    const Chain chain = chain_of({{4}});
    create_common_tables(tmp.path, chain);
    const auto shop_dir = tmp.path / "S_4";
    // A freshly created shop is expected to ask for reindexing.
    ShopCreation made = create_shop_tables(tmp.path, shop_dir, chain, {4}, "SKL04");
    EXPECT_FALSE(made.must_end);
    EXPECT_TRUE(made.reindex);
    for (const TableSpec& t : all_tables()) {
        // table_exists is given the shop number, so tables whose file names are built from it,
        // such as XX4.DBF, are looked up under shop 4's names.
        if (t.home == Home::Shop && (t.created_by == Creator::ShopCreator || t.created_by == Creator::CardTables)) {
            EXPECT_TRUE(table_exists(shop_dir, t, 4)) << t.file;
        }
    }
    auto header = open(shop_dir / "XX4.DBF");
    EXPECT_EQ(column(*header, "SKROT"), (std::vector<std::string>{"SKL04"}));
    header->close();

    // A second run changes nothing and asks for no indexing.
    const auto first = snapshot_creators(tmp.path);
    made = create_shop_tables(tmp.path, shop_dir, chain, {4}, "SKL04");
    EXPECT_FALSE(made.reindex);
    EXPECT_TRUE(made.created.empty());
    EXPECT_EQ(snapshot_creators(tmp.path), first);

    // A shop that lost only its header gets a new one and no indexing.
    std::filesystem::remove(shop_dir / "XX4.DBF");
    // Only XX4.DBF is missing, so it alone must appear in created. Recreating just the header must
    // not trigger indexing, even with a new short name.
    made = create_shop_tables(tmp.path, shop_dir, chain, {4}, "NOWY1");
    EXPECT_EQ(made.created, (std::vector<std::string>{"XX4.DBF"}));
    EXPECT_FALSE(made.reindex);
}

TEST(StoreCreators, AnOldInvoiceTableTakesTwoStartsAndKeepsItsRecords) {
    TempDir tmp;
    const Chain chain = chain_of({{4}});
    create_common_tables(tmp.path, chain);
    const auto shop_dir = tmp.path / "S_4";
    create_shop_tables(tmp.path, shop_dir, chain, {4}, "SKL04");
    // Replace the invoice table by one of an older version, without KWOTA_3.
    std::filesystem::remove(shop_dir / "FAKTURY.DBF");
    {
        // The old layout has only CZY_V and NUMER, so field 1 written below is NUMER.
        auto old = xbase::Table::create(shop_dir / "FAKTURY.DBF", {{"CZY_V", 'C', 1}, {"NUMER", 'C', 10}});
        for (const char* n : {"1/2026", "2/2026"}) {
            old.table->append_blank();
            old.table->set_text(1, n);
        }
        old.table->close();
    }
    // The first start is expected to move the old table aside as FAKTURY.DB and end the program.
    // The second start rebuilds FAKTURY.DBF with current fields such as KWOTA_3, copies both
    // numbers back, deletes the .DB file and lists the table as recovered.
    ShopCreation first = create_shop_tables(tmp.path, shop_dir, chain, {4}, "SKL04");
    EXPECT_TRUE(first.must_end);
    EXPECT_FALSE(std::filesystem::exists(shop_dir / "FAKTURY.DBF"));
    EXPECT_TRUE(std::filesystem::exists(shop_dir / "FAKTURY.DB"));

    ShopCreation second = create_shop_tables(tmp.path, shop_dir, chain, {4}, "SKL04");
    EXPECT_FALSE(second.must_end);
    EXPECT_TRUE(second.reindex);
    EXPECT_EQ(second.recovered, (std::vector<std::string>{"FAKTURY.DBF"}));
    EXPECT_FALSE(std::filesystem::exists(shop_dir / "FAKTURY.DB"));
    auto faktury = open(shop_dir / "FAKTURY.DBF");
    EXPECT_GE(faktury->field_index("KWOTA_3"), 0);
    EXPECT_EQ(column(*faktury, "NUMER"), (std::vector<std::string>{"1/2026", "2/2026"}));
}

TEST(StoreCreators, UnitsAreCompletedOnlyWithoutKPL) {
    // In the third case SZT, KG and m2 are not added again although the stored spellings differ in
    // case, so the check for an existing unit is expected to ignore case. In the empty case all
    // seven units are written in their default spelling.
    struct Case {
        const char* name;
        std::vector<std::string> units;
        std::vector<std::string> expected;
    } cases[] = {
        {"KPL present: nothing else matters", {"szt", "KPL"}, {"szt", "KPL"}},
        {"kpl in lower case counts", {"kpl"}, {"kpl"}},
        {"the missing ones appended", {"szt", "kg ", "M2"}, {"szt", "kg", "M2", "L", "OP.", "KPL", "m3"}},
        {"an empty table", {}, {"SZT", "KG", "L", "OP.", "KPL", "m2", "m3"}},
    };
    // Each case gets its own directory and a one-field JEDNOSTK table three wide. Results are
    // compared after trailing spaces are cut, so the stored "kg " matches the expected "kg".
    for (const Case& c : cases) {
        TempDir tmp;
        {
            auto t = xbase::Table::create(tmp.path / "JEDNOSTK.DBF", {{"JEDNOSTKA", 'C', 3}});
            for (const std::string& u : c.units) {
                t.table->append_blank();
                t.table->set_text(0, u);
            }
            t.table->close();
        }
        EXPECT_TRUE(complete_units(tmp.path)) << c.name;
        auto t = open(tmp.path / "JEDNOSTK.DBF");
        EXPECT_EQ(column(*t, "JEDNOSTKA"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace torva::store
