/*
 * Table-driven tests of the text helpers, each case giving an input and the exact padded string
 * expected. They cover splitting a string into parts, blanking a zero fraction, aligning codes,
 * keeping the digits of tax numbers, sort keys for invoice and document numbers, upper and lower
 * case in the program's own code page via the _mz literal, the two forms of register names, and
 * row spacing that depends on the print mode in RunState.
 */
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace text::literals;

struct CaseTextHelpers {
    std::string in;
    int width;
    std::string want;
};

TEST(Czesc, PartsFromZeroAndMissingParts) {
    struct C { const char* text; int n; const char* sep; const char* want; } cases[] = {
        {"a:b:c", 1, ":", "b"},   {"a:b", 5, ":", ""},     {"a:b:c", 0, ":", "a"}, {"a:b:c", 2, ":", "c"},
        {"a::c", 1, ":", ""},     {"", 0, ":", ""},        {"x;y", 1, ";", "y"},   {"a:b", -1, ":", ""},
        {"a<>b<>c", 2, "<>", "c"}, {"abc:", 1, ":", ""},
    };
    // CZESC counts parts from 0. An index past the end or below 0 gives an empty string, and the
    // separator can be several characters.
    for (auto& c : cases) EXPECT_EQ(CZESC(c.text, c.n, c.sep), c.want) << c.text << " #" << c.n;
}

TEST(Calkowite, WholeNumbersLoseTheirFraction) {
    struct C { const char* in; const char* want; } cases[] = {
        {"  12.00", "  12   "}, {"  12.50", "  12.50"}, {"12.125", "12.125"}, {"0.000", "0    "},
        {"   7", "   7"},       {"  -3.10", "  -3.10"}, {"100.0", "100  "},
    };
    // Only an all-zero fraction is blanked, point included, so the width stays the same: "100.0"
    // becomes "100  ".
    for (auto& c : cases) EXPECT_EQ(CALKOWITE(c.in), c.want) << c.in;
}

TEST(Justright, NumericCodesRightAlignedOthersPadded) {
    const CaseTextHelpers cases[] = {
        {"123", 5, "  123"},          {"12/3", 5, "12/3 "},       {"00123", 5, "  123"},
        {"123", -1, "123"},           {"ABC", 5, "ABC  "},        {"1-2", 5, "1-2  "},
        {"1.5", 5, "1.5  "},          {"1\\5", 5, "1\\5  "},      {"12A", 5, "   12"},
        {" 12", 5, " 12  "},          {"ABCDEFG", 3, "ABC"},      {"000", 4, "   0"},
        {"5901234123457", 13, "5901234123457"}, {"123456", 3, "***"}, {"", 3, "   "},
    };
    // All-digit input loses its leading zeros and is right-aligned, and leading digits before
    // letters are kept alone ("12A" becomes "   12"). Any other input is left-aligned, padded or
    // cut. A number too wide turns into stars, and a negative width returns the input as it is.
    for (auto& c : cases) EXPECT_EQ(JUSTRIGHT(c.in, c.width), c.want) << "'" << c.in << "' w" << c.width;
}

TEST(BezKresek, DigitsOfTaxNumbersIn10) {
    struct C { const char* in; const char* want; } cases[] = {
        {"123-456-32-18", "1234563218"}, {" 123 45 ", "12345     "}, {"PL 526-000-12-46", "5260001246"},
        {"", "          "},              {"12345678901234", "1234567890"}, {"ABC", "          "},
    };
    // Only the digits are kept, padded or cut to 10.
    for (auto& c : cases) EXPECT_EQ(BEZ_KRESEK(c.in), c.want) << c.in;
}

TEST(Ustaw, InvoiceNumberSortKey) {
    struct C { const char* number; const char* kind; const char* want; } cases[] = {
        {"FV/123", "V", "       123"},     {"/7", "V", "         7"},          {"AB/12/2024", "V", "    122024"},
        {"FV/123", "P", "FV/123    "},     {"P/1234567890123", "P", "P/12345678"}, {"FV/00045", "V", "     00045"},
        {"FV/9", "K", "         9"},       {"", "V", "          "},
    };
    // Kinds V and K right-align the digits after the first slash in 10 ("AB/12/2024" gives "
    // 122024"). Kind P left-aligns the whole number, cut to 10.
    for (auto& c : cases) EXPECT_EQ(USTAW_(c.number, c.kind), c.want) << c.number << " " << c.kind;
    // The key sorts invoice numbers by their counter, whatever the prefix.
    EXPECT_LT(USTAW_("ZZ/9"), USTAW_("AA/10"));
}

TEST(UstawNum, NumericPartRightAligned) {
    struct C { const char* code; const char* sep; int width; const char* want; } cases[] = {
        {"WZ/2024/17", "/", 6, "    17"}, {"PZ 123", "/", 5, "  123"}, {"A-5", "-", 3, "  5"},
        {"ABC", "/", 4, "    "},          {"X/1234567", "/", 4, "4567"},
    };
    // The trailing number is right-aligned in the width, and when it is longer only its last
    // digits are kept.
    for (auto& c : cases) EXPECT_EQ(USTAW_NUM(c.code, c.sep, c.width), c.want) << c.code;
}

TEST(Names, CaseAndCleanUp) {
    EXPECT_EQ(mz_upper("zażółć gęślą jaźń"_mz), std::string("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_mz));
    EXPECT_EQ(mz_lower("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_mz), std::string("zażółć gęślą jaźń"_mz));
    EXPECT_EQ(BEZ_SPACJI(" a b  c "), "abc");
    EXPECT_EQ(BEZ_PRZECINKA("1,5,x"), "1 5 x");
    EXPECT_EQ(znak_rownosci_tekst("A=B=C"), "A-B-C");
    EXPECT_EQ(ALLTRIM("  a b  "), "a b");
    EXPECT_EQ(ALLTRIM("   "), "");
}

TEST(DostosujStara, RegisterNamesOfTheOlderGeneration) {
    struct C { std::string in; std::string want; } cases[] = {
        {"  mleko 2%  ", "MLEKO 2%          "},
        {std::string("żółty=ser"_mz), std::string("ŻÓŁTY SER         "_mz)},
        {"=abc", "ABC               "},                       // a leading blank left-trimmed away
        {std::string("caf\x82 \x01x"), pad_right("CAF   X", 18)},  // é and a control byte become blanks
        {"12345678901234567890", "123456789012345678"},
    };
    // The result is upper case, 18 wide, with '=' and other bytes outside the kept set turned into
    // blanks and leading blanks trimmed.
    for (auto& c : cases) EXPECT_EQ(DOSTOSUJ_STARA(c.in), c.want) << c.in;
}

TEST(DostosujNazwe, RegisterNamesOfTheNewerGeneration) {
    struct C { std::string in; std::string want; } cases[] = {
        {"Mleko 2%", "MLEKO 2     "},                            // the "%" run becomes one blank
        {std::string("  żółty -- ser  "_mz), std::string("ŻÓŁTY SER   "_mz)},  // a run of several others: one blank
        {"a,b.c/d\\e", "A,B.C/D\\E   "},                      // ",./\\" kept
        {"x=y+z", "X Y Z       "},
        {"1234567890ABCDEF", "1234567890AB"},
        {"", "            "},
    };
    // The result is 12 wide and upper case. Each run of characters other than letters, digits and
    // ",./\" becomes one blank.
    for (auto& c : cases) EXPECT_EQ(DOSTOSUJ_NAZWE(c.in), c.want) << c.in;
    // A name already in the form stays as it is.
    EXPECT_EQ(DOSTOSUJ_NAZWE("MLEKO 2     "), "MLEKO 2     ");
}

TEST(Odstep, OnlyEpsonIiScalesRows) {
    RunState::reset();
    rs()._TRYB = 3;
    // Only mode 3 scales, by 5/6 rounded half up: 72 gives 60, 10 gives 8.33 and so 8, and 3 gives
    // 2.5 and so 3.
    EXPECT_EQ(ODSTEP(72), 60);
    EXPECT_EQ(ODSTEP(10), 8);  // 8.33 rounded
    EXPECT_EQ(ODSTEP(3), 3);   // 2.5 rounds up
    rs()._TRYB = 1;
    EXPECT_EQ(ODSTEP(72), 72);
}

}  // namespace
}  // namespace torva::core
