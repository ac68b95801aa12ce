/*
 * Spoils a healthy three-level CDX file and requires each kind of damage to surface as a CdxError
 * of kind Corrupt that names the file. healthy_file writes the base bytes once. Small helpers read
 * the root, interior child pointers and the leftmost leaf from those bytes, so each case can aim
 * at one structure. A second test corrupts the value the test treats as the free chain's head, and
 * checks that inserts stop at that page with the tag left consistent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/xbase/cdx_test_util.h"
#include "xbase/cdx_file.h"
#include "xbase/cdx_format.h"
#include "xbase/cdx_page.h"
#include "xbase/index_key.h"

namespace torva::xbase {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_all(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A file whose only tag (header at 0x600) has three levels.
Bytes healthy_file(const std::string& path) {
    {
        auto f = CdxFile::create(path);
        CdxTag& t = f->add_tag({"NAME", "NAME", "", KeyType::Character, 40, false, false});
        // Keys that hardly compress, so that few fit a leaf.
        std::uint32_t x = 1;
        for (std::uint32_t r = 1; r <= 400; ++r) {
            std::string k;
            // A linear congruential step in 32-bit unsigned arithmetic, wrapping modulo 2^32,
            // picks each of the 40 letters from A to Z.
            for (int i = 0; i < 40; ++i) k += static_cast<char>('A' + (x = x * 1103515245 + 12345) % 26);
            t.insert(k, r);
        }
    }
    return read_all(path);
}

std::uint32_t u32(const Bytes& b, std::size_t at) { return cdx_get32(b.data() + at); }
constexpr std::size_t kTag = 0x600;
std::uint32_t root(const Bytes& b) { return u32(b, kTag); }
// Offset of the child pointer of entry i in the interior node at `node`.
std::size_t child_field(std::size_t node, std::size_t i) { return node + 12 + i * 48 + 44; }
std::uint32_t child(const Bytes& b, std::size_t node, std::size_t i) {
    return cdx_get32be(b.data() + child_field(node, i));
}
std::uint32_t first_leaf(const Bytes& b) {
    std::uint32_t n = root(b);
    while (!(b[n] & cdx::kAttrLeaf)) n = child(b, n, 0);
    return n;
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> spoil;
};

TEST(CdxDamage, DamagedFilesGiveClearErrors) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("D.CDX");
    const Bytes good = healthy_file(path);
    ASSERT_FALSE(good[root(good)] & cdx::kAttrLeaf);
    // The root and its first child are both interior, so the tree has three or more levels and
    // holds interior-to-interior pointers to spoil.
    ASSERT_FALSE(good[child(good, root(good), 0)] & cdx::kAttrLeaf) << "want three levels";

    const Damage cases[] = {
        {"root outside the file", [](Bytes& b) { cdx_put32(b.data() + kTag, 0x7FFFFE00); }},
        {"root not on a page boundary", [](Bytes& b) { cdx_put32(b.data() + kTag, root(b) + 3); }},
        {"child points back to the root",
         [](Bytes& b) { cdx_put32be(b.data() + child_field(child(b, root(b), 0), 0), root(b)); }},
        {"child points into the header", [](Bytes& b) { cdx_put32be(b.data() + child_field(root(b), 0), 0); }},
        {"leaf's right sibling is itself",
         [](Bytes& b) { cdx_put32(b.data() + first_leaf(b) + 8, first_leaf(b)); }},
        {"leaf's right sibling is an interior node",
         [](Bytes& b) { cdx_put32(b.data() + first_leaf(b) + 8, root(b)); }},
        {"tag key length 0", [](Bytes& b) { cdx_put16(b.data() + kTag + 12, 0); }},
        {"tag key length 300", [](Bytes& b) { cdx_put16(b.data() + kTag + 12, 300); }},
        {"directory key length 11", [](Bytes& b) { cdx_put16(b.data() + 12, 11); }},
        {"tag header outside the file", [](Bytes& b) { cdx_put32(b.data() + 0x400 + 24, 0x00FFFF00); }},
        {"expression outside the header", [](Bytes& b) { cdx_put16(b.data() + kTag + 510, 600); }},
        {"leaf key count too large", [](Bytes& b) { cdx_put16(b.data() + first_leaf(b) + 2, 300); }},
        {"interior key count too large", [](Bytes& b) { cdx_put16(b.data() + root(b) + 2, 60); }},
        {"empty interior node", [](Bytes& b) { cdx_put16(b.data() + root(b) + 2, 0); }},
        {"file cut short", [](Bytes& b) { b.resize(700); }},
        {"file cut inside the tree", [](Bytes& b) { b.resize(b.size() - 512 * 3); }},
    };
    for (const auto& c : cases) {
        // Each case starts from the unspoiled bytes, so damage never builds up across cases.
        Bytes b = good;
        c.spoil(b);
        write_all(path, b);
        // Opening, verifying, walking both ways, counting and seeking give each damage a chance to
        // be met. Whichever step throws first ends the case, and a case where nothing throws
        // fails.
        try {
            auto f = CdxFile::open(path);
            CdxTag& t = f->tag("NAME");
            t.verify();
            CdxCursor cur(t);
            for (bool ok = cur.first(); ok; ok = cur.next()) {
            }
            for (bool ok = cur.last(); ok; ok = cur.prev()) {
            }
            t.count();
            cur.seek("KEY5");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CdxError& e) {
            EXPECT_EQ(e.kind(), CdxError::Kind::Corrupt) << c.name << ": " << e.what();
            EXPECT_EQ(e.file(), path) << c.name;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.name;
        }
    }
}

TEST(CdxDamage, BadFreeChainIsCaughtWhenAPageIsNeeded) {
    for (bool into_tree : {false, true}) {
        testing_util::ScratchDir dir;
        const std::string path = dir.file("F.CDX");
        Bytes b = healthy_file(path);
        // Outside the file, or at the tag's own root, which every insert reads.
        const std::uint32_t bad = into_tree ? root(b) : 0x7FFF0000;
        // into_tree false puts the value far outside the file, and true puts it at the root page,
        // which is in use.
        cdx_put32(b.data() + 4, bad);
        write_all(path, b);
        auto f = CdxFile::open(path);
        CdxTag& t = f->tag("NAME");
        std::uint32_t done = 0;
        try {
            // When insert throws, the loop's increment is never reached, so done stays at the
            // number of inserts that succeeded.
            for (std::uint32_t r = 1000; r < 3000; ++r, ++done) t.insert(encode_char_key(std::to_string(r), 40), r);
            FAIL() << "no error";
        } catch (const CdxError& e) {
            EXPECT_EQ(e.kind(), CdxError::Kind::Corrupt) << e.what();
            EXPECT_EQ(e.page(), bad);
        }
        // The inserts before the failing one are there, the failing one left
        // nothing half done.
        auto again = CdxFile::open(path);
        EXPECT_NO_THROW(again->tag("NAME").verify());
        // The expected count is healthy_file's 400 keys plus done.
        EXPECT_EQ(again->tag("NAME").count(), 400u + done);
    }
}

}  // namespace
}  // namespace torva::xbase
