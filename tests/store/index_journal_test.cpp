// The indexing journal: one record per run, and the repair of the table a
// dead run was indexing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "store/index_journal.h"
#include "sys/clock.h"
#include "sys/share.h"
#include "xbase/table.h"
#include "tests/store/temp_dir.h"

namespace torva::store {
namespace {

// One journal record as read back. rows() takes PLIK from field 2, REKORD from field 3 and the
// directory from field 4.
struct JournalRow {
    std::string data, godzina, plik, sciezka;
    long rekord;
    bool operator==(const JournalRow&) const = default;
};

std::string trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Opens I_K.DBF shared and read-only, since the tests read it while a run still holds the journal.
std::vector<JournalRow> rows(const std::filesystem::path& root) {
    auto t = xbase::Table::open(root / "I_K.DBF", {true, true});
    EXPECT_EQ(t.status, sys::OpenStatus::Ok);
    std::vector<JournalRow> out;
    for (std::uint32_t n = 1; n <= t.table->record_count(); ++n) {
        t.table->go(n);
        out.push_back({trim(t.table->text(0)), trim(t.table->text(1)), trim(t.table->text(2)),
                       trim(t.table->text(4)), static_cast<long>(t.table->scaled(3))});
    }
    return out;
}

// GODZINA keeps only hours and minutes, so the seconds of this frozen moment never appear in a
// row.
const sys::DateTime kNow{{2026, 12, 13}, 9, 41, 5};

TEST(StoreIndexJournal, OneRecordPerRunThroughItsModes) {
    TempDir tmp;
    sys::FrozenClock clock(kNow);
    // The run keeps rewriting its own single record. start writes the time, table() adds the name
    // and record count, and end() clears them again.
    IndexJournal run = IndexJournal::start(tmp.path, "");
    EXPECT_EQ(rows(tmp.path), (std::vector<JournalRow>{{"20261213", "09:41", "", "", 0}}));
    run.table("MA", 1234);
    EXPECT_EQ(rows(tmp.path).back(), (JournalRow{"20261213", "09:41", "MA", "", 1234}));
    run.end();
    EXPECT_EQ(rows(tmp.path).back(), (JournalRow{"20261213", "09:41", "", "", 0}));
    EXPECT_FALSE(run.repaired());

    // A second run adds a second record, carrying its directory prefix.
    IndexJournal shop = IndexJournal::start(tmp.path, "S_4/");
    EXPECT_EQ(rows(tmp.path).size(), 2u);
    EXPECT_EQ(rows(tmp.path).back().sciezka, "S_4/");
    EXPECT_FALSE(shop.repaired());
}

TEST(StoreIndexJournal, TwoRunsEachWriteTheirOwnRecord) {
    TempDir tmp;
    // Each run owns the record it started, so a's table lands in the first record while b's record
    // stays blank.
    IndexJournal a = IndexJournal::start(tmp.path, "S_1/");
    IndexJournal b = IndexJournal::start(tmp.path, "S_2/");
    a.table("OB1", 7);
    auto r = rows(tmp.path);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].plik, "OB1");
    EXPECT_EQ(r[1].plik, "");
}

// A shop table left by a run that died while appending and indexing: three
// whole records and a torn fourth on the file, a header that counts two,
// and an index file.
std::uint32_t make_damaged_table(const std::filesystem::path& dbf) {
    // Three records are written, then the file is cut to header plus three records, which drops
    // the end byte. A count of two goes into the header's 32-bit little-endian field at offset 4,
    // four bytes of a torn record are appended, and junk stands in for the index.
    std::filesystem::create_directories(dbf.parent_path());
    std::uint32_t record_length = 0, header_length = 0;
    {
        auto made = xbase::Table::create(dbf, {{"DATA", 'C', 8}, {"ILOSC", 'N', 9, 3}});
        for (const char* d : {"20261201", "20261202", "20261203"}) {
            made.table->append_blank();
            made.table->set_text(0, d);
        }
        record_length = made.table->header().record_length;
        header_length = made.table->header().header_length;
        made.table->close();
    }
    std::filesystem::resize_file(dbf, header_length + 3 * record_length);
    std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
    const char two[4] = {2, 0, 0, 0};
    f.seekp(4);
    f.write(two, 4);
    f.seekp(0, std::ios::end);
    f.write("2026", 4);  // the torn record
    f.close();
    std::ofstream(std::filesystem::path(dbf).replace_extension(".CDX")) << "stale index";
    return header_length + 3 * record_length + 1;  // the whole records and the EOF byte
}

// Reads the header's record count, a little-endian 32-bit number in bytes 4 to 7.
std::uint32_t header_count(const std::filesystem::path& dbf) {
    std::ifstream f(dbf, std::ios::binary);
    unsigned char b[8];
    f.read(reinterpret_cast<char*>(b), 8);
    return b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
}

TEST(StoreIndexJournal, TheNextRunRepairsTheTableADeadRunWasIndexing) {
    TempDir tmp;
    const auto dbf = tmp.path / "S_4" / "HISTORIA.DBF";
    const std::uint32_t whole_size = make_damaged_table(dbf);
    {
        // The run records HISTORIA and is destroyed without end(). The next start therefore sees a
        // table still being indexed under S_4/.
        IndexJournal dead = IndexJournal::start(tmp.path, "S_4/");
        dead.table("HISTORIA", 3);
        // ... and the run dies here.
    }
    // The next run, of another shop, repairs the table in the dead run's shop.
    IndexJournal next = IndexJournal::start(tmp.path, "S_5/");
    ASSERT_TRUE(next.repaired());
    EXPECT_EQ(*next.repaired(), "HISTORIA");
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "S_4" / "HISTORIA.CDX"));
    EXPECT_EQ(header_count(dbf), 3u);  // the records the file holds, none added
    EXPECT_EQ(std::filesystem::file_size(dbf), whole_size);
    auto t = xbase::Table::open(dbf, {false, true});
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    t.table->go(3);
    EXPECT_EQ(t.table->text(0), "20261203");
}

TEST(StoreIndexJournal, ARecordNamingATableOutsideTheTreeIsNotFollowed) {
    TempDir tmp;
    const auto root = tmp.path / "ROOT";
    const auto outside = tmp.path / "POZA.DBF";
    make_damaged_table(outside);
    std::ofstream(tmp.path / "POZA.CDX") << "index";
    const auto size = std::filesystem::file_size(outside);
    const std::string planted[] = {"../", (tmp.path / "").string(), "S_1/../../"};
    // Each planted directory leads out of the root. The next start must report no repair and leave
    // POZA.DBF's count, size and index untouched. end() closes each round so the next value starts
    // from a finished journal.
    for (const auto& sciezka : planted) {
        SCOPED_TRACE(sciezka);
        {
            IndexJournal dead = IndexJournal::start(root, "S_1/");
            dead.table(sciezka, "POZA", 2);
        }
        IndexJournal next = IndexJournal::start(root, "S_1/");
        EXPECT_FALSE(next.repaired());
        EXPECT_EQ(header_count(outside), 2u);
        EXPECT_EQ(std::filesystem::file_size(outside), size);
        EXPECT_TRUE(std::filesystem::exists(tmp.path / "POZA.CDX"));
        next.end();
    }
}

TEST(StoreIndexJournal, ARecordNamingADirectoryIsNotFollowed) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.path / "S_1" / "KATALOG.DBF");
    {
        IndexJournal dead = IndexJournal::start(tmp.path, "S_1/");
        dead.table("KATALOG", 0);
    }
    // A directory named like a table is left alone, and start must neither fail nor report a
    // repair.
    IndexJournal next = IndexJournal::start(tmp.path, "S_1/");  // no error: the run goes on
    EXPECT_FALSE(next.repaired());
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path / "S_1" / "KATALOG.DBF"));
}

TEST(StoreIndexJournal, AnOlderJournalGetsItsDirectoryColumnWithEveryRecord) {
    TempDir tmp;
    {
        auto old = xbase::Table::create(tmp.path / "I_K.DBF",
                                        {{"DATA", 'C', 8, 0}, {"GODZINA", 'C', 5, 0}, {"PLIK", 'C', 8, 0},
                                         {"REKORD", 'N', 8, 0}});
        ASSERT_EQ(old.status, sys::OpenStatus::Ok);
        for (const char* data : {"20261101", "20261102"}) {
            old.table->append_blank();
            old.table->set_text(0, data);
            old.table->set_text(1, "07:15");
        }
        old.table->close();
    }
    sys::FrozenClock clock(kNow);
    // An older four-field I_K.DBF must gain the directory column in place, keeping its two records
    // with an empty directory. No I_K.DB may be left behind.
    IndexJournal run = IndexJournal::start(tmp.path, "S_4/");
    run.table("KODY", 12);
    EXPECT_EQ(rows(tmp.path), (std::vector<JournalRow>{{"20261101", "07:15", "", "", 0},
                                                       {"20261102", "07:15", "", "", 0},
                                                       {"20261213", "09:41", "KODY", "S_4/", 12}}));
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "I_K.DB"));
}

TEST(StoreIndexJournal, ATableInUseElsewhereIsNotTouched) {
    TempDir tmp;
    const auto dbf = tmp.path / "S_4" / "HISTORIA.DBF";
    make_damaged_table(dbf);
    // The temporary run is destroyed at the end of this statement without end(), so HISTORIA stays
    // recorded as being indexed.
    IndexJournal::start(tmp.path, "S_4/").table("HISTORIA", 3);
    auto other = sys::open_file(dbf, sys::Access::Read, sys::Share::Shared);
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    // A shared read handle held elsewhere is enough for the repair to be skipped. The index stays,
    // and the header count remains two.
    IndexJournal next = IndexJournal::start(tmp.path, "S_4/");
    EXPECT_FALSE(next.repaired());
    EXPECT_TRUE(std::filesystem::exists(tmp.path / "S_4" / "HISTORIA.CDX"));
    EXPECT_EQ(header_count(dbf), 2u);
}

}  // namespace
}  // namespace torva::store
