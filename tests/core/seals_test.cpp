#include "core/seals.h"

#include <gtest/gtest.h>

#include <set>

namespace torva::core {
namespace {

TEST(Seals, ThreeCharactersThatFollowEveryField) {
    std::string base = F_F("201-1", "20240105", "  1230.50", "FV/12");
    ASSERT_EQ(base.size(), 3u);
    for (char c : base) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << base;
    // The same values stored with another width seal alike.
    EXPECT_EQ(F_F("201-1   ", "20240105", "1230.50", "FV/12     "), base);
    // Each field counts.
    EXPECT_NE(F_F("201-2", "20240105", "  1230.50", "FV/12"), base);
    EXPECT_NE(F_F("201-1", "20240106", "  1230.50", "FV/12"), base);
    EXPECT_NE(F_F("201-1", "20240105", "  1230.51", "FV/12"), base);
    EXPECT_NE(F_F("201-1", "20240105", "  1230.50", "FV/13"), base);
    // Moving text from one field to the next changes the seal.
    EXPECT_NE(F_F("201-1", "20240105", "1230.5", "0FV/12"), base);

    std::string doc = KODUJ_DOWODY("20240105", "DOSTAWCA", "WZ/1", "p", "  12");
    EXPECT_EQ(doc.size(), 3u);
    EXPECT_EQ(KODUJ_DOWODY("20240105", "DOSTAWCA  ", "WZ/1", "p", "12"), doc);
    EXPECT_NE(KODUJ_DOWODY("20240105", "DOSTAWCA", "WZ/1", "r", "  12"), doc);
    EXPECT_NE(KODUJ_DOWODY("20240105", "DOSTAWCA", "WZ/1", "p", "  13"), doc);
}

TEST(Seals, SpreadOverTheirValues) {
    // Documents differing only in their number must rarely share a seal.
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(KODUJ_DOWODY("20240105", "X", "WZ/" + std::to_string(i), "p", "1"));
    EXPECT_GT(seen.size(), 980u);
}

}  // namespace
}  // namespace torva::core
