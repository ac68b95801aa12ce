/*
 * Checks that Decimal turns number texts into integer units plus a scale, rounds in each
 * Zaokraglenie mode, adds, multiplies and divides without binary error, formats like the system's
 * STR, gives the VAT share of a gross price, and reads and writes numeric table fields. Divisions
 * and sums are also pushed to the edge of the 64-bit range.
 */
#include "core/decimal.h"

#include "tests/core/temp_dir.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

// Dereferences the parse result unchecked, so it is only handed texts the parse accepts.
Decimal d(std::string_view t) { return *Decimal::parse(t); }

// Each wanted pair is units then scale, for example "15.99" gives 1599 at scale 2. Empty or blank
// text gives zero. Twenty nines exceed the 64-bit range, so the parse rejects them, as it does
// malformed text.
TEST(Decimal, ParsesTheSystemsNumberTexts) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::int64_t, int>> want;
    } cases[] = {
        {"15.99", {{1599, 2}}}, {"  -3 ", {{-3, 0}}}, {".5", {{5, 1}}}, {"", {{0, 0}}},
        {"   ", {{0, 0}}},      {"+7.250", {{7250, 3}}}, {"1.2.3", std::nullopt}, {"12a", std::nullopt},
        {"-", std::nullopt},    {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = Decimal::parse(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->units(), c.want->first) << c.text;
            EXPECT_EQ(got->scale(), c.want->second) << c.text;
        }
    }
}

// The cases show how each mode behaves. PolowaOdZera takes a half away from zero, so 2.345 gives
// 2.35 and -2.345 gives -2.35. WDol drops toward zero even for negatives, so -2.349 gives -2.34.
// WGore moves away from zero, so 2.341 gives 2.35. Rounding to more places pads with zeros.
TEST(Decimal, RoundsByTheNamedMode) {
    struct Case {
        const char* value;
        int scale;
        Zaokraglenie mode;
        const char* want;
    } cases[] = {
        {"2.345", 2, Zaokraglenie::PolowaOdZera, "2.35"}, {"-2.345", 2, Zaokraglenie::PolowaOdZera, "-2.35"},
        {"2.344", 2, Zaokraglenie::PolowaOdZera, "2.34"}, {"2.349", 2, Zaokraglenie::WDol, "2.34"},
        {"-2.349", 2, Zaokraglenie::WDol, "-2.34"},       {"2.341", 2, Zaokraglenie::WGore, "2.35"},
        {"15.5", 0, Zaokraglenie::PolowaOdZera, "16"},    {"3", 2, Zaokraglenie::PolowaOdZera, "3.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(d(c.value).rounded(c.scale, c.mode).text(), c.want) << c.value;
}

// A product's scale is the sum of its operands' scales: 12.99 × 1.23 is 15.9777 at scale 4.
// Division rounds halves away from zero by default, so 20/3 gives 6.67. Equality ignores trailing
// zeros.
TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ((d("0.1") + d("0.2")).text(), "0.3");
    EXPECT_EQ((d("10") - d("0.01")).text(), "9.99");
    EXPECT_EQ((d("12.99") * d("1.23")).text(), "15.9777");
    EXPECT_EQ((d("12.99") * d("1.23")).rounded(2).text(), "15.98");
    EXPECT_EQ(Decimal::divide(d("10"), d("3"), 2).text(), "3.33");
    EXPECT_EQ(Decimal::divide(d("20"), d("3"), 2).text(), "6.67");
    EXPECT_EQ(Decimal::divide(d("-20"), d("3"), 2).text(), "-6.67");
    EXPECT_EQ(Decimal::divide(d("5"), d("-0.5"), 0).text(), "-10");
    // A zero divisor gives zero at the asked scale instead of throwing.
    EXPECT_EQ(Decimal::divide(d("5"), d("0"), 2).text(), "0.00");  // a zero divisor gives 0
    EXPECT_TRUE(d("1.50") == d("1.5"));
    EXPECT_TRUE(d("-0.01") < d("0"));
}

// Divisions in every mode and sign, on both sides of the largest numerator
// that 64 bits hold once scaled (9,223,372,036,854,775,807 units), and sums
// past the 64-bit range: worked out by hand.
TEST(Decimal, DivisionsAndSumsAtTheEdgeOfSixtyFourBits) {
    // Each case computes a / b at the given scale and mode. 1/8 = 0.125 shows halves away from
    // zero and WDol toward zero (-0.12). In -2/3, WDol gives 0, not -1. -9223372036854775807 / 2 =
    // -4611686018427387903.5 rounds to ...904, or to ...903 with WDol.
    const struct {
        const char *a, *b;
        int scale;
        Zaokraglenie mode;
        const char* want;
    } cases[] = {
        {"1", "8", 2, Zaokraglenie::PolowaOdZera, "0.13"},   {"-1", "8", 2, Zaokraglenie::PolowaOdZera, "-0.13"},
        {"1", "-8", 2, Zaokraglenie::WDol, "-0.12"},          {"-1", "-8", 2, Zaokraglenie::WGore, "0.13"},
        {"0.04", "8", 2, Zaokraglenie::PolowaOdZera, "0.01"}, {"0.03", "8", 2, Zaokraglenie::PolowaOdZera, "0.00"},
        {"2", "3", 0, Zaokraglenie::WGore, "1"},             {"-2", "3", 0, Zaokraglenie::WDol, "0"},
        // 922337203685477580.7 x 10: the scaled numerator just fits.
        {"922337203685477580.7", "2", 1, Zaokraglenie::PolowaOdZera, "461168601842738790.4"},
        // 9,223,372,036,854,775,807 x 100 does not: the wide way.
        {"9223372036854775807", "9223372036854775807", 2, Zaokraglenie::PolowaOdZera, "1.00"},
        {"-9223372036854775807", "2", 0, Zaokraglenie::PolowaOdZera, "-4611686018427387904"},
        {"-9223372036854775807", "2", 0, Zaokraglenie::WDol, "-4611686018427387903"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::divide(d(c.a), d(c.b), c.scale, c.mode).text(), c.want) << c.a << " / " << c.b;
    EXPECT_EQ((d("9223372036854775807") + d("-1")).text(), "9223372036854775806");
    // Passing the 64-bit maximum throws std::overflow_error instead of wrapping.
    EXPECT_THROW(d("9223372036854775807") + d("1"), std::overflow_error);
    // INT64_MIN prints with its full magnitude at scale 2.
    EXPECT_EQ((Decimal(INT64_MIN, 2)).text(), "-92233720368547758.08");
    EXPECT_TRUE(Decimal(-5, 2) < Decimal(-4, 2));
    // Comparison lines up scales first: 0.001 < 0.01.
    EXPECT_TRUE(Decimal(1, 3) < Decimal(1, 2));
}

// str(width, decimals) right-aligns the rounded text. -0.001 rounds to 0.00 and loses its sign. A
// value wider than the width becomes asterisks. -1.5 at 0 places gives -2.
TEST(Decimal, StrLikeTheSystemsStr) {
    EXPECT_EQ(d("15.985").str(9, 2), "    15.99");
    EXPECT_EQ(d("-0.001").str(6, 2), "  0.00");
    EXPECT_EQ(d("123456").str(4, 0), "****");
    EXPECT_EQ(d("-1.5").str(5, 0), "   -2");
}

// The share is 100·r/(100+r) to nine places. For 23 that is 2300/123 = 18.699186991869…, which
// rounds to 18.699186992.
TEST(Decimal, VatShareOfAGrossPrice) {
    const struct {
        const char* stawka;
        const char* udzial;
    } przypadki[] = {{"23", "18.699186992"}, {"8", "7.407407407"}, {"5", "4.761904762"}, {"0", "0.000000000"},
                     {"7.5", "6.976744186"}};
    for (const auto& p : przypadki) EXPECT_EQ(udzial_vat_w_cenie(d(p.stawka)).text(), p.udzial) << p.stawka;
}

using DecimalFields = testing::TempDirTest;

// to_field rounds to the field's own decimals: 19.494 into N 9,2 gives 19.49, and 2.0005 into N
// 10,3 gives 2.001.
TEST_F(DecimalFields, ReadsAndWritesNumericFieldsExactly) {
    auto opened = xbase::Table::create("KWOTY.DBF", {{"CENA", 'N', 9, 2}, {"ILOSC", 'N', 10, 3}});
    ASSERT_TRUE(opened.table);
    auto& t = *opened.table;
    t.append_blank();
    d("19.494").to_field(t, 0);
    d("2.0005").to_field(t, 1);
    EXPECT_EQ(Decimal::from_field(t, 0).text(), "19.49");
    EXPECT_EQ(Decimal::from_field(t, 1).text(), "2.001");
    d("19.499").to_field(t, 0, Zaokraglenie::WDol);
    EXPECT_EQ(Decimal::from_field(t, 0).text(), "19.49");
    // 123456789 with two decimals needs more than nine characters. The write throws TableError and
    // leaves the earlier 19.49 in place.
    EXPECT_THROW(d("123456789").to_field(t, 0), xbase::TableError);
    EXPECT_EQ(Decimal::from_field(t, 0).text(), "19.49");
}

}  // namespace
}  // namespace torva::core
