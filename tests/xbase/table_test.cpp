/*
 * Tests how a Table stores and reads fields, looks up names, moves between records, packs and
 * zaps, gathers exclusive appends, shares a file between handles, places its byte-range locks and
 * recovers after a killed process. Each test builds its own file in a TempDir through
 * make_test_table, and reopens it through open_table or Table::open, so what is checked is what
 * reached the file. Two tests fork a child: one to lower the child's file-size limit without
 * touching the test runner, one to kill the child mid-append. Field values are compared both as
 * raw stored bytes and through the typed readers.
 */
#include "xbase/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/xbase/temp_dir.h"
#include "xbase/field_codec.h"
#include "xbase/lock_scheme.h"
#include "xbase/table_error.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

// Seven fields covering C, N, D and L types; OPIS is 300 wide, wider than 255, and ILOSC, CENA and
// SZT give three, two and zero decimals.
const std::vector<FieldSpec> kFieldsTable = {
    {"KOD", 'C', 5, 0}, {"OPIS", 'C', 300, 0}, {"ILOSC", 'N', 10, 3}, {"CENA", 'N', 9, 2},
    {"SZT", 'N', 6, 0}, {"DATA", 'D', 8, 0},   {"JEST", 'L', 1, 0},
};

// Creates the file and returns its table open; a bad status only records a failure, so the test
// goes on with whatever pointer came back.
std::unique_ptr<Table> make_test_table(const std::filesystem::path& p, const std::vector<FieldSpec>& f = kFieldsTable) {
    auto r = Table::create(p, f);
    EXPECT_EQ(r.status, sys::OpenStatus::Ok);
    return std::move(r.table);
}

// Opens shared or exclusive; a refused open such as Busy fails the expectation but still returns
// the result's table.
std::unique_ptr<Table> open_table(const std::filesystem::path& p, bool shared) {
    auto r = Table::open(p, {.shared = shared});
    EXPECT_EQ(r.status, sys::OpenStatus::Ok);
    return std::move(r.table);
}

// Each setter stores the bytes other engines expect and reads back the value.
TEST(TableFields, RoundTripEveryType) {
    // One setter call per case; raw is the exact bytes expected in the file afterwards, and check,
    // when not null, also reads the value back through a typed reader.
    struct Case {
        const char* name;
        const char* field;
        std::function<void(Table&, int)> set;
        std::string raw;
        std::function<void(const Table&, int)> check;
    };
    // The differing last character makes any cut below 300 bytes fail the raw comparison.
    std::string long_text(300, 'x');
    long_text[299] = 'y';
    // Worked forms: 12.5 in CENA (N 9.2) is stored right-aligned as "    12.50" and scaled 1250,
    // i.e. value times 10^decimals; 2.675 rounds away from zero to 2.68; set_scaled(-1005) in
    // ILOSC (three decimals) gives "-1.005".
    const Case cases[] = {
        {"text padded", "KOD", [](Table& t, int f) { t.set_text(f, "AB"); }, "AB   ",
         [](const Table& t, int f) { EXPECT_EQ(t.text(f), "AB   "); }},
        {"text cut", "KOD", [](Table& t, int f) { t.set_text(f, "ABCDEFG"); }, "ABCDE", nullptr},
        {"text past 255", "OPIS", [&](Table& t, int f) { t.set_text(f, long_text); }, long_text, nullptr},
        {"decimals", "CENA", [](Table& t, int f) { t.set_number(f, 12.5); }, "    12.50",
         [](const Table& t, int f) { EXPECT_EQ(t.scaled(f), 1250); EXPECT_EQ(t.number(f), 12.5); }},
        {"negative", "CENA", [](Table& t, int f) { t.set_number(f, -624.75); }, "  -624.75",
         [](const Table& t, int f) { EXPECT_EQ(t.scaled(f), -62475); }},
        {"rounded half away", "CENA", [](Table& t, int f) { t.set_number(f, 2.675); }, "     2.68", nullptr},
        {"scaled", "ILOSC", [](Table& t, int f) { t.set_scaled(f, -1005); }, "    -1.005",
         [](const Table& t, int f) { EXPECT_EQ(t.scaled(f), -1005); }},
        {"scaled below one", "ILOSC", [](Table& t, int f) { t.set_scaled(f, 7); }, "     0.007",
         [](const Table& t, int f) { EXPECT_EQ(t.number(f), 0.007); }},
        {"scaled zero", "CENA", [](Table& t, int f) { t.set_scaled(f, 0); }, "     0.00", nullptr},
        {"whole", "SZT", [](Table& t, int f) { t.set_scaled(f, -42); }, "   -42",
         [](const Table& t, int f) { EXPECT_EQ(t.scaled(f), -42); }},
        {"widest that fits", "SZT", [](Table& t, int f) { t.set_number(f, 999999); }, "999999", nullptr},
        {"date", "DATA", [](Table& t, int f) { t.set_date(f, date_from_ymd(2024, 1, 1)); }, "20240101",
         [](const Table& t, int f) { EXPECT_EQ(t.date(f), 2460311); }},
        {"empty date", "DATA", [](Table& t, int f) { t.set_date(f, kEmptyDate); }, "        ",
         [](const Table& t, int f) { EXPECT_EQ(t.date(f), kEmptyDate); }},
        {"true", "JEST", [](Table& t, int f) { t.set_logical(f, true); }, "T",
         [](const Table& t, int f) { EXPECT_TRUE(t.logical(f)); }},
        {"false", "JEST", [](Table& t, int f) { t.set_logical(f, false); }, "F",
         [](const Table& t, int f) { EXPECT_FALSE(t.logical(f)); }},
    };
    TempDir dir;
    auto p = dir / "RT.DBF";
    {
        auto t = make_test_table(p);
        // Each case gets its own appended record, so record k of the reopened file holds case k.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            t->append_blank();
            int f = t->field_or_throw(c.field);
            c.set(*t, f);
        }
        // Closing first makes the reopen below read bytes from the file rather than the record
        // still in memory.
        t->close();
    }
    auto t = open_table(p, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int f = t->field_index(c.field);
        EXPECT_EQ(t->raw(f), c.raw);
        if (c.check) c.check(*t, f);
        // Steps to the next case's record; after the last case the walk must be at eof, proving no
        // extra record was written.
        t->skip();
    }
    EXPECT_TRUE(t->eof());
}

// N fields as other programs leave them: left-aligned, without a point or
// with fewer or more decimals, signed, overflowed or spoilt.
TEST(TableFields, ScaledReadsNumbersInEveryStoredForm) {
    // Each raw string is written straight into ILOSC (N 10.3) and read back scaled by 1000, so "
    // 1.0005" rounds on the fourth decimal to 1001 and "  2.00049 " to 2000.
    const struct {
        const char* raw;  // ILOSC, N 10.3
        std::int64_t scaled;
    } cases[] = {
        {"    -1.005", -1005}, {"1.5       ", 1500},  {"     12   ", 12000}, {"        .5", 500},
        {"      -.25", -250},  {"        5.", 5000},  {"    +3.000", 3000},  {"0001234.50", 1234500},
        {"    1.0004", 1000},  {"    1.0005", 1001},  {"   -1.0005", -1001}, {"  2.00049 ", 2000},
        {"          ", 0},     {"**********", 0},     {"   1 2.000", 0},     {"   1.2.3  ", 0},
        {"   -      ", 0},     {"    .     ", 0},     {"  - 5.000 ", 0},     {"   12,500 ", 0},
    };
    TempDir dir;
    auto t = make_test_table(dir / "N.DBF");
    t->append_blank();
    const int f = t->field_index("ILOSC");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.raw + "]");
        t->set_raw(f, c.raw);
        EXPECT_EQ(t->scaled(f), c.scaled);
    }
    // Narrower fields: blanks are passed over a word at a time where the
    // field allows, and byte by byte after.
    const struct {
        const char* field;
        const char* raw;
        std::int64_t scaled;
    } waskie[] = {
        {"SZT", "    18", 18},      {"SZT", "   -42", -42},     {"SZT", "18    ", 18},       {"SZT", "      ", 0},
        {"SZT", "  1 8 ", 0},       {"SZT", "   4.6", 5},       {"SZT", "     7", 7},        {"SZT", "123456", 123456},
        {"CENA", "    17.50", 1750}, {"CENA", "        5", 500}, {"CENA", "    1 .50", 0},    {"CENA", "         ", 0},
        {"CENA", "       .5", 50},  {"CENA", "-17.50   ", -1750}, {"CENA", "     x.50", 0},    {"CENA", "12345.678", 1234568},
    };
    for (const auto& c : waskie) {
        SCOPED_TRACE(std::string(c.field) + " [" + c.raw + "]");
        const int g = t->field_index(c.field);
        // Writing raw bytes bypasses the setters' formatting, so scaled is tested on forms no
        // setter would produce.
        t->set_raw(g, c.raw);
        EXPECT_EQ(t->scaled(g), c.scaled);
    }
}

// A field is found by its name in any letter case, never by a name that
// differs in another character, even one whose code differs only as a
// letter's case does ('_' and DEL, '1' and 0x11).
TEST(TableFields, AFieldIsFoundByItsNameInAnyLetterCase) {
    TempDir dir;
    auto t = make_test_table(dir / "F.DBF", {{"KOD_1", 'C', 1, 0}, {"AB", 'C', 1, 0}, {"ZZ", 'C', 1, 0}});
    const struct {
        const char* name;
        int field;
    } cases[] = {
        {"KOD_1", 0}, {"kod_1", 0},         {"Kod_1", 0},  {"KOD\x7f" "1", -1}, {"KOD_\x11", -1}, {"KOD_", -1},
        {"KOD_11", -1}, {"kod_!", -1},      {"ab", 1},     {"aB", 1},           {"A\x02", -1},    {"zz", 2},
        {"zZ", 2},    {"Z:", -1},           {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t->field_index(c.name), c.field);
    }
}

// A blank record reads as zero, the empty date and false; setters given values that do not fit
// throw and leave the stored bytes as they were.
TEST(TableFields, BlankRecordAndBadValues) {
    TempDir dir;
    auto t = make_test_table(dir / "B.DBF");
    t->append_blank();
    EXPECT_EQ(t->number(t->field_index("cena")), 0.0);
    EXPECT_EQ(t->date(t->field_index("DATA")), kEmptyDate);
    EXPECT_FALSE(t->logical(t->field_index("Jest")));
    int szt = t->field_index("SZT");
    t->set_number(szt, 12);
    // 1234567 needs seven digits and -100000 needs seven characters with its sign, one more than
    // SZT's width of 6.
    EXPECT_THROW(t->set_number(szt, 1234567), TableError);
    EXPECT_THROW(t->set_scaled(szt, -100000), TableError);
    EXPECT_EQ(t->raw(szt), "    12");  // unchanged
    EXPECT_THROW(t->field_or_throw("NOPE"), TableError);
    EXPECT_EQ(t->field_index("NOPE"), -1);
    // KOD is a character field, so storing a date in it is refused.
    EXPECT_THROW(t->set_date(t->field_index("KOD"), 1), TableError);
}

// Five records, 2 and 4 deleted.
std::unique_ptr<Table> five(const std::filesystem::path& p) {
    // Record i holds N = i and even records carry the deleted flag; commit makes them part of the
    // file before any test reads them.
    auto t = make_test_table(p, {{"N", 'N', 3, 0}});
    for (int i = 1; i <= 5; ++i) {
        t->append_blank();
        t->set_number(0, i);
        if (i % 2 == 0) t->delete_record();
    }
    t->commit();
    return t;
}

TEST(TableNavigation, NaturalOrderWithAndWithoutDeleted) {
    TempDir dir;
    auto t = five(dir / "N.DBF");
    // Returns the record numbers met walking forward from the top, then "|", then those met
    // walking back from the bottom.
    auto walk = [&] {
        std::string s;
        for (t->go_top(); !t->eof(); t->skip()) s += std::to_string(t->recno());
        s += "|";
        for (t->go_bottom(); !t->bof(); t->skip(-1)) s += std::to_string(t->recno());
        return s;
    };
    EXPECT_EQ(walk(), "12345|54321");
    // Hiding deleted records drops 2 and 4 from both directions.
    t->set_hide_deleted(true);
    EXPECT_EQ(walk(), "135|531");
    // Deleting the current record and moving on.
    t->go(3);
    // With deleted records hidden, deleting the current record 3 makes the next skip land on 5,
    // and going back from 5 now passes over 4 and 3 to reach 1.
    t->delete_record();
    t->skip();
    EXPECT_EQ(t->recno(), 5u);
    t->skip(-1);
    EXPECT_EQ(t->recno(), 1u);
    // Going back from the first visible record sets bof but leaves the position on record 1.
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    t->set_filter([](const Table& x) { return x.number(0) > 4; });
    t->go_top();
    EXPECT_EQ(t->recno(), 5u);
    // A filter that rejects every record leaves go_top both at eof and at bof.
    t->set_filter([](const Table&) { return false; });
    t->go_top();
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    t->set_filter(nullptr);
    t->set_hide_deleted(false);
    // A move past the last record stops at record count + 1 (here 6), a phantom whose fields read
    // blank; one step back reaches record 5.
    t->go(99);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), 6u);
    EXPECT_EQ(t->raw(0), "   ");
    t->skip(-1);
    EXPECT_EQ(t->recno(), 5u);
}

// With no records the position is record 1 (count + 1) at both eof and bof, and a setter throws
// because there is no record to change.
TEST(TableNavigation, EmptyTable) {
    TempDir dir;
    auto t = make_test_table(dir / "E.DBF");
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    t->skip();
    EXPECT_TRUE(t->eof());
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    EXPECT_THROW(t->set_text(0, "x"), TableError);
}

TEST(TableWholeTable, PackAndZap) {
    TempDir dir;
    auto t = five(dir / "P.DBF");
    // Pack removes records 2 and 4 and renumbers the rest, so the three left hold 1, 3 and 5.
    t->pack();
    ASSERT_EQ(t->record_count(), 3u);
    std::string s;
    for (t->go_top(); !t->eof(); t->skip()) s += std::string(t->raw(0)) + ",";
    EXPECT_EQ(s, "  1,  3,  5,");
    t->zap();
    EXPECT_EQ(t->record_count(), 0u);
    EXPECT_TRUE(t->eof());
    t->close();
    auto again = open_table(dir / "P.DBF", false);
    EXPECT_EQ(again->record_count(), 0u);
    // After zap the file is just the 32-byte header, one 32-byte field descriptor, the two further
    // header bytes and the one-byte end-of-file mark.
    EXPECT_EQ(std::filesystem::file_size(dir / "P.DBF"), 32u + 32 + 2 + 1);
    again->close();
    auto shared = open_table(dir / "P.DBF", true);
    // Pack and zap rewrite the whole file, so they are refused on a shared open.
    EXPECT_THROW(shared->zap(), TableError);
    EXPECT_THROW(shared->pack(), TableError);
}

// Exclusive appends are gathered before they reach the file: records still
// held back must read back and take changes, a build must see them, and
// the file must end up exactly as if each had been written at once.
TEST(TableWholeTable, ExclusiveAppendsReadBackAndReachTheFile) {
    TempDir dir;
    auto p = dir / "G.DBF";
    // Large enough that several gathered batches are written while later records are still held
    // back.
    const std::uint32_t n = 12000;  // well beyond one gathered batch
    {
        auto t = make_test_table(p, {{"N", 'N', 8, 0}, {"T", 'C', 200, 0}});
        for (std::uint32_t i = 1; i <= n; ++i) {
            t->append_blank();
            t->set_number(0, i);
            if (i % 1000 == 0) {
                // Every thousandth append reads back and changes records i, i-1 and i-700, some
                // written out and some still held, so the changed set is each i with i % 1000
                // equal to 0, 999 or 300.
                for (std::uint32_t back : {i, i - 1, i - 700}) {
                    t->go(back);
                    ASSERT_EQ(t->number(0), double(back)) << back;
                    t->set_text(1, "changed " + std::to_string(back));
                }
                t->go_bottom();
                ASSERT_EQ(t->recno(), i);
            }
            if (i == n / 2) {
                // A tag built midway must index the held-back records too; STR(N,8) right-aligns,
                // so record 300 has the key of five spaces and "300".
                t->create_tag("N", "STR(N,8)");
                ASSERT_TRUE(t->seek(std::string(5, ' ') + "300"));
                EXPECT_EQ(t->recno(), 300u);
                t->set_order(0);
            }
        }
        t->close();
    }
    // Header is 32 bytes, two 32-byte field descriptors and 2 more; each record is a one-byte
    // deletion flag plus 8 and 200 field bytes, so 209.
    const std::uint32_t header = 32 + 2 * 32 + 2, reclen = 1 + 8 + 200;
    // The file is exactly header plus every record plus one end-of-file byte, so no batch was
    // written twice or left out.
    ASSERT_EQ(std::filesystem::file_size(p), header + std::uint64_t(n) * reclen + 1);
    std::ifstream in(p, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.back(), '\x1A');
    auto t = Table::open(p, {.shared = false, .open_index = true}).table;
    ASSERT_EQ(t->record_count(), n);
    for (std::uint32_t i = 1; i <= n; ++i) {
        t->go(i);
        ASSERT_EQ(t->number(0), double(i));
        bool changed = i % 1000 == 0 || i % 1000 == 999 || i % 1000 == 300;
        ASSERT_EQ(t->text(1).substr(0, 8) == "changed ", changed) << i;
    }
    t->set_order("N");
    // Three spaces plus the five digits of 11999 make the eight-character key STR(N,8) gives.
    ASSERT_TRUE(t->seek(std::string(3, ' ') + std::to_string(n - 1)));
    EXPECT_EQ(t->recno(), n - 1);
}

// A gathered write that fails (the file may not grow: a full disk) leaves
// the records held back whole: more appends and a later commit put every
// record in the file. In a child process, whose file-size limit can fall.
TEST(TableWholeTable, FailedGatheredWriteIsRetried) {
    TempDir dir;
    auto p = dir / "F.DBF";
    make_test_table(p, {{"N", 'N', 8, 0}})->close();
    const std::uint64_t empty = std::filesystem::file_size(p);
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            ::signal(SIGXFSZ, SIG_IGN);
            auto t = Table::open(p, {.shared = false}).table;
            for (int i = 1; i <= 10; ++i) {
                t->append_blank();
                t->set_number(0, i);
            }
            struct rlimit was {};
            ::getrlimit(RLIMIT_FSIZE, &was);
            struct rlimit low = was;
            // Twenty bytes are less than the ten held records' 90, so the commit's write must
            // fail.
            low.rlim_cur = empty + 20;
            ::setrlimit(RLIMIT_FSIZE, &low);
            bool failed = false;
            try {
                t->commit();
            } catch (const std::exception&) {
                failed = true;
            }
            // Exit code 2 means the commit did not fail, 1 that something else threw; the parent
            // requires 0.
            if (!failed) code = 2;
            for (int i = 11; i <= 15; ++i) {
                t->append_blank();
                t->set_number(0, i);
            }
            ::setrlimit(RLIMIT_FSIZE, &was);
            t->close();
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Fifteen records of 9 bytes (deletion flag plus 8) added to the empty file, whose end-of-file
    // byte is counted once.
    EXPECT_EQ(std::filesystem::file_size(p), empty + 15 * 9);
    auto t = open_table(p, false);
    ASSERT_EQ(t->record_count(), 15u);
    for (std::uint32_t i = 1; i <= 15; ++i) {
        t->go(i);
        EXPECT_EQ(t->number(0), double(i));
    }
}

TEST(TableShared, CountFollowsOtherAppendsAndOpenModes) {
    TempDir dir;
    auto p = dir / "S.DBF";
    make_test_table(p)->close();
    auto a = open_table(p, true);
    auto b = open_table(p, true);
    // a's append must be seen by b's record count and reading without reopening b.
    ASSERT_EQ(a->append_blank(), LockStatus::Ok);
    a->set_text(0, "A1");
    a->unlock_all();
    EXPECT_EQ(b->record_count(), 1u);
    b->go_top();
    EXPECT_EQ(b->text(0), "A1   ");
    ASSERT_EQ(b->append_blank(), LockStatus::Ok);
    EXPECT_EQ(b->recno(), 2u);
    b->set_text(0, "B2");
    b->unlock_all();
    a->go_bottom();
    EXPECT_EQ(a->recno(), 2u);
    EXPECT_EQ(a->text(0), "B2   ");
    // The header's count is kept right by shared appends.
    std::ifstream in(p, std::ios::binary);
    char h[8];
    in.read(h, 8);
    // Bytes 4 to 7 of a dBF header hold the record count in little-endian order, so byte 4 is 2
    // after the two shared appends.
    EXPECT_EQ(h[4], 2);
    // While held shared, an exclusive open is refused, and the other way round.
    EXPECT_EQ(Table::open(p, {.shared = false}).status, sys::OpenStatus::Busy);
    a.reset();
    b.reset();
    auto x = open_table(p, false);
    EXPECT_EQ(Table::open(p, {.shared = true}).status, sys::OpenStatus::Busy);
}

TEST(TableShared, RecordAndFileLocks) {
    TempDir dir;
    auto p = dir / "L.DBF";
    {
        auto t = make_test_table(p);
        for (int i = 0; i < 3; ++i) t->append_blank();
    }
    auto a = open_table(p, true);
    auto b = open_table(p, true);
    a->go(2);
    b->go(2);
    // On a shared open a record must be locked before it can be changed.
    EXPECT_THROW(a->set_text(0, "x"), TableError);  // not locked
    ASSERT_EQ(a->lock_record(), LockStatus::Ok);
    // a's lock on record 2 blocks b's lock on the same record and its file lock, but record 3 is
    // free.
    EXPECT_EQ(b->lock_record(), LockStatus::Busy);
    EXPECT_EQ(b->lock_file(), LockStatus::Busy);
    EXPECT_EQ(b->lock_record(3), LockStatus::Ok);
    a->set_text(0, "NEW");
    // Moving to another record and locking it releases record 2.
    a->go(1);
    // Locking the current record 1 drops a's lock on record 2, so a holds only record 1.
    ASSERT_EQ(a->lock_record(), LockStatus::Ok);
    EXPECT_EQ(a->locked_records(), std::vector<std::uint32_t>{1});
    ASSERT_EQ(b->lock_record(), LockStatus::Ok);  // b is on record 2
    // b's lock on record 2 re-reads it, so b sees the text a wrote there.
    EXPECT_EQ(b->text(0), "NEW  ");                // re-read after the lock
    EXPECT_EQ(a->lock_file(), LockStatus::Busy);
    b->unlock_all();
    // Once b lets go of its locks a gets the file lock, and the file lock counts as a lock on
    // every record, record 3 included.
    ASSERT_EQ(a->lock_file(), LockStatus::Ok);
    EXPECT_TRUE(a->record_locked(3));
    EXPECT_EQ(b->lock_record(), LockStatus::Busy);
    // An append of the other side waits for nobody: the append lock is free.
    a->unlock_all();
    // The append locks its new record 4 for b, so a cannot lock it.
    ASSERT_EQ(b->append_blank(), LockStatus::Ok);
    EXPECT_EQ(b->locked_records(), std::vector<std::uint32_t>{4});
    a->go(4);
    EXPECT_EQ(a->lock_record(), LockStatus::Busy);
}

// Locks sit where other engines look for them.
TEST(LockScheme, Offsets) {
    struct Case {
        const char* name;
        LockScheme scheme;
        bool cdx;
        std::uint32_t header_length, record_length;
        LockRange record5, file, append;
    };
    // Worked offsets: VFP with an index puts record n at 0x7FFFFFFE - n (record 5 at 0x7FFFFFF9);
    // VFP without one counts up from 0x40000000 past the header, 0x40000000 + 66 + 4*11 =
    // 0x4000006E; Clipper and Comix use 1000000000 + n, with the append byte at 1000000000 and the
    // file range starting just after it.
    const Case cases[] = {
        {"vfp with index", LockScheme::Vfp, true, 194, 60, {0x7FFFFFF9, 1}, {0x77FFFFFF, 0x07FFFFFF},
         {0x7FFFFFFE, 1}},
        {"vfp plain", LockScheme::Vfp, false, 66, 11, {0x4000006E, 1}, {0x40000001, 0x3FFFFFFD}, {0x40000000, 1}},
        {"clipper", LockScheme::Clipper, true, 66, 11, {1000000005, 1}, {1000000001, 1000000000},
         {1000000000, 1}},
        {"comix", LockScheme::Comix, false, 66, 11, {1000000005, 1}, {1000000001, 1000000000}, {1000000000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableLockLayout l{c.scheme, c.cdx, c.header_length, c.record_length};
        EXPECT_EQ(l.record(5).offset, c.record5.offset);
        EXPECT_EQ(l.record(5).length, c.record5.length);
        EXPECT_EQ(l.file().offset, c.file.offset);
        EXPECT_EQ(l.file().length, c.file.length);
        EXPECT_EQ(l.append().offset, c.append.offset);
        EXPECT_EQ(l.append().length, c.append.length);
    }
    EXPECT_EQ(lock_range_of_index(LockScheme::Vfp, true).offset, 0x7FFFFFFEu);
    EXPECT_EQ(lock_range_of_index(LockScheme::Comix, true).length, 0x10001u);
}

// The record lock is a real byte-range lock at the scheme's offset, seen by
// another descriptor (another process or engine) with F_OFD_GETLK.
TEST(LockScheme, RecordLockIsVisibleAtItsOffset) {
    TempDir dir;
    auto p = dir / "O.DBF";
    {
        auto t = make_test_table(p, {{"A", 'C', 10, 0}});
        for (int i = 0; i < 5; ++i) t->append_blank();
    }
    auto t = open_table(p, true);
    t->go(5);
    ASSERT_EQ(t->lock_record(), LockStatus::Ok);
    // A second open of the file is a separate open file description, so F_OFD_GETLK on it reports
    // the table's locks as conflicts.
    int fd = ::open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto held = [&](off_t at) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
        // F_OFD_GETLK leaves l_type as F_UNLCK when nothing would block a write lock on that byte.
        return fl.l_type != F_UNLCK;
    };
    // No production index: the record's own offset above 0x40000000.
    off_t at = 0x40000000 + 66 + 4 * 11;
    EXPECT_TRUE(held(at));
    // Only record 5's byte is locked; record 6's byte, one record length on, is free.
    EXPECT_FALSE(held(at + 11));
    ::close(fd);
}

// A process stopped dead after its appends returned leaves a table that
// opens with every one of those records, also with a half-written record
// after them.
TEST(TableCrash, KilledDuringAppendsKeepsReturnedRecords) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        TempDir dir;
        auto p = dir / "K.DBF";
        make_test_table(p, {{"N", 'N', 8, 0}})->close();
        pid_t pid = ::fork();
        if (pid == 0) {
            // The child never closes the table, so whatever it left held back in memory is lost
            // when it is killed.
            auto t = Table::open(p, {.shared = shared}).table;
            for (int i = 1; i <= 100; ++i) {
                t->append_blank();
                t->set_number(0, i);
                t->unlock_all();
            }
            // One more blank append, then four stray bytes written through a separate stream,
            // leave the file with a partial record at its end.
            t->append_blank();  // the record after which it dies
            std::ofstream(p, std::ios::binary | std::ios::app) << "  12";  // half a record
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto t = open_table(p, false);
        // The blank record and the stray bytes may or may not be counted, but all 100 records
        // whose appends returned must be there with their values.
        ASSERT_GE(t->record_count(), 100u);
        for (std::uint32_t i = 1; i <= 100; ++i) {
            t->go(i);
            ASSERT_EQ(t->number(0), double(i));
        }
        t->go_bottom();
        // Appending after the recovered file is opened must still work and land as the last record
        // when reopened.
        t->append_blank();
        t->set_number(0, 7);
        t->close();
        auto again = open_table(p, false);
        again->go_bottom();
        EXPECT_EQ(again->number(0), 7.0);
    }
}

}  // namespace
}  // namespace torva::xbase
