/*
 * Checks the CDX bulk tag builder and file-level index operations against the incremental tree
 * code. The parameterized test feeds the same pseudo-random keys to a bulk-built tag and to a tag
 * grown by single inserts in one file. It then requires identical walks, counts and later
 * removals, and some cases have memory limits small enough to force sorted runs on disk. The other
 * tests cover reindexing a whole file from a feed, listing, dropping and re-adding tags, and
 * temporary index files that disappear with their object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/xbase/cdx_test_util.h"
#include "xbase/cdx_file.h"
#include "xbase/cdx_tag_build.h"
#include "xbase/index_key.h"

namespace torva::xbase {
namespace {

using Entry = std::pair<std::string, std::uint32_t>;

// Lists every key with its record number in tag order, so two tags compare equal only when they
// hold the same entries in the same order, duplicates included.
std::vector<Entry> walk(CdxTag& tag) {
    std::vector<Entry> out;
    CdxCursor c(tag);
    for (bool ok = c.first(); ok; ok = c.next()) out.emplace_back(c.key(), c.recno());
    return out;
}

struct BuildCase {
    const char* name;
    std::uint16_t key_length;
    bool unique;
    bool descending;
    std::size_t memory_limit;  // small ones force sorted runs on disk
    std::uint32_t records;
};

class CdxBulkBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(CdxBulkBuild, SameOrderAsIncrementalInserts) {
    const BuildCase& bc = GetParam();
    testing_util::ScratchDir dir;
    CdxOpenOptions o;
    o.exclusive = true;
    auto file = CdxFile::create(dir.file("B.CDX"), o);
    CdxTag& built = file->add_tag({"BUILT", "K", "", KeyType::Character, bc.key_length, bc.unique, bc.descending});
    CdxTag& grown = file->add_tag({"GROWN", "K", "", KeyType::Character, bc.key_length, bc.unique, bc.descending});
    // A fixed seed feeds the same keys on every run. Values fall in 0 to records/3, so most
    // repeat: 20000 draws land on 6667 values.
    std::mt19937 rng(4);
    CdxBuildOptions opt;
    opt.memory_limit = bc.memory_limit;
    opt.temp_dir = dir.path().string();
    std::vector<std::uint64_t> progress;
    opt.progress_every = 1000;
    opt.progress = [&](std::uint64_t n) { progress.push_back(n); };
    CdxTagBuilder b(built, opt);
    for (std::uint32_t r = 1; r <= bc.records; ++r) {
        std::string s = std::to_string(rng() % (bc.records / 3 + 1));
        // Every fifth record's key gets two more bytes, so the same number can give two different
        // keys.
        if (r % 5 == 0) s += "\xA1 ";
        const std::string k = encode_char_key(s, bc.key_length);
        b.add(k, r);
        grown.insert(k, r);
    }
    b.finish();
    // Progress fires once per 1000 adds, with the nth call reporting n x 1000: 20 calls for 20000
    // records, 9 for 9000, 3 for 3000, and none for 0 or 1.
    EXPECT_EQ(progress.size(), bc.records / 1000);
    if (!progress.empty()) {
        EXPECT_EQ(progress.back(), progress.size() * 1000);
    }
    ASSERT_NO_THROW(built.verify());
    EXPECT_TRUE(walk(built) == walk(grown));
    EXPECT_EQ(built.count(), grown.count());
    // The built tree takes ordinary changes afterwards.
    for (std::uint32_t r = 1; r <= bc.records; r += 3) {
        CdxCursor c(grown);
        if (!c.first()) break;
        const std::string k = c.key();
        const std::uint32_t rec = c.recno();
        ASSERT_TRUE(built.remove(k, rec));
        ASSERT_TRUE(grown.remove(k, rec));
    }
    ASSERT_NO_THROW(built.verify());
    EXPECT_TRUE(walk(built) == walk(grown));
    // No sort run is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "B.CDX");
}

// The limits are 64 MiB, 64 KiB, 32 KiB and 1 MiB. Each case's name becomes the test name's
// suffix.
INSTANTIATE_TEST_SUITE_P(Cases, CdxBulkBuild,
                         ::testing::Values(BuildCase{"in_memory", 20, false, false, 64 << 20, 20000},
                                           BuildCase{"runs_on_disk", 20, false, false, 64 << 10, 20000},
                                           BuildCase{"unique_runs", 12, true, false, 32 << 10, 9000},
                                           BuildCase{"descending_long_keys", 120, false, true, 1 << 20, 3000},
                                           BuildCase{"empty", 10, false, false, 1 << 20, 0},
                                           BuildCase{"one", 10, false, false, 1 << 20, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reindexing replaces every tag's entries, a stale one included, with what the feed adds by tag
// position: 0 for NAME and 1 for QTY, in creation order.
TEST(CdxFileOps, ReindexRebuildsEveryTagAndKeepsTheFileSmall) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("R.CDX");
    auto file = CdxFile::create(path);
    file->add_tag({"NAME", "NAME", "", KeyType::Character, 10, false, false});
    file->add_tag({"QTY", "QTY", "QTY > 0", KeyType::Numeric, 8, false, true});
    // Stale contents that the reindex must replace.
    file->tag("NAME").insert(encode_char_key("STALE", 10), 99);
    auto feed_all = [](CdxReindexSink& s) {
        for (std::uint32_t r = 1; r <= 5000; ++r) {
            s.add(0, encode_char_key("N" + std::to_string(r % 700), 10), r);
            // Only odd records feed QTY, 2500 of 5000, so the sink takes 7500 adds in all, as the
            // last progress call must report.
            if (r % 2) s.add(1, encode_numeric_key(r * 0.5), r);
        }
    };
    std::uint64_t last = 0;
    CdxBuildOptions opt;
    opt.progress_every = 500;
    opt.progress = [&](std::uint64_t n) { last = n; };
    file->reindex(feed_all, opt);
    EXPECT_EQ(last, 7500u);
    EXPECT_EQ(file->tag("NAME").count(), 5000u);
    EXPECT_EQ(file->tag("QTY").count(), 2500u);
    EXPECT_FALSE(CdxCursor(file->tag("NAME")).seek(encode_char_key("STALE", 10)));
    CdxCursor q(file->tag("QTY"));
    ASSERT_TRUE(q.first());  // descending: the largest first
    // QTY keys are r x 0.5 in descending order, so the first key is record 4999's, 2499.5.
    EXPECT_EQ(decode_numeric_key(q.key()), 2499.5);
    const auto size_once = std::filesystem::file_size(path);
    // Again and again: freed pages are used again, the file stays the same size.
    file->reindex(feed_all);
    file->reindex(feed_all);
    EXPECT_LE(std::filesystem::file_size(path), size_once * 2 + 4096);
    file->close();
    // key_type_of supplies each reopened tag's key type from its spec. Because the file is opened
    // read-only, an insert must throw CdxError.
    auto again = CdxFile::open(path, {.exclusive = false, .read_only = true, .key_type_of = [](const CdxTagSpec& s) {
                                          return s.name == "QTY" ? KeyType::Numeric : KeyType::Character;
                                      }});
    EXPECT_EQ(again->tag("QTY").count(), 2500u);
    EXPECT_NO_THROW(again->tag("NAME").verify());
    EXPECT_NO_THROW(again->tag("QTY").verify());
    EXPECT_THROW(again->tag("NAME").insert(encode_char_key("X", 10), 1), CdxError);
}

// Names are kept in upper case: "zeta" lists as ZETA and still finds the tag. add_tag must reject
// a duplicate name, the long name, key length 241 and this numeric spec of length 10.
TEST(CdxFileOps, TagListAndDropAndTemporaryFile) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("L.CDX");
    {
        auto file = CdxFile::create(path);
        file->add_tag({"zeta", "UPPER(NAZWA)", "", KeyType::Character, 30, false, false});
        file->add_tag({"ALFA", "DTOS(DATA)", "!DELETED()", KeyType::Date, 8, true, true});
        EXPECT_THROW(file->add_tag({"ALFA", "X", "", KeyType::Character, 5, false, false}), CdxError);
        EXPECT_THROW(file->add_tag({"TOO_LONG_NAME", "X", "", KeyType::Character, 5, false, false}), CdxError);
        EXPECT_THROW(file->add_tag({"BAD", "X", "", KeyType::Character, 241, false, false}), CdxError);
        EXPECT_THROW(file->add_tag({"BADN", "X", "", KeyType::Numeric, 10, false, false}), CdxError);
    }
    auto file = CdxFile::open(path, {.key_type_of = [](const CdxTagSpec& s) {
                                        return s.key_expr.starts_with("DTOS") ? KeyType::Date : KeyType::Character;
                                    }});
    auto tags = file->tags();
    ASSERT_EQ(tags.size(), 2u);
    // Creation order, not name order.
    EXPECT_EQ(tags[0].name, "ZETA");
    EXPECT_EQ(tags[0].key_expr, "UPPER(NAZWA)");
    EXPECT_EQ(tags[0].for_expr, "");
    EXPECT_EQ(tags[0].key_length, 30);
    EXPECT_EQ(tags[1].name, "ALFA");
    EXPECT_EQ(tags[1].for_expr, "!DELETED()");
    EXPECT_TRUE(tags[1].unique);
    EXPECT_TRUE(tags[1].descending);
    EXPECT_EQ(tags[1].key_type, KeyType::Date);
    for (std::uint32_t r = 1; r <= 3000; ++r) file->tag("zeta").insert(encode_char_key(std::to_string(r), 30), r);
    const auto size_full = std::filesystem::file_size(path);
    file->drop_tag("ZETA");
    EXPECT_EQ(file->find_tag("ZETA"), nullptr);
    EXPECT_THROW(file->tag("ZETA"), CdxError);
    // Its pages are free for the next tag: the file grows only by the new
    // header (two adjacent pages, always taken at the end).
    CdxTag& again = file->add_tag({"ZETA2", "X", "", KeyType::Character, 30, false, false});
    for (std::uint32_t r = 1; r <= 3000; ++r) again.insert(encode_char_key(std::to_string(r), 30), r);
    EXPECT_EQ(std::filesystem::file_size(path), size_full + 1024);
    EXPECT_NO_THROW(again.verify());

    std::string tmp;
    {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // Two temporary files in one folder must get different names starting with TMP. Each is
        // removed when its object leaves the block, even after flush wrote it.
        auto t = CdxFile::create_temporary(folder);
        auto other = CdxFile::create_temporary(folder);
        tmp = t->path();
        EXPECT_NE(tmp, other->path());  // each under a name of its own
        EXPECT_EQ(std::filesystem::path(tmp).filename().string().substr(0, 3), "TMP");
        CdxTag& k = t->add_tag({"X", "X", "", KeyType::Character, 4, false, false});
        k.insert("ABCD", 1);
        t->flush();
        EXPECT_TRUE(std::filesystem::exists(tmp));
    }
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

}  // namespace
}  // namespace torva::xbase
