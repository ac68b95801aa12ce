/*
 * Checks colour strings: parse_colour turns letter pairs into an Attr whose fg_of and bg_of parts
 * carry a kBright bit, parse_colour_list splits comma lists, and colour_name writes an Attr back
 * as text that parse_colour accepts.
 */
#include "console/colour.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace torva::console {
namespace {

TEST(ColourString, ParsesThePairsScreensWrite) {
    struct Case {
        const char* text;
        int fg, bg;
    } cases[] = {
        {"W+/R", White | kBright, Red},
        {"N/GR*", Black, Brown | kBright},
        {"B/W", Blue, White},
        {"GR+/N", Brown | kBright, Black},
        {"RB/W*", Magenta, White | kBright},
        {"N/BG*", Black, Cyan | kBright},
        {"N+/N", Black | kBright, Black},
        {"W/b", White, Blue},
        {"GR+/b", Brown | kBright, Blue},
        {"gr+/rb", Brown | kBright, Magenta},
        {"BG/N", Cyan, Black},
        {"G/N", Green, Black},
        {"W+*/B", White | kBright, Blue | kBright},  // marks may stand anywhere in the pair
        {"R", Red, Black},                          // no background: black
        {"", White, Black},                         // empty: the standard colour
        {"B/W,W+/R", Blue, White},                  // first pair of a list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Attr a = parse_colour(c.text);
        EXPECT_EQ(fg_of(a), c.fg);
        EXPECT_EQ(bg_of(a), c.bg);
    }
}

TEST(ColourString, RejectsUnknownLetters) {
    EXPECT_THROW(parse_colour("Q/W"), std::invalid_argument);
    EXPECT_THROW(parse_colour("W/X"), std::invalid_argument);
}

TEST(ColourString, ListsAndNamesRoundTrip) {
    auto list = parse_colour_list("B/W,W+/R,N/BG*");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(colour_name(list[1]), "W+/R");
    // Index 5 lies past both pairs of the list, so the third argument comes back.
    EXPECT_EQ(colour_name(colour_pair("B/W,W+/R", 5, list[2])), "N/BG*");
    // All 256 attribute values survive naming and parsing, so no two values share a name.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(parse_colour(colour_name(static_cast<Attr>(a))), a);
}

}  // namespace
}  // namespace torva::console
