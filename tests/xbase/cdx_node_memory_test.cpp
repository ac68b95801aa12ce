#include "xbase/cdx_node_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace torva::xbase {
namespace {

// Every request gets a class that holds it, wastes at most a quarter (and
// the rounding to 16 bytes), and the classes grow with the request.
TEST(CdxNodeMemory, SizeClassesHoldTheRequestWithLittleWaste) {
    std::size_t prev = 0;
    for (std::size_t n = 1; n <= (std::size_t{64} << 10); ++n) {
        const std::size_t c = CdxNodeMemory::class_of(n);
        ASSERT_LT(c, CdxNodeMemory::kClasses) << n;
        const std::size_t bytes = CdxNodeMemory::class_bytes(c);
        ASSERT_GE(bytes, n) << n;
        ASSERT_LE(bytes, n + n / 4 + 16) << n;
        ASSERT_EQ(bytes % 16, 0u) << n;
        ASSERT_GE(c, prev) << n;
        prev = c;
    }
    EXPECT_EQ(CdxNodeMemory::class_of((std::size_t{64} << 10) + 1), CdxNodeMemory::kClasses);
}

// Blocks of every size, freed and taken again in random order, across many
// chunks (small ones first, then the huge-page ones), never overlap: each
// keeps the bytes written into it until it is freed.
TEST(CdxNodeMemory, BlocksNeverOverlapAcrossFreesAndChunks) {
    CdxNodeMemory mem;
    struct Block {
        unsigned char* p;
        std::size_t n;
        unsigned char fill;
    };
    std::vector<Block> live;
    std::mt19937 rng(7);
    auto check = [&](const Block& b) {
        for (std::size_t i = 0; i < b.n; ++i)
            if (b.p[i] != b.fill) return false;
        return true;
    };
    for (int step = 0; step < 40000; ++step) {
        if (!live.empty() && rng() % 3 == 0) {
            const std::size_t k = rng() % live.size();
            ASSERT_TRUE(check(live[k])) << "step " << step;
            mem.deallocate(live[k].p, live[k].n, 16);
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        // Mostly node-sized blocks, now and then one beyond the largest class.
        const std::size_t n = rng() % 50 == 0 ? (std::size_t{64} << 10) + 1 + rng() % 1000 : 1 + rng() % 4000;
        auto* p = static_cast<unsigned char*>(mem.allocate(n, 16));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        const auto fill = static_cast<unsigned char>(step);
        std::memset(p, fill, n);
        live.push_back({p, n, fill});
    }
    EXPECT_GT(mem.reserved(), std::size_t{2} << 20);  // the huge-page chunks were reached
    for (const Block& b : live) {
        ASSERT_TRUE(check(b));
        mem.deallocate(b.p, b.n, 16);
    }
}

}  // namespace
}  // namespace torva::xbase
