#include "xbase/cdx_page.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "xbase/index_key.h"

namespace torva::xbase {
namespace {

using Page = std::array<unsigned char, cdx::kPageSize>;

CdxNode leaf_of(std::uint16_t key_length, char pad,
                std::initializer_list<std::pair<std::string, std::uint32_t>> entries) {
    CdxNode n;
    n.key_length = key_length;
    n.pad = pad;
    for (const auto& [k, r] : entries) n.leaf_insert(n.size(), k, r);
    return n;
}

// The tag directory of a file with tags DT, NAME and QTYPOS, worked out by
// hand from the layout: 10-byte keys give D = T = 4 bits, E = 3, R = 16.
TEST(CdxPage, DirectoryLeafBitPackingMatchesWorkedExample) {
    CdxNode n = leaf_of(10, ' ',
                        {{encode_char_key("DT", 10), 0xAC00},
                         {encode_char_key("NAME", 10), 0x0600},
                         {encode_char_key("QTYPOS", 10), 0x7C00}});
    n.root = true;
    Page page;
    cdx_encode_node(n, page.data());
    const unsigned char header[] = {
        0x03, 0x00,              // root leaf
        0x03, 0x00,              // 3 keys
        0xFF, 0xFF, 0xFF, 0xFF,  // no left sibling
        0xFF, 0xFF, 0xFF, 0xFF,  // no right sibling
        0xD3, 0x01,              // 467 free bytes
        0xFF, 0xFF, 0x00, 0x00,  // record mask
        0x0F, 0x0F,              // duplicate and trailing masks
        16, 4, 4, 3,             // R, D, T, E
        // DT: record 0xAC00, dup 0, trail 8 -> 0x80AC00
        0x00, 0xAC, 0x80,
        // NAME: record 0x0600, trail 6 -> 0x600600
        0x00, 0x06, 0x60,
        // QTYPOS: record 0x7C00, trail 4 -> 0x407C00
        0x00, 0x7C, 0x40,
    };
    for (std::size_t i = 0; i < sizeof header; ++i) EXPECT_EQ(page[i], header[i]) << "byte " << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page.data()) + 500, 12), "QTYPOSNAMEDT");
    for (std::size_t i = sizeof header; i < 500; ++i) ASSERT_EQ(page[i], 0) << "byte " << i;
}

// Twenty-byte numeric-padded keys: D = T = 5, R = 14; a record number that
// needs more than 14 bits widens every entry of the node to 4 bytes.
TEST(CdxPage, LayoutWidensForLargeRecordNumbers) {
    struct Case {
        std::size_t key_length;
        std::uint32_t max_recno;
        CdxLeafLayout expected;
    } cases[] = {
        {10, 65535, {16, 4, 4, 3}},    {10, 65536, {24, 4, 4, 4}},
        {20, 16383, {14, 5, 5, 3}},    {20, 16384, {22, 5, 5, 4}},
        {240, 255, {8, 8, 8, 3}},      {240, 0xFFFFFFFF, {32, 8, 8, 6}},
        {8, 1000000, {24, 4, 4, 4}},   {1, 0xFFFFFFFF, {38, 1, 1, 5}},
    };
    for (const auto& c : cases) {
        auto l = cdx_leaf_layout(c.key_length, c.max_recno);
        EXPECT_EQ(l.rec_bits, c.expected.rec_bits) << c.key_length << "/" << c.max_recno;
        EXPECT_EQ(l.dup_bits, c.expected.dup_bits) << c.key_length << "/" << c.max_recno;
        EXPECT_EQ(l.entry_bytes, c.expected.entry_bytes) << c.key_length << "/" << c.max_recno;
    }
}

TEST(CdxPage, SharedPrefixAndPaddingAreCompressed) {
    // Numeric keys pad with 0x00; 1.0 and 2.0 share the first byte.
    CdxNode n = leaf_of(8, '\0', {{encode_numeric_key(1.0), 1}, {encode_numeric_key(2.0), 2}});
    Page page;
    cdx_encode_node(n, page.data());
    // 1.0 = BF F0 00.. (2 new bytes, trail 6); 2.0 = C0 00 .. (1 new, trail 7).
    EXPECT_EQ(cdx_get16(page.data() + cdx::kLeafFree), 488 - 2 * 3 - 2 - 1);
    // Equal keys: the second copies the whole non-pad part.
    CdxNode same = leaf_of(6, ' ', {{"AB    ", 1}, {"AB    ", 2}, {"ABC   ", 3}});
    EXPECT_EQ(same.data_bytes, 2u + 0u + 1u);
    cdx_encode_node(same, page.data());
    CdxNode back;
    cdx_decode_node(page.data(), 6, ' ', back);
    EXPECT_EQ(back.keys, same.keys);
    EXPECT_EQ(back.recnos, same.recnos);
}

TEST(CdxPage, RandomLeavesAndInteriorsRoundTrip) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::uint16_t kl = static_cast<std::uint16_t>(1 + rng() % 40);
        const char pad = round % 2 ? ' ' : '\0';
        CdxNode n;
        n.key_length = kl;
        n.pad = pad;
        n.left = rng();
        n.right = rng();
        std::string prev(kl, 'A');
        for (;;) {
            std::string k = prev;
            // Mutate a suffix so that neighbours share prefixes and pads.
            std::size_t from = rng() % kl;
            for (std::size_t j = from; j < kl; ++j)
                k[j] = (rng() % 3 == 0) ? pad : static_cast<char>(rng() % 256);
            if (k < prev) k = prev;
            const std::uint32_t rec = round % 3 == 0 ? rng() : rng() % 5000;
            CdxNode trial = n;
            trial.leaf_insert(trial.size(), k, rec);
            if (!trial.fits()) break;
            n = trial;
            prev = k;
        }
        Page page;
        cdx_encode_node(n, page.data());
        CdxNode back;
        cdx_decode_node(page.data(), kl, pad, back);
        ASSERT_TRUE(back.leaf);
        ASSERT_EQ(back.keys, n.keys) << "round " << round;
        ASSERT_EQ(back.recnos, n.recnos) << "round " << round;
        EXPECT_EQ(back.left, n.left);
        EXPECT_EQ(back.right, n.right);
        EXPECT_EQ(back.key_bytes(), n.key_bytes());

        CdxNode in;
        in.leaf = false;
        in.key_length = kl;
        for (std::size_t i = 0; i < n.size() && in.size() < cdx::kInteriorSpace / (kl + 8u); ++i)
            in.interior_insert(i, n.key(i), n.recnos[i], static_cast<std::uint32_t>(rng()));
        cdx_encode_node(in, page.data());
        cdx_decode_node(page.data(), kl, pad, back);
        ASSERT_FALSE(back.leaf);
        EXPECT_EQ(back.keys, in.keys);
        EXPECT_EQ(back.recnos, in.recnos);
        EXPECT_EQ(back.children, in.children);
    }
}

TEST(CdxPage, EraseKeepsByteCountRight) {
    CdxNode n = leaf_of(4, ' ', {{"AAAA", 1}, {"AAB ", 2}, {"AABC", 3}, {"B   ", 4}});
    for (std::size_t i : {1u, 2u, 0u}) {
        n.leaf_erase(i);
        const std::size_t kept = n.data_bytes;
        n.recount();
        EXPECT_EQ(kept, n.data_bytes);
    }
}

TEST(CdxPage, DamagedPagesAreRejected) {
    CdxNode n = leaf_of(10, ' ', {{encode_char_key("ALPHA", 10), 1}, {encode_char_key("BETA", 10), 2}});
    Page good;
    cdx_encode_node(n, good.data());
    struct Case {
        const char* name;
        void (*spoil)(Page&);
    } cases[] = {
        {"attribute", [](Page& p) { p[0] = 9; }},
        {"key count", [](Page& p) { cdx_put16(p.data() + 2, 400); }},
        {"entry width", [](Page& p) { p[cdx::kLeafEntryBytes] = 0; }},
        {"bit counts", [](Page& p) { p[cdx::kLeafRecBits] = 40; }},
        {"trailing count", [](Page& p) { p[26] = 0xFF; }},
        {"interior count", [](Page& p) {
             cdx_put16(p.data(), 0);
             cdx_put16(p.data() + 2, 30);
         }},
    };
    for (const auto& c : cases) {
        Page p = good;
        c.spoil(p);
        CdxNode out;
        EXPECT_THROW(cdx_decode_node(p.data(), 10, ' ', out), CdxPageError) << c.name;
    }
}

}  // namespace
}  // namespace torva::xbase

#include <fstream>

#include "tests/xbase/cdx_test_util.h"
#include "xbase/cdx_file.h"

namespace torva::xbase {
namespace {

// A whole small file, byte by byte where the layout fixes the bytes.
TEST(CdxFileLayout, SmallFileHasTheExpectedBytes) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("SMALL.CDX");
    {
        auto f = CdxFile::create(path);
        CdxTag& name = f->add_tag({"NAME", "UPPER(NAME)", "", KeyType::Character, 10, false, false});
        f->add_tag({"QTY", "QTY", "QTY>0", KeyType::Numeric, 8, true, true});
        name.insert(encode_char_key("BETA", 10), 2);
        name.insert(encode_char_key("ALFA", 10), 1);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    // Directory header, directory root, NAME header + root, QTY header + root.
    ASSERT_EQ(b.size(), 0x1200u);
    const unsigned char* h = b.data();
    EXPECT_EQ(cdx_get32(h + 0), 0x400u);       // directory root
    EXPECT_EQ(cdx_get32(h + 4), 0u);           // no free page
    EXPECT_EQ(cdx_get16(h + 12), 10);          // tag names
    EXPECT_EQ(h[14], 0xE0);                    // compact, compound, structural
    EXPECT_EQ(h[15], 0x01);
    EXPECT_EQ(cdx_get32be(h + 8), 4u);         // change counter: 2 tags added, 2 keys
    // Directory leaf: NAME -> 0x600, QTY -> 0xC00, sorted by name.
    CdxNode dirleaf;
    cdx_decode_node(h + 0x400, 10, ' ', dirleaf);
    ASSERT_EQ(dirleaf.size(), 2u);
    EXPECT_TRUE(dirleaf.root);
    EXPECT_EQ(dirleaf.key(0), "NAME      ");
    EXPECT_EQ(dirleaf.recnos[0], 0x600u);
    EXPECT_EQ(dirleaf.key(1), "QTY       ");
    EXPECT_EQ(dirleaf.recnos[1], 0xC00u);
    // NAME header: root leaf at 0xA00, options 0x60, expressions in the pool.
    const unsigned char* t = h + 0x600;
    EXPECT_EQ(cdx_get32(t + 0), 0xA00u);
    EXPECT_EQ(cdx_get16(t + 12), 10);
    EXPECT_EQ(t[14], 0x60);
    EXPECT_EQ(cdx_get16(t + 502), 0);
    EXPECT_EQ(cdx_get16(t + 508), 0);   // key expression at the pool start
    EXPECT_EQ(cdx_get16(t + 510), 12);  // "UPPER(NAME)" + NUL
    EXPECT_EQ(cdx_get16(t + 504), 12);  // FOR right after it
    EXPECT_EQ(cdx_get16(t + 506), 1);   // empty FOR: a lone NUL
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 512)), "UPPER(NAME)");
    // QTY header: unique + FOR = 0x69, descending.
    const unsigned char* q = h + 0xC00;
    EXPECT_EQ(q[14], 0x69);
    EXPECT_EQ(cdx_get16(q + 502), 1);
    EXPECT_EQ(cdx_get16(q + 504), 4);
    EXPECT_EQ(cdx_get16(q + 506), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(q + 512 + 4)), "QTY>0");
    // NAME's root leaf: ALFA(1), BETA(2).
    const unsigned char* l = h + 0xA00;
    const unsigned char leaf[] = {0x03, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xDA, 0x01,         // 474 free = 488 - 2 * 3 - 8
                                  0xFF, 0xFF, 0x00, 0x00, 0x0F, 0x0F, 16, 4, 4, 3,
                                  0x01, 0x00, 0x60,   // record 1, dup 0, trail 6
                                  0x02, 0x00, 0x60};  // record 2, dup 0, trail 6
    for (std::size_t i = 0; i < sizeof leaf; ++i) EXPECT_EQ(l[i], leaf[i]) << "leaf byte " << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l + 504), 8), "BETAALFA");
}

}  // namespace
}  // namespace torva::xbase
