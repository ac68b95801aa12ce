/*
 * Tests the station-name helpers. nazwa_stacji_wlasna normalises a raw name. NAZWA_ST builds the
 * underscored station name from the STACJA environment variable, or from a fallback when it is
 * unset. pole_stacji turns a station's own name into a configuration field name that starts with a
 * letter.
 */
#include "core/station.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace torva::core {
namespace {

TEST(Station, OwnNameKeepsToLettersDigitsAndUnderscore) {
    // Letters are upper-cased, outer blanks trimmed, and every other character becomes '_'. The
    // result is cut to 8 characters, as "STANOWISKO12" to "STANOWIS" shows. An empty or blank name
    // gives "_333". Each byte of a two-byte character becomes its own underscore.
    struct C { const char* raw; const char* want; } cases[] = {
        {"kasa1", "KASA1"},          {"  POS-02  ", "POS_02"},    {"STANOWISKO12", "STANOWIS"},
        {"", "_333"},                {"   ", "_333"},              {"a b.c", "A_B_C"},
        {"\xC5\xBC" "abka", "__ABKA"}, {"x/../y", "X____Y"},        {"_333", "_333"},
    };
    for (auto& c : cases) EXPECT_EQ(nazwa_stacji_wlasna(c.raw), c.want) << c.raw;
}

TEST(Station, NameFromTheEnvironment) {
    ::setenv("STACJA", "biuro-2", 1);
    // "biuro-2" is normalised to "BIURO_2" and then prefixed with '_'.
    EXPECT_EQ(NAZWA_ST(), "_BIURO_2");
    ::setenv("STACJA", "ABCDEFGHIJKL", 1);
    // The name is cut to 8 characters before the prefix is added, so the result has 9 characters.
    EXPECT_EQ(NAZWA_ST(), "_ABCDEFGH");
    ::unsetenv("STACJA");
    std::string fallback = NAZWA_ST();  // the network name, or "__333"
    ASSERT_GE(fallback.size(), 2u);
    EXPECT_EQ(fallback[0], '_');
    // The part after '_' is already normalised, so normalising it again must not change it.
    EXPECT_EQ(fallback.substr(1), nazwa_stacji_wlasna(fallback.substr(1)));
}

TEST(Station, ConfigurationFieldNameBeginsWithALetter) {
    struct C { const char* own; const char* want; } cases[] = {
        {"_333", "S_333"}, {"KASA1", "KASA1"}, {"12345678", "S12345678"}, {"ABCDEFGH", "ABCDEFGH"},
    };
    for (auto& c : cases) {
        // A name that does not start with a letter gets a leading 'S': "12345678" becomes a
        // 9-character field name.
        std::string f = pole_stacji(c.own);
        EXPECT_EQ(f, c.want);
        EXPECT_LE(f.size(), 10u);  // a field name holds at most 10 characters
    }
}

}  // namespace
}  // namespace torva::core
