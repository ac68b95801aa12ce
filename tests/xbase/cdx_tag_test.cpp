/*
 * Tests CDX tags and cursors against expectations built the slow way. A parameterised test drives
 * random inserts, removes and replaces on one tag and, in step, on a std::set-based Model. It
 * checks both cursor walks, count and verify every thousand operations, then again after reopening
 * shared, emptying and refilling. Seeks are compared with a linear scan over the sorted entries,
 * and one cursor is followed through heavy changes around its entry. A key of the wrong length
 * must be refused as a usage error without losing queued exclusive-mode changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/xbase/cdx_test_util.h"
#include "xbase/cdx_file.h"
#include "xbase/index_key.h"

namespace torva::xbase {
namespace {

using Entry = std::pair<std::string, std::uint32_t>;

// What a tag must hold, kept the slow and obvious way.
struct Model {
    bool unique = false;
    std::set<Entry> entries;

    bool insert(const std::string& k, std::uint32_t r) {
        if (unique) {
            // Recno 0 is the smallest value, so this finds the first entry with key k: with
            // ("A",3) held, a unique insert of ("A",5) finds it and is refused.
            auto it = entries.lower_bound({k, 0});
            if (it != entries.end() && it->first == k) return false;
        }
        // Even without unique, an exact (key, recno) pair already present is refused.
        return entries.insert({k, r}).second;
    }
    bool remove(const std::string& k, std::uint32_t r) { return entries.erase({k, r}) > 0; }
    std::vector<Entry> in_order(bool descending) const {
        std::vector<Entry> v(entries.begin(), entries.end());
        // Reversing the whole set also reverses recnos within equal keys, so descending tags are
        // expected to list duplicates with the highest recno first.
        if (descending) std::reverse(v.begin(), v.end());
        return v;
    }
};

struct Config {
    const char* name;
    KeyType type;
    std::uint16_t key_length;
    bool unique;
    bool descending;
    int operations;
};

// Random keys of each type that collide often and reach the awkward bytes:
// trailing spaces, Mazovia letters (>= 0x80), negative numbers, fractions,
// the empty date.
std::string random_key(std::mt19937& rng, const Config& c) {
    switch (c.type) {
        case KeyType::Numeric: {
            // Picks 3 to 5 fall through to the last line, so half the keys are hundredths.
            const int pick = static_cast<int>(rng() % 6);
            if (pick == 0) return encode_numeric_key(0.0);
            // 0 to -49; a draw of 0 gives -0.0.
            if (pick == 1) return encode_numeric_key(-static_cast<double>(rng() % 50));
            // Eighths from -60 to 64.875, e.g. 484 gives 0.5.
            if (pick == 2) return encode_numeric_key(static_cast<double>(rng() % 1000) / 8.0 - 60.0);
            // Hundredths from -1000.00 to 999.99.
            return encode_numeric_key(static_cast<double>(static_cast<int>(rng() % 200000) - 100000) / 100.0);
        }
        case KeyType::Date:
            if (rng() % 8 == 0) return encode_date_key(0);
            // Only 700 distinct days, so equal dates recur often.
            return encode_date_key(2460000 + static_cast<std::int32_t>(rng() % 700));
        case KeyType::Logical:
            return encode_logical_key(rng() % 2);
        case KeyType::Character: {
            static const unsigned char alphabet[] = {'A', 'B', 'C', ' ', 0x8F, 0xA1, 0x86, 'z', '0', 0xFF};
            // Length runs from 0 to key_length, so empty and full-length strings both occur before
            // padding.
            const std::size_t len = rng() % (c.key_length + 1);
            std::string s;
            for (std::size_t i = 0; i < len; ++i)
                s += static_cast<char>(alphabet[rng() % (i < 3 ? 4 : sizeof alphabet)]);
            return encode_char_key(s, c.key_length);
        }
    }
    return {};
}

// Walks the tag forward from first and backward from last, reversing the backward list so both
// compare with the model's order. Then it checks count and verify; every failure carries when.
void expect_same(CdxTag& tag, const Model& m, const std::string& when) {
    const auto want = m.in_order(tag.spec().descending);
    CdxCursor c(tag);
    std::vector<Entry> fwd;
    for (bool ok = c.first(); ok; ok = c.next()) fwd.emplace_back(c.key(), c.recno());
    ASSERT_TRUE(c.eof()) << when;
    ASSERT_EQ(fwd.size(), want.size()) << when;
    ASSERT_TRUE(fwd == want) << when << ": forward walk differs";
    std::vector<Entry> back;
    for (bool ok = c.last(); ok; ok = c.prev()) back.emplace_back(c.key(), c.recno());
    std::reverse(back.begin(), back.end());
    ASSERT_TRUE(back == want) << when << ": backward walk differs";
    ASSERT_EQ(tag.count(), want.size()) << when;
    ASSERT_NO_THROW(tag.verify()) << when;
}

class CdxTagModel : public ::testing::TestWithParam<Config> {};

TEST_P(CdxTagModel, RandomChangesMatchTheModel) {
    const Config& cfg = GetParam();
    testing_util::ScratchDir dir;
    const std::string path = dir.file("T.CDX");
    CdxOpenOptions opt;
    opt.exclusive = true;
    auto file = CdxFile::create(path, opt);
    CdxTagSpec spec{"T", "KEYEXPR", "", cfg.type, cfg.key_length, cfg.unique, cfg.descending};
    CdxTag* tag = &file->add_tag(spec);
    Model m;
    m.unique = cfg.unique;
    std::mt19937 rng(12345);
    std::vector<Entry> live;  // records currently keyed, by index = recno - 1
    // Keys are recorded even when a unique insert was refused, so later removes of such pairs must
    // return false from both the tag and the model.
    std::map<std::uint32_t, std::string> key_of;
    std::uint32_t next_rec = 1;
    for (int op = 0; op < cfg.operations; ++op) {
        const int what = static_cast<int>(rng() % 10);
        // About 60% inserts, 20% removes and 20% replaces; an insert is forced while no record is
        // held.
        if (what < 6 || key_of.empty()) {
            const std::string k = random_key(rng, cfg);
            const std::uint32_t r = next_rec++;
            const bool want = m.insert(k, r);
            ASSERT_EQ(tag->insert(k, r), want) << "insert op " << op;
            key_of[r] = k;
        } else {
            auto it = key_of.begin();
            std::advance(it, rng() % key_of.size());
            const std::uint32_t r = it->first;
            if (what < 8) {
                ASSERT_EQ(tag->remove(it->second, r), m.remove(it->second, r)) << "remove op " << op;
                key_of.erase(it);
            } else {
                const std::string k = random_key(rng, cfg);
                // A replace is modelled as remove plus insert, so under unique a clash with
                // another record leaves the record unkeyed in the model.
                m.remove(it->second, r);
                m.insert(k, r);
                tag->replace(it->second, k, r);
                it->second = k;
            }
        }
        // Full comparison after ops 999, 1999 and so on.
        if (op % 1000 == 999) expect_same(*tag, m, "after op " + std::to_string(op));
    }
    // Removing what is not there is refused and changes nothing.
    EXPECT_FALSE(tag->remove(random_key(rng, cfg), next_rec + 5));
    expect_same(*tag, m, "end");

    // Close, reopen shared, and find the same.
    file->close();
    CdxOpenOptions shared;
    // The shared open gets the key type from this callback for each tag spec.
    shared.key_type_of = [&](const CdxTagSpec&) { return cfg.type; };
    file = CdxFile::open(path, shared);
    // The lowercase name still finds tag "T".
    tag = &file->tag("t");
    EXPECT_EQ(tag->spec().unique, cfg.unique);
    EXPECT_EQ(tag->spec().descending, cfg.descending);
    EXPECT_EQ(tag->spec().key_expr, "KEYEXPR");
    expect_same(*tag, m, "reopened");

    // Remove everything in shared mode; the tree shrinks back to a root leaf.
    for (const auto& [k, r] : m.in_order(false)) ASSERT_TRUE(tag->remove(k, r));
    m.entries.clear();
    expect_same(*tag, m, "emptied");
    // And grows again.
    for (std::uint32_t r = 1; r <= 300; ++r) {
        const std::string k = random_key(rng, cfg);
        ASSERT_EQ(tag->insert(k, r), m.insert(k, r));
    }
    expect_same(*tag, m, "refilled");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CdxTagModel,
    ::testing::Values(Config{"char10", KeyType::Character, 10, false, false, 6000},
                      Config{"char10_unique", KeyType::Character, 10, true, false, 4000},
                      Config{"char10_descending", KeyType::Character, 10, false, true, 4000},
                      Config{"char100_deep", KeyType::Character, 100, false, false, 5000},
                      Config{"char240", KeyType::Character, 240, false, true, 1500},
                      Config{"numeric", KeyType::Numeric, 8, false, false, 6000},
                      Config{"numeric_unique_descending", KeyType::Numeric, 8, true, true, 4000},
                      Config{"date", KeyType::Date, 8, false, false, 4000},
                      Config{"logical", KeyType::Logical, 1, false, false, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torva::xbase

namespace torva::xbase {
namespace {

// Where a seek must land, worked out over the sorted entries.
struct SeekWant {
    // Whether the seek reports a match.
    bool found;
    // Whether the cursor rests on an entry rather than at eof.
    bool positioned;
    Entry at;
};
// Compares only the first v.size() bytes of each key. It stops at the first entry in walk order
// whose prefix reaches v. An exact prefix is found; soft positions there anyway; a hard miss
// leaves eof. Ascending over "AB    " with v "AA": prefix "AB" reaches "AA" but differs, so soft
// lands on it and hard does not.
SeekWant model_seek(const std::vector<Entry>& ordered, bool descending, const std::string& v, bool soft) {
    for (const auto& e : ordered) {
        const std::string prefix = e.first.substr(0, v.size());
        const bool reached = descending ? prefix <= v : prefix >= v;
        if (!reached) continue;
        const bool found = prefix == v;
        if (found || soft) return {found, true, e};
        return {false, false, {}};
    }
    return {false, false, {}};
}

TEST(CdxCursor, SeeksMatchTheModel) {
    for (bool descending : {false, true}) {
        testing_util::ScratchDir dir;
        auto file = CdxFile::create(dir.file("S.CDX"));
        CdxTag& tag = file->add_tag({"NAZWA", "NAZWA", "", KeyType::Character, 6, false, descending});
        std::mt19937 rng(99);
        std::set<Entry> entries;
        const char* words[] = {"AB", "ABC", "ABD", "B", "BA", "BAA", "C ", "\x8F", "ZZZZZZ"};
        for (std::uint32_t r = 1; r <= 600; ++r) {
            std::string k = encode_char_key(words[rng() % 9], 6);
            // A third of the keys get a digit in the last byte, so equal words differ only at the
            // end.
            if (rng() % 3 == 0) k[5] = static_cast<char>('0' + rng() % 10);
            tag.insert(k, r);
            entries.insert({k, r});
        }
        std::vector<Entry> ordered(entries.begin(), entries.end());
        if (descending) std::reverse(ordered.begin(), ordered.end());
        // Probes cover the empty string, prefixes, full six-byte keys, keys longer than six bytes
        // and bytes between or beyond the stored ones.
        const std::string probes[] = {"",       "A",       "AB",      "AB ",     "ABC   ", "ABC  5",
                                      "ABCD",   "B",       "BA",      "BAA   ", "BB",     "C",
                                      "C     ", "\x8F",    "\x90",    "0",       "ZZZZZZ", "ZZZZZZZ",
                                      "ABC   X", "~"};
        for (const auto& v : probes) {
            for (bool soft : {false, true}) {
                CdxCursor c(tag);
                const bool found = c.seek(v, soft);
                // The first six bytes, used only for the soft expectation of overlong probes.
                const std::string seek_len = v.size() > 6 ? v.substr(0, 6) : v;
                SeekWant want = v.size() > 6 ? SeekWant{} : model_seek(ordered, descending, v, soft);
                if (v.size() > 6 && soft) {
                    // Longer than the key: nothing matches; soft lands past
                    // every key that starts with the first six bytes.
                    for (const auto& e : ordered)
                        if (descending ? e.first <= seek_len : e.first > seek_len) {
                            want = {false, true, e};
                            break;
                        }
                }
                const std::string what = std::string(descending ? "desc" : "asc") + " seek '" + v + "'" +
                                         (soft ? " soft" : "");
                EXPECT_EQ(found, want.found) << what;
                // Asserted so key() and recno() are read only from a positioned cursor.
                ASSERT_EQ(c.positioned(), want.positioned) << what;
                if (want.positioned) {
                    EXPECT_EQ(c.key(), want.at.first) << what;
                    EXPECT_EQ(c.recno(), want.at.second) << what;
                } else {
                    EXPECT_TRUE(c.eof()) << what;
                }
            }
        }
    }
}

TEST(CdxCursor, FollowsItsEntryThroughChanges) {
    testing_util::ScratchDir dir;
    CdxOpenOptions o;
    o.exclusive = true;
    auto file = CdxFile::create(dir.file("C.CDX"), o);
    CdxTag& tag = file->add_tag({"K", "K", "", KeyType::Numeric, 8, false, false});
    // Recno r gets key r * 10, so 5000.0 belongs to recno 500.
    for (std::uint32_t r = 1; r <= 2000; ++r) tag.insert(encode_numeric_key(r * 10.0), r);
    CdxCursor c(tag);
    ASSERT_TRUE(c.seek(encode_numeric_key(5000.0)));
    ASSERT_EQ(c.recno(), 500u);
    // Heavy changes around it (splits, freed pages) keep it on its entry.
    for (std::uint32_t r = 2001; r <= 4000; ++r) tag.insert(encode_numeric_key(4990.0 + (r % 7)), r);
    // Recnos 1 to 499 go, but the added 4990-4996 entries stay below 5000.
    for (std::uint32_t r = 1; r < 500; ++r) tag.remove(encode_numeric_key(r * 10.0), r);
    ASSERT_TRUE(c.next());
    // Nothing lies between 5000 and 5010, so next reaches recno 501.
    EXPECT_EQ(c.recno(), 501u);
    // Its own entry goes away: next moves to what followed it, prev to what
    // preceded it.
    tag.remove(encode_numeric_key(5010.0), 501);
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 502u);
    tag.remove(encode_numeric_key(5020.0), 502);
    // With 501 and 502 gone, the entry before the removed one is recno 500 at 5000.
    ASSERT_TRUE(c.prev());
    EXPECT_EQ(decode_numeric_key(c.key()), 5000.0);
    EXPECT_EQ(c.recno(), 500u);
    // go_to places it on an exact entry only.
    EXPECT_TRUE(c.go_to(encode_numeric_key(4990.0 + 2006 % 7), 2006));
    EXPECT_FALSE(c.go_to(encode_numeric_key(4990.0 + 2006 % 7), 2007));
    EXPECT_TRUE(c.eof());
    // From eof, prev goes to the last entry; from bof, next to the first.
    ASSERT_TRUE(c.prev());
    // The largest key left is 20000, recno 2000.
    EXPECT_EQ(c.recno(), 2000u);
    ASSERT_TRUE(c.first());
    EXPECT_FALSE(c.prev());
    EXPECT_TRUE(c.bof());
    ASSERT_TRUE(c.next());
    // The lowest key 4990 is held by recnos with r % 7 == 0; the first from 2001 up is 2002.
    EXPECT_EQ(decode_numeric_key(c.key()), 4990.0);  // the lowest key left
    EXPECT_EQ(c.recno(), 2002u);
}

// A refused call changes nothing, not even the changes of exclusive use
// that wait for the flush.
TEST(CdxTag, WrongKeyLengthIsAUsageErrorAndLosesNothing) {
    testing_util::ScratchDir dir;
    CdxOpenOptions o;
    o.exclusive = true;
    auto file = CdxFile::create(dir.file("W.CDX"), o);
    CdxTag& tag = file->add_tag({"K", "K", "", KeyType::Character, 4, false, false});
    for (std::uint32_t r = 1; r <= 500; ++r) tag.insert(encode_char_key(std::to_string(r), 4), r);
    try {
        // Three bytes for a four-byte key.
        tag.insert("ABC", 1);
        FAIL() << "no error";
    } catch (const CdxError& e) {
        EXPECT_EQ(e.kind(), CdxError::Kind::Usage);
        EXPECT_EQ(e.tag(), "K");
    }
    EXPECT_EQ(tag.count(), 500u);
    file->close();
    // After close and reopen, all 500 exclusive-mode inserts queued before the refused call are
    // still in the file.
    EXPECT_EQ(CdxFile::open(dir.file("W.CDX"))->tag("K").count(), 500u);
}

}  // namespace
}  // namespace torva::xbase
