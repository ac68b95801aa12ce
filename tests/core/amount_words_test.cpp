/*
 * Checks SLOWNIE, which spells an amount given in grosze as words for złote and grosze. Each case
 * pairs an amount and the bez flag with the expected text. Both sides go from the mazovia encoding
 * to UTF-8 before the comparison, so a failure prints readable text.
 */
#include "core/amount_words.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace text::literals;

TEST(Slownie, AmountsInWords) {
    // Amounts are in grosze, so 100150 is 1001 złote and 50 grosze. Only the cases with bez false
    // carry the "SŁOWNIE : " prefix. A negative amount starts with "minus" even when its złote
    // part is zero, as -50 shows.
    struct C { std::int64_t grosze; bool bez; std::string_view want; } cases[] = {
        {100150, false, "SŁOWNIE : jeden tysiąc jeden złotych pięćdziesiąt groszy"_mz},
        {200, true, "dwa złote zero groszy"_mz},
        {100, true, "jeden złoty zero groszy"_mz},
        {1, true, "zero złotych jeden grosz"_mz},
        {23, true, "zero złotych dwadzieścia trzy grosze"_mz},
        {1200, true, "dwanaście złotych zero groszy"_mz},
        {2200, true, "dwadzieścia dwa złote zero groszy"_mz},
        {8000, true, "osiemdziesiąt złotych zero groszy"_mz},
        {8888, true, "osiemdziesiąt osiem złotych osiemdziesiąt osiem groszy"_mz},
        {11400, true, "sto czternaście złotych zero groszy"_mz},
        {99999, true, "dziewięćset dziewięćdziesiąt dziewięć złotych dziewięćdziesiąt dziewięć groszy"_mz},
        {200000, true, "dwa tysiące złotych zero groszy"_mz},
        {1500000, true, "piętnaście tysięcy złotych zero groszy"_mz},
        {2100000, true, "dwadzieścia jeden tysięcy złotych zero groszy"_mz},
        {100000000, true, "jeden milion złotych zero groszy"_mz},
        {300000000, true, "trzy miliony złotych zero groszy"_mz},
        {1200000000, true, "dwanaście milionów złotych zero groszy"_mz},
        {2200001005, true, "dwadzieścia dwa miliony dziesięć złotych pięć groszy"_mz},
        {0, true, "zero złotych zero groszy"_mz},
        {-5012, true, "minus pięćdziesiąt złotych dwanaście groszy"_mz},
        {-50, false, "SŁOWNIE : minus zero złotych pięćdziesiąt groszy"_mz},
        {1317, true, "trzynaście złotych siedemnaście groszy"_mz},
        {60400, true, "sześćset cztery złote zero groszy"_mz},
    };
    // Streaming the amount into the expectation names the case that failed.
    for (auto& c : cases)
        EXPECT_EQ(text::mazovia_to_utf8(SLOWNIE(c.grosze, c.bez)), text::mazovia_to_utf8(c.want)) << c.grosze;
}

}  // namespace
}  // namespace torva::core
