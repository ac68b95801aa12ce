#include "core/codepages.h"
#include "core/run_state.h"

#include <gtest/gtest.h>

#include <array>

namespace torva::core {
namespace {

// The 18 letters Ą ą Ć ć Ę ę Ł ł Ń ń Ó ó Ś ś Ż ż Ź ź in each code page, 1 to 5.
const std::array<std::array<unsigned char, 18>, 6> kLetters = {{
    {},
    {'A', 'a', 'C', 'c', 'E', 'e', 'L', 'l', 'N', 'n', 'O', 'o', 'S', 's', 'Z', 'z', 'Z', 'z'},
    {0x8F, 0x86, 0x95, 0x8D, 0x90, 0x91, 0x9C, 0x92, 0xA5, 0xA4, 0xA3, 0xA2, 0x98, 0x9E, 0xA1, 0xA7, 0xA0, 0xA6},
    {0xA4, 0xA5, 0x8F, 0x86, 0xA8, 0xA9, 0x9D, 0x88, 0xE3, 0xE4, 0xE0, 0xA2, 0x97, 0x98, 0xBD, 0xBE, 0x8D, 0xAB},
    {0xA1, 0xB1, 0xC6, 0xE6, 0xCA, 0xEA, 0xA3, 0xB3, 0xD1, 0xF1, 0xD3, 0xF3, 0xA6, 0xB6, 0xAF, 0xBF, 0xAC, 0xBC},
    {0xA5, 0xB9, 0xC6, 0xE6, 0xCA, 0xEA, 0xA3, 0xB3, 0xD1, 0xF1, 0xD3, 0xF3, 0x8C, 0x9C, 0xAF, 0xBF, 0x8F, 0x9F},
}};

// The escape letters in the same order.
const char kEscapes[] = "AaCcEeLlNnOoSsZzXx";

std::string one(unsigned char b) { return std::string(1, static_cast<char>(b)); }

TEST(Pol, EveryLetterBetweenEveryPairOfPolishCodePages) {
    for (int from = 2; from <= 5; ++from)
        for (int to = 1; to <= 5; ++to)
            for (int i = 0; i < 18; ++i)
                EXPECT_EQ(POL(one(kLetters[from][i]), from, to), one(kLetters[to][i]))
                    << "letter " << i << " from " << from << " to " << to;
}

TEST(Pol, OtherBytesPassUnchanged) {
    for (int from = 2; from <= 5; ++from) {
        for (int to = 1; to <= 5; ++to) {
            for (int b = 1; b < 256; ++b) {
                bool letter = false;
                for (auto l : kLetters[from]) letter = letter || l == b;
                if (letter || b == '=') continue;
                EXPECT_EQ(POL(one(static_cast<unsigned char>(b)) + "=", from, to),
                          one(static_cast<unsigned char>(b)) + "=")
                    << "byte " << b << " from " << from << " to " << to;
            }
        }
    }
}

TEST(Pol, EscapesBecomeLettersOfTheSourceThenOfTheTarget) {
    for (int from = 2; from <= 5; ++from)
        for (int to = 1; to <= 5; ++to)
            for (int i = 0; i < 18; ++i)
                EXPECT_EQ(POL(std::string("x=") + kEscapes[i], from, to), "x" + one(kLetters[to][i]))
                    << "escape " << kEscapes[i] << " from " << from << " to " << to;

    std::string want = "Za" + one(0xBE) + one(0xA2) + one(0x88) + one(0x86);
    EXPECT_EQ(POL("Za=z=o=l=c", 2, 3), want);
    EXPECT_EQ(POL("a=-b", 2, 2), "a-b");  // "=" before another character stands for it
}

TEST(Pol, PlainSourceAndDefaults) {
    EXPECT_EQ(POL("=X", 1), "Z");
    EXPECT_EQ(POL("=x=a==b", 1, 4), "zab");  // every other "=" is dropped
    EXPECT_EQ(POL(one(0x86), 1, 2), one(0x86));  // plain text has no letters to convert
    EXPECT_EQ(POL(""), "");
    RunState::reset();
    rs().POLSKA_TYP = 3;
    EXPECT_EQ(POL("=z"), one(0xBE));  // source from the run state, target = source
    EXPECT_EQ(POL(one(0x86), 2, 9), one(0x86));  // an unknown code page leaves the text
}

}  // namespace
}  // namespace torva::core
