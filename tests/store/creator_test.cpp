// Making missing tables: every table comes out with the structure and the
// seed rows of its description, and a table that is there is left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include "store/creator.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::store {
namespace {

using namespace torva::text::literals;

// A fresh directory per instance, named by the process id and a counter shared by all instances,
// so parallel test processes and several instances in one test never get the same path; it is
// removed again when the instance is destroyed.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static std::atomic<int> n{0};
        path = std::filesystem::path(::testing::TempDir()) /
               ("store_creator_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // Clears anything left under the same name by an earlier run before the directory is made.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Reads the whole file in binary mode, so bytes come back without newline translation and can be
// compared exactly.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under a directory with its bytes, by relative path.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    // Keys are paths relative to the directory, so two snapshots taken of the same root compare
    // equal; only regular files are recorded, not directories.
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = read_file(e.path());
    return files;
}

Chain two_shops() {
    Chain c;
    c.shops = {{1, false, false}, {2, true, false}};
    c.shop_directories = {"S_1", "S_2"};
    return c;
}

// Opens the table and lists its fields as name, type, length and decimals; if the open fails the
// EXPECT records it and the empty result makes the caller's comparison fail instead of
// dereferencing a null table.
std::vector<Field> read_structure(const std::filesystem::path& file) {
    auto opened = xbase::Table::open(file, {false, true});
    EXPECT_EQ(opened.status, sys::OpenStatus::Ok) << file;
    std::vector<Field> out;
    if (!opened.table) return out;
    for (const xbase::FieldInfo& f : opened.table->fields())
        out.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    return out;
}

// Creates every table that the system makes, in a root and in one shop.
void create_everything(const std::filesystem::path& root, const Chain& chain, const Shop& shop) {
    // Tables without fields are skipped; root tables go into the root, shop tables into S_<number>
    // only where applies accepts the shop, with "SKL01" passed on, which the seed test later finds
    // in XX{n}.SKROT.
    for (const TableSpec& t : all_tables()) {
        if (t.fields.empty()) continue;
        if (t.home == Home::Root)
            create_table(root, t, chain);
        else if (applies(t.shops, shop))
            create_table(root / ("S_" + std::to_string(shop.number)), t, chain, shop, "SKL01");
    }
}

TEST(StoreCreator, EveryTableGetsTheStructureOfItsDescription) {
    TempDir tmp;
    const Chain chain = two_shops();
    // Both shops are made in the same root, so the root tables are created on the first pass and
    // met again, already present, on the second.
    for (const Shop& shop : {Shop{1, false, false}, Shop{2, true, true}}) {
        create_everything(tmp.path, chain, shop);
        const auto shop_dir = tmp.path / ("S_" + std::to_string(shop.number));
        for (const TableSpec& t : all_tables()) {
            if (t.fields.empty() || (t.home == Home::Shop && !applies(t.shops, shop))) continue;
            const auto home = t.home == Home::Root ? tmp.path : shop_dir;
            // The file on disk must match the description's structure at Stage::Create for that
            // chain and shop.
            EXPECT_EQ(read_structure(table_file(home, t, shop.number)),
                      structure(t, Stage::Create, chain, shop))
                << dbf_path(t, shop.number);
        }
    }
}

// Checks the seed rows for shop 2: the record count of each table and the text of one field in one
// record.
TEST(StoreCreator, SeedRowsAreWritten) {
    TempDir tmp;
    const Chain chain = two_shops();
    const Shop shop{2, true, false};
    create_everything(tmp.path, chain, shop);

    struct Case {
        const char* table;
        Home home;
        std::uint32_t records;
        const char* field;
        std::uint32_t recno;
        std::string text;  // the field's bytes, blanks cut at the end
    } cases[] = {
        {"JEDNOSTK", Home::Root, 7, "JEDNOSTKA", 4, "M2"},
        {"ZAKRES", Home::Root, 1, "GRANICA", 1, " 4000"},
        {"DOSTAWCA", Home::Root, 4, "NAZWA", 1, std::string("SPRZEDAŻ PRZEZ KASY"_mz)},
        {"DOSTAWCA", Home::Root, 4, "SKROT", 4, "SPIS"},
        {"ZAPLATY", Home::Root, 3, "SPOSOB", 3, std::string("KARTĄ"_mz)},
        {"STOISKA", Home::Root, 1, "NAZWA", 1, "STOISKO NR 1"},
        {"PARAMETR", Home::Root, 1, "PRODUCENT", 1, ""},
        {"XX{n}", Home::Shop, 1, "NAZWA", 1, "VEDUV Nr 2"},
        {"XX{n}", Home::Shop, 1, "MAGAZYN", 1, "     2"},
        {"XX{n}", Home::Shop, 1, "WERSJA", 1, "  6"},
        {"XX{n}", Home::Shop, 1, "SKROT", 1, "SKL01"},
        {"SALDO", Home::Shop, 1, "DATA", 1, ""},
        {"MA{n}", Home::Shop, 0, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        const TableSpec* t = find_table(c.home, c.table);
        ASSERT_NE(t, nullptr) << c.table;
        const auto home = c.home == Home::Root ? tmp.path : tmp.path / "S_2";
        auto opened = xbase::Table::open(table_file(home, *t, shop.number), {false, true});
        ASSERT_EQ(opened.status, sys::OpenStatus::Ok) << c.table;
        xbase::Table& table = *opened.table;
        EXPECT_EQ(table.record_count(), c.records) << c.table;
        // A null field means only the record count is checked, as for the empty MA{n}.
        if (!c.field) continue;
        table.go(c.recno);
        std::string got = table.text(table.field_or_throw(c.field));
        // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and compares equal to "".
        got.erase(got.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, c.text) << c.table << "." << c.field;
    }
}

TEST(StoreCreator, RunningTwiceChangesNothing) {
    TempDir tmp;
    const Chain chain = two_shops();
    const Shop shop{1, false, true};
    create_everything(tmp.path, chain, shop);
    const auto first = snapshot(tmp.path);
    // More than 60 files proves the first run really made the tables, so the comparison is not
    // between two empty maps.
    ASSERT_GT(first.size(), 60u);
    create_everything(tmp.path, chain, shop);
    EXPECT_EQ(snapshot(tmp.path), first);
}

TEST(StoreCreator, AnExistingTableIsLeftAsItIs) {
    TempDir tmp;
    const Chain chain = two_shops();
    // A goods base written by someone else, in lower case and with another
    // structure: the creator must neither replace nor empty it.
    {
        auto made = xbase::Table::create(tmp.path / "ma.dbf", {{"KOD", 'C', 5}});
        ASSERT_EQ(made.status, sys::OpenStatus::Ok);
        made.table->append_blank();
        made.table->set_text(0, "00001");
        made.table->close();
    }
    const auto before = read_file(tmp.path / "ma.dbf");
    // create_table returns false for a table that is already there, even under a lower-case name
    // with another structure.
    EXPECT_FALSE(create_table(tmp.path, *find_table(Home::Root, "MA"), chain));
    EXPECT_EQ(read_file(tmp.path / "ma.dbf"), before);
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "MA.DBF"));
    // Nothing of the attempt is left behind.
    EXPECT_EQ(snapshot(tmp.path).size(), 1u);
}

// The table's path, subdirectory included, is placed under the given directory with ".DBF"
// appended.
TEST(StoreCreator, TablesOfSubDirectoriesGetTheirDirectory) {
    TempDir tmp;
    const Shop shop{3};
    for (const char* path : {"GRAFIKA/LOG", "TOWARY/MA", "TOWARY/KODY_D"}) {
        const TableSpec* t = find_table(Home::Shop, path);
        ASSERT_NE(t, nullptr) << path;
        EXPECT_TRUE(create_table(tmp.path, *t, {}, shop)) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp.path / (std::string(path) + ".DBF"))) << path;
    }
}

TEST(StoreCreator, ShopDirectoriesAreTheSubDirectoriesNamedS) {
    TempDir tmp;
    // SKLEP and the plain file S_3 are not listed; s_10 comes back as S_10, and S_10 sorts after
    // S_2 by number.
    for (const char* d : {"S_2", "s_10", "SKLEP", "S_1"}) std::filesystem::create_directories(tmp.path / d);
    std::ofstream(tmp.path / "S_3") << "a file, not a directory";
    EXPECT_EQ(shop_directories(tmp.path), (std::vector<std::string>{"S_1", "S_2", "S_10"}));
}

}  // namespace
}  // namespace torva::store
