/*
 * Tests DBF table files at the byte level. It creates tables and checks their header bytes,
 * hand-builds headers in other engines' layouts and opens them, and damages one header byte range
 * at a time to check that each fault is a Corrupt TableError naming the file. It also covers the
 * repair-only open for a repeated field name and the structures that create must refuse. The
 * helpers read and write whole files in binary, and make and open wrap Table::create and
 * Table::open, so a status other than Ok shows up as a test failure.
 */
#include "xbase/dbf_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/xbase/temp_dir.h"
#include "xbase/copy.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

// Binary mode keeps 0x0D and 0x1A bytes unchanged. The iterator pair reads to end of file, so a
// missing file gives an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncating means an empty string leaves a zero-length file, which the "empty file" case relies
// on.
void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
// return void.
std::unique_ptr<Table> make(const std::filesystem::path& p, const std::vector<FieldSpec>& f) {
    auto r = Table::create(p, f);
    EXPECT_EQ(r.status, sys::OpenStatus::Ok);
    return std::move(r.table);
}

std::unique_ptr<Table> open(const std::filesystem::path& p, bool shared = false) {
    auto r = Table::open(p, {.shared = shared});
    EXPECT_EQ(r.status, sys::OpenStatus::Ok);
    return std::move(r.table);
}

// A header as another engine writes it: 0x0D alone after the descriptors,
// code page 0, a two-digit year, no EOF byte.
std::string foreign_table(std::uint8_t year_byte, bool clipper_terminator, bool eof) {
    // Bytes 0 to 3 are the version, the year byte, month 12 and day 13. Byte 4 is the low byte of
    // the record count, and byte 29, the code page, stays zero.
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = char(year_byte);
    h[2] = 12;
    h[3] = 13;
    h[4] = 2;  // two records
    // A 32-byte main header, two 32-byte descriptors and the terminator: 97 with 0x0D alone, or 98
    // with Clipper's 0x0D 0x00. Either fits in the low byte at offset 8.
    int hl = 32 + 2 * 32 + (clipper_terminator ? 2 : 1);
    h[8] = char(hl);
    // Record length is 10: one deletion-flag byte, 4 for KOD and 5 for ILE.
    h[10] = 1 + 4 + 5;
    // Builds a descriptor with a zero-padded name from offset 0, the type at 11, the length at 16
    // and the decimals at 17.
    auto field = [](const char* name, char type, int len, int dec) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = char(len);
        d[17] = char(dec);
        return d;
    };
    h += field("KOD", 'C', 4, 0);
    h += field("ILE", 'N', 5, 1);
    h += '\x0D';
    if (clipper_terminator) h += '\0';
    // A live record (flag ' '), with KOD "AB  " and ILE " 12.5" right-aligned in five bytes.
    h += " AB   12.5";
    // The '*' flag marks this second record as deleted, and its ILE is " -3.0".
    h += "*CD   -3.0";
    if (eof) h += '\x1A';
    return h;
}

TEST(DbfHeader, NewTableBytes) {
    TempDir dir;
    auto p = dir / "T.DBF";
    {
        // The lowercase "nazwa" must be stored upper-cased, and its length of 500 does not fit in
        // one byte.
        auto t = make(p, {{"KOD", 'C', 5, 0}, {"nazwa", 'C', 500, 9}, {"CENA", 'N', 9, 2}, {"DT", 'D', 8, 0},
                          {"OK", 'L', 1, 0}});
        ASSERT_EQ(t->append_blank(), LockStatus::Ok);
        t->close();
    }
    std::string b = read_file(p);
    // 194 is where the records start: 32 + 5*32 header and descriptor bytes plus the two
    // terminator bytes checked at 192 and 193.
    ASSERT_GE(b.size(), 194u);
    EXPECT_EQ(std::uint8_t(b[0]), 0x03);
    EXPECT_GE(std::uint8_t(b[1]), 126);  // years since 1900
    EXPECT_EQ(std::uint8_t(b[4]), 1);    // one record
    EXPECT_EQ(std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8, 32 + 5 * 32 + 2);
    // 1 flag byte + 5 + 500 + 9 + 8 + 1 = 524.
    int reclen = 1 + 5 + 500 + 9 + 8 + 1;
    EXPECT_EQ(std::uint8_t(b[10]) | std::uint8_t(b[11]) << 8, reclen);
    EXPECT_EQ(std::uint8_t(b[29]), 0x69);  // Mazovia
    // The long character field: low length byte, high byte in "decimals".
    EXPECT_EQ(b.substr(64, 5), std::string("NAZWA"));
    EXPECT_EQ(b[64 + 11], 'C');
    EXPECT_EQ(std::uint8_t(b[64 + 16]), 500 & 0xFF);
    // 500 >> 8 is 1, so byte 17 holds the high length byte, not the 9 passed as decimals.
    EXPECT_EQ(std::uint8_t(b[64 + 17]), 500 >> 8);
    // Offset 96 is the third descriptor (CENA), since each descriptor is 32 bytes after the
    // 32-byte header.
    EXPECT_EQ(std::uint8_t(b[96 + 17]), 2);  // CENA decimals
    EXPECT_EQ(b[192], '\x0D');
    EXPECT_EQ(b[193], '\0');
    // One record plus the trailing 0x1A: 194 + 524 + 1 = 719 bytes.
    EXPECT_EQ(b.size(), std::size_t(194 + reclen + 1));
    EXPECT_EQ(b.back(), '\x1A');
}

TEST(DbfHeader, TablesOfOtherEnginesOpen) {
    struct Case {
        const char* name;
        std::uint8_t year_byte;
        bool clipper_terminator;
        bool eof;
        int year;
    };
    // Year bytes 26 and 126 must both read as 2026, and 99 as 1999.
    const Case cases[] = {
        {"fox two-digit year, 0x0D only", 26, false, false, 2026},
        {"clipper 1900-based year, EOF", 126, true, true, 2026},
        {"last century", 99, false, true, 1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto p = dir / "F.DBF";
        write_file(p, foreign_table(c.year_byte, c.clipper_terminator, c.eof));
        auto t = open(p);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->header().year, c.year);
        EXPECT_EQ(t->header().code_page, 0);
        EXPECT_EQ(t->record_count(), 2u);
        EXPECT_EQ(t->text(0), "AB  ");
        // ILE holds " 12.5" with one decimal, so the scaled value is 125.
        EXPECT_EQ(t->scaled(1), 125);
        t->skip();
        EXPECT_TRUE(t->deleted());
        EXPECT_EQ(t->number(1), -3.0);
        // Appending to it keeps the file well formed.
        ASSERT_EQ(t->append_blank(), LockStatus::Ok);
        t->set_text(0, "EF");
        t->close();
        auto again = open(p);
        EXPECT_EQ(again->record_count(), 3u);
        // Record numbers start at 1, so record 3 is the appended one. Its text comes back padded
        // to KOD's width of 4.
        again->go(3);
        EXPECT_EQ(again->text(0), "EF  ");
    }
}

TEST(DbfHeader, DamagedFilesAreNamedErrors) {
    // The Clipper layout with EOF: a header of 98 bytes, 2 records of 10 bytes and 0x1A, 119 bytes
    // in all.
    std::string good = foreign_table(126, true, true);
    // Overwrites bytes in place without changing the file's size, so each case damages exactly one
    // thing.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Offsets: 8 is the header length (32 leaves no room for descriptors, 0x7FF0 passes the end),
    // 10 is the record length (11 against a field sum of 10), and 4 is the count (9 records need
    // 90 bytes, but only 20 are there). 48 is KOD's length byte, 96 the terminator, 32 KOD's name,
    // and 81 ILE's decimals (5, equal to its width).
    const Case cases[] = {
        {"shorter than a header", good.substr(0, 20)},
        {"header length too small", with(8, std::string("\x20\x00", 2))},
        {"header length beyond the file", with(8, std::string("\xF0\x7F", 2))},
        {"record length differs from fields", with(10, std::string("\x0B\x00", 2))},
        {"record count beyond the file", with(4, std::string("\x09\x00", 2))},
        {"field of length 0", with(32 + 16, std::string("\x00", 1))},
        {"no terminator", with(96, std::string("\x41", 1))},
        {"field with no name", with(32, std::string("\0\0\0", 3))},
        {"numeric with decimals filling it", with(64 + 17, std::string("\x05", 1))},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto p = dir / "BAD.DBF";
        write_file(p, c.bytes);
        // Damage must raise an exception rather than return a status. ADD_FAILURE records a file
        // that opens anyway.
        try {
            Table::open(p, {.shared = false});
            ADD_FAILURE() << "opened";
        } catch (const TableError& e) {
            EXPECT_EQ(e.kind(), TableError::Kind::Corrupt);
            EXPECT_NE(std::string(e.what()).find("BAD.DBF"), std::string::npos) << e.what();
        }
    }
}

// A table whose field list names KOD_USUN twice (as an old upgrade left the
// shop's barcode table): field 2 is the first KOD_USUN, field 3 the repeat.
std::filesystem::path repeated_name_table(const TempDir& dir) {
    auto p = dir / "KODY.DBF";
    {
        // KOD_USUX has the same eight letters as KOD_USUN but one, so overwriting its name later
        // makes the two identical without moving any other byte.
        auto t = make(p, {{"KOD_Z", 'C', 5, 0}, {"KOD_USUN", 'C', 13, 0}, {"KOD_USUX", 'C', 13, 0}});
        for (const char* kod : {"00001", "00002"}) {
            t->append_blank();
            t->set_text(0, kod);
            t->set_text(1, std::string("first") + kod);
            t->set_text(2, std::string("later") + kod);
        }
        t->close();
    }
    std::string bytes = read_file(p);
    // 32 + 2*32 = 96, the start of the third descriptor, where its name begins.
    const std::size_t third = 32 + 2 * 32;  // the third field descriptor
    bytes.replace(third, 8, "KOD_USUN");
    write_file(p, bytes);
    return p;
}

TEST(DbfHeader, ARepeatedFieldNameOpensOnlyForItsRepair) {
    TempDir dir;
    auto p = repeated_name_table(dir);
    // Every ordinary open refuses it, naming the file and the field.
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        try {
            Table::open(p, {.shared = shared});
            ADD_FAILURE() << "opened";
        } catch (const TableError& e) {
            EXPECT_EQ(e.kind(), TableError::Kind::Corrupt);
            const std::string what = e.what();
            EXPECT_NE(what.find("KODY.DBF"), std::string::npos) << what;
            EXPECT_NE(what.find("KOD_USUN twice"), std::string::npos) << what;
        }
    }

    // The repair open: both fields are listed and read by number; the name
    // finds the first; copying by name takes the first's values.
    auto r = Table::open(p, {.shared = false, .repeated_field_names = true});
    ASSERT_EQ(r.status, sys::OpenStatus::Ok);
    Table& t = *r.table;
    ASSERT_EQ(t.field_count(), 3);
    EXPECT_EQ(t.fields()[1].name, "KOD_USUN");
    EXPECT_EQ(t.fields()[2].name, "KOD_USUN");
    // A name lookup gives the first match, index 1, not the repeat at index 2.
    EXPECT_EQ(t.field_index("KOD_USUN"), 1);
    EXPECT_EQ(t.record_count(), 2u);
    t.go(2);
    // "first00002" is 10 characters, padded to the field's 13.
    EXPECT_EQ(t.text(1), "first00002   ");
    EXPECT_EQ(t.text(2), "later00002   ");

    // Copying by name takes KOD_USUN from field 1, so FIXED gets the "first" values. It returns 2,
    // one per record.
    EXPECT_EQ(copy_to(t, dir / "FIXED.DBF", {"KOD_Z", "KOD_USUN"}), 2u);
    auto fixed = open(dir / "FIXED.DBF");
    ASSERT_EQ(fixed->field_count(), 2);
    fixed->go(1);
    EXPECT_EQ(fixed->text(0), "00001");
    EXPECT_EQ(fixed->text(1), "first00001   ");
    // Its structure as it stands cannot make a table.
    EXPECT_THROW(copy_to(t, dir / "SAME.DBF"), TableError);
    t.close();
    // The repair open changed nothing: the file is still refused.
    EXPECT_THROW(Table::open(p, {.shared = false}), TableError);
}

TEST(DbfHeader, MissingFileAndBadStructures) {
    TempDir dir;
    // A missing file comes back as a status, while the bad structures below throw.
    EXPECT_EQ(Table::open(dir / "NONE.DBF").status, sys::OpenStatus::NotFound);
    // In order: no fields, an empty name, 11 letters, a leading digit, names equal apart from
    // case, length 0, 4 decimals in a width of 5, and type M. The last gives 1 + 65534 + 10 =
    // 65545 bytes, more than the two-byte record-length field can hold.
    const std::vector<std::vector<FieldSpec>> bad = {
        {},
        {{"", 'C', 5, 0}},
        {{"TOOLONGNAME", 'C', 5, 0}},
        {{"1ST", 'C', 5, 0}},
        {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'N', 5, 4}},
        {{"A", 'M', 10, 0}},
        {{"A", 'C', 65534, 0}, {"B", 'C', 10, 0}},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(Table::create(dir / "X.DBF", bad[i]), TableError);
    }
}

}  // namespace
}  // namespace torva::xbase
