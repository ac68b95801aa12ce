// The purges of the indexing: which records stay, in their order, and that
// the table under its name is always whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "store/table_purge.h"
#include "tests/store/temp_dir.h"

namespace torva::store {
namespace {

// A row: the field values in order; a leading "*" marks it deleted.
using Row = std::vector<std::string>;

// Builds a table at path with the given fields and returns it still open. Each row appends a blank
// record; a leading "*" deletes that record, and the remaining values fill fields 0, 1, and so on.
// For example, {"*", "00002", "B"} gives a deleted record with field 0 "00002" and field 1 "B".
// One commit at the end writes all the rows together.
std::unique_ptr<xbase::Table> make_table(const std::filesystem::path& path,
                                         const std::vector<xbase::FieldSpec>& fields,
                                         const std::vector<Row>& rows) {
    auto made = xbase::Table::create(path, fields);
    EXPECT_EQ(made.status, sys::OpenStatus::Ok);
    for (const Row& row : rows) {
        made.table->append_blank();
        std::size_t first = 0;
        // Only a "*" in the first position marks deletion. A "*" anywhere later is written as an
        // ordinary field value, as the STER column of the code-errors case shows.
        if (!row.empty() && row[0] == "*") {
            made.table->delete_record();
            first = 1;
        }
        for (std::size_t i = first; i < row.size(); ++i)
            made.table->set_text(static_cast<int>(i - first), row[i]);
    }
    made.table->commit();
    return std::move(made.table);
}

// The value of field 0 of every record, "*" in front of a deleted one.
std::vector<std::string> first_fields(xbase::Table& t) {
    // Lists every record, deleted ones included, so a test can tell a purge that only marks
    // records from one that removes them.
    std::vector<std::string> out;
    // Deleted records must stay visible here, or they would be skipped and the "*" prefix could
    // never appear.
    t.set_hide_deleted(false);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        t.go(n);
        std::string v = t.text(0);
        // Character fields come back padded to their width, so "S1" in a width-6 field reads "S1
        // ". An all-blank field gives npos, and npos + 1 wraps to 0, so the whole value is erased
        // and an empty string is listed.
        v.erase(v.find_last_not_of(' ') + 1);
        out.push_back((t.deleted() ? "*" : "") + v);
    }
    return out;
}

// The history keeps at most 100001 records and drops the oldest ones. With 100002 records, record
// 1 goes, the first kept record holds 2 and the last still holds 100002. trim_history returns true
// only when something was removed, so it returns false for both 100000 and 100001.
TEST(StorePurge, HistoryKeepsItsLast100001Records) {
    TempDir tmp;
    struct Case {
        std::uint32_t records;
        std::uint32_t kept;
        std::uint32_t first_kept;
    } cases[] = {{100'000, 100'000, 1}, {100'001, 100'001, 1}, {100'002, 100'001, 2}};
    for (const Case& c : cases) {
        const auto path = tmp.path / ("HISTORIA" + std::to_string(c.records) + ".DBF");
        auto t = make_table(path, {{"PARAGON", 'C', 6}}, {});
        // PARAGON is numbered 1..records in append order, so a record's value shows where it
        // started.
        for (std::uint32_t i = 1; i <= c.records; ++i) {
            t->append_blank();
            t->set_text(0, std::to_string(i));
        }
        t->commit();
        EXPECT_EQ(trim_history(t, tmp.path / "STACJA1.DBF"), c.records != c.kept) << c.records;
        ASSERT_EQ(t->record_count(), c.kept) << c.records;
        t->go(1);
        // stoul stops at the field's trailing padding, so "2     " reads as 2.
        EXPECT_EQ(std::stoul(t->text(0)), c.first_kept) << c.records;
        t->go_bottom();
        EXPECT_EQ(std::stoul(t->text(0)), c.records) << c.records;
        // The scratch table passed to the purge must be gone afterwards, whether or not anything
        // was removed.
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "STACJA1.DBF"));
        t->close();
    }
}

// The cutoff is 2026-11-29. Out of stock keeps only dates after the cutoff, so 20261129 itself
// goes. It does nothing when the first record is not older than the cutoff, even if later records
// are. Turnover keeps two of the three cutoff-day records and leaves the deleted later record
// marked. Code errors keeps records whose STER is blank. Goods cards drops deleted records and
// blank codes. Freed codes compacts the table only when its first record is deleted, and otherwise
// returns false with the deleted record still in place.
TEST(StorePurge, EachPurgeKeepsWhatItShould) {
    TempDir tmp;
    const sys::Date cutoff{2026, 11, 29};
    struct Case {
        const char* name;
        std::vector<xbase::FieldSpec> fields;
        std::vector<Row> rows;
        // The purge takes the table's owning pointer by reference, so it may replace the open
        // table. Some cases also check its returned flag inside the lambda.
        std::function<void(std::unique_ptr<xbase::Table>&, const std::filesystem::path&)> purge;
        // The expected field-0 listing in record order, in the form first_fields produces: "*"
        // marks a deleted record and "" marks a blank value.
        std::vector<std::string> kept;
    } cases[] = {
        {"out of stock: only after the cutoff",
         {{"DATA", 'C', 8}},
         {{"20261101"}, {"20261129"}, {"20261130"}, {"20261115"}, {"20261212"}},
         [&](auto& t, auto& s) { purge_out_of_stock(t, cutoff, s); },
         {"20261130", "20261212"}},
        {"out of stock: untouched while the first record is recent",
         {{"DATA", 'C', 8}},
         {{"20261129"}, {"20261101"}},
         [&](auto& t, auto& s) { EXPECT_FALSE(purge_out_of_stock(t, cutoff, s)); },
         {"20261129", "20261101"}},
        {"turnover: after the purge date, and that day's stocktaking counts",
         {{"DATA", 'C', 8}, {"RO", 'C', 1}},
         {{"20261128", "s"}, {"20261129", "p"}, {"20261129", "s"}, {"20261129", "S"}, {"20261130", "r"},
          {"*", "20261201", "p"}},
         [&](auto& t, auto& s) { purge_turnover(t, cutoff, s); },
         {"20261129", "20261129", "20261130", "*20261201"}},
        {"code errors: empty STER only",
         {{"VEDUV", 'C', 6}, {"KOD", 'C', 5}, {"STER", 'C', 1}},
         {{"S1", "00001", ""}, {"S1", "00002", "*"}, {"S2", "00003", " "}},
         [&](auto& t, auto& s) { purge_code_errors(t, s); },
         {"S1", "S2"}},
        {"extra barcodes",
         {{"KOD_Z", 'C', 5}, {"KOD_K", 'C', 13}, {"KOD_USUN", 'C', 13}, {"W_KASIE", 'C', 1}},
         {{"00001", "590", "", ""},
          {"", "", "", ""},
          {"00003", "", "", "d"},
          {"00004", "", "", "k"},
          {"*", "00005", "591", "", ""},
          {"", "592", "", "d"}},
         [&](auto& t, auto& s) { purge_extra_barcodes(t, s); },
         {"00001", "00004", ""}},
        {"goods cards: deleted ones and blank codes",
         {{"KOD", 'C', 5}, {"NAZWA", 'C', 30}},
         {{"00001", "A"}, {"*", "00002", "B"}, {"", "C"}, {"00004", "D"}},
         [&](auto& t, auto& s) { purge_goods_cards(t, s); },
         {"00001", "00004"}},
        {"freed codes: packed when the first record is deleted",
         {{"KOD", 'C', 5}, {"STER", 'C', 1}},
         {{"*", "00001", ""}, {"00002", ""}, {"*", "00003", ""}},
         [&](auto& t, auto& s) { EXPECT_TRUE(purge_freed_codes(t, s)); },
         {"00002"}},
        {"freed codes: left when the first record is live",
         {{"KOD", 'C', 5}, {"STER", 'C', 1}},
         {{"00001", ""}, {"*", "00002", ""}},
         [&](auto& t, auto& s) { EXPECT_FALSE(purge_freed_codes(t, s)); },
         {"00001", "*00002"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, T0.DBF, T1.DBF and so on, but all cases share one scratch
        // path.
        const auto path = tmp.path / ("T" + std::to_string(n++) + ".DBF");
        auto t = make_table(path, c.fields, c.rows);
        c.purge(t, tmp.path / "STACJA1.DBF");
        EXPECT_EQ(first_fields(*t), c.kept) << c.name;
        // Whatever the purge does with the table, the caller's table must still sit at the
        // original path, opened without sharing.
        EXPECT_EQ(t->path(), path) << c.name;
        EXPECT_FALSE(t->shared()) << c.name;
        t->close();
    }
}

// STACJA1.DBF already exists with one field X, and the purge must still succeed. The checks show
// its result has the purged table's three fields and its data, not the leftover's.
TEST(StorePurge, ALeftoverScratchFromAStoppedRunIsNoObstacle) {
    TempDir tmp;
    // A run stopped while copying left a half scratch table behind; the
    // table itself is whole.
    make_table(tmp.path / "STACJA1.DBF", {{"X", 'C', 1}}, {{"a"}})->close();
    auto t = make_table(tmp.path / "BLEDY.DBF", {{"VEDUV", 'C', 6}, {"KOD", 'C', 5}, {"STER", 'C', 1}},
                        {{"S1", "1", ""}, {"S2", "2", "*"}});
    purge_code_errors(t, tmp.path / "STACJA1.DBF");
    // The record with STER "*" is removed and only S1 stays.
    EXPECT_EQ(first_fields(*t), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(t->structure().size(), 3u);
}

}  // namespace
}  // namespace torva::store
