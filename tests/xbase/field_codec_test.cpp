/*
 * Checks the conversions between raw field bytes and values. Numeric text is decoded to a double
 * and encoded back at a given width and decimals. Eight-byte YYYYMMDD dates map to day numbers,
 * with kEmptyDate for blank or invalid text. One-byte logicals map to bool. The round-trip test
 * ties encoding and decoding together: a written value reads back rounded to the field, and
 * writing what was read gives the same bytes.
 */
#include "xbase/field_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace torva::xbase {
namespace {

// decode_numeric accepts blanks on either side, an optional sign, and digits with at most one
// period. Any other byte, a sign alone, or the stars of an overflowed field read as 0.0. Long
// digit strings must equal the double that the same literal gives in C++.
TEST(FieldCodec, DecodeNumeric) {
    struct Case {
        const char* raw;
        double expected;
    };
    const Case cases[] = {
        {"  -624.75", -624.75},
        {"      12.10", 12.1},
        {"        ", 0.0},
        {"", 0.0},
        {"*****", 0.0},
        {"   **.**", 0.0},
        {"     7", 7.0},
        {"7     ", 7.0},          // left-aligned text from other tools
        {"   .5", 0.5},
        {"  -.5", -0.5},
        {"    -0", 0.0},
        {"     -", 0.0},
        {"  +3.25", 3.25},
        {"  12a", 0.0},           // not a number
        {" 1.2.3", 0.0},
        {"  1 2", 0.0},
        {"0.1", 0.1},
        {"123456789012.345", 123456789012.345},
        {"12345678901234567890", 12345678901234567890.0},    // beyond the fast path
        {"0.12345678901234567890123", 0.12345678901234567890123},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_numeric(c.raw), c.expected) << '"' << c.raw << '"';
    }
    // Negative zero is read as +0, so "-0.00" does not pass its sign on.
    EXPECT_FALSE(std::signbit(decode_numeric("  -0.00")));
}

// Rounding is half away from zero on the decimal value, so 2.675 gives 2.68 even though its double
// is slightly below. If the result needs more than width bytes, counting the sign, it is all stars
// and fits is false. Negative decimals act as 0.
TEST(FieldCodec, EncodeNumeric) {
    struct Case {
        double value;
        int width, decimals;
        const char* expected;
        bool fits;
    };
    const Case cases[] = {
        {-624.75, 9, 2, "  -624.75", true},
        {12.1, 10, 2, "     12.10", true},
        {0.0, 5, 0, "    0", true},
        {0.0, 6, 2, "  0.00", true},
        {0.5, 5, 0, "    1", true},          // half away from zero
        {-0.5, 5, 0, "   -1", true},
        {1.5, 3, 0, "  2", true},
        {2.5, 3, 0, "  3", true},
        {2.675, 6, 2, "  2.68", true},       // 2.67499999... as a double
        {1.005, 6, 2, "  1.01", true},
        {-1.005, 6, 2, " -1.01", true},
        {0.125, 5, 2, " 0.13", true},
        {9.995, 6, 2, " 10.00", true},      // carry into a new digit
        {99.5, 3, 0, "100", true},
        {99.5, 2, 0, "**", false},          // the carry no longer fits
        {-0.004, 5, 2, " 0.00", true},      // no sign on zero
        {-0.005, 5, 2, "-0.01", true},
        {0.001, 4, 0, "   0", true},
        {12345, 5, 0, "12345", true},
        {123456, 5, 0, "*****", false},
        {-1234, 4, 0, "****", false},       // sign counts
        {123.456, 6, 2, "123.46", true},
        {123.456, 5, 2, "*****", false},
        {1e20, 25, 0, "    100000000000000000000", true},
        {1e300, 10, 0, "**********", false},
        {7.0, 8, 3, "   7.000", true},
        {1234.5, 10, -1, "      1235", true},   // negative decimals read as 0
    };
    for (const Case& c : cases) {
        // The '?' fill shows any byte that the buffer overload leaves unwritten; the string
        // overload below must produce the same text.
        std::string out(static_cast<std::size_t>(c.width), '?');
        bool fits = encode_numeric(c.value, c.width, c.decimals, out.data());
        EXPECT_EQ(out, c.expected) << c.value << " N" << c.width << "." << c.decimals;
        EXPECT_EQ(fits, c.fits) << c.value << " N" << c.width << "." << c.decimals;
        EXPECT_EQ(encode_numeric(c.value, c.width, c.decimals), c.expected);
    }
    // Infinity and NaN cannot be written as digits, so they come out as stars like an overflow.
    const double odd[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double v : odd) EXPECT_EQ(encode_numeric(v, 4, 1), "****") << v;
    // A width of 0 gives an empty result.
    EXPECT_EQ(encode_numeric(5, 0, 0), "");
}

// Whatever is written reads back as the value rounded to the field.
TEST(FieldCodec, NumericRoundTrip) {
    struct Case {
        double value;
        int width, decimals;
        double read_back;
    };
    const Case cases[] = {
        {12.1, 10, 2, 12.1},       {-624.75, 9, 2, -624.75}, {0.1 + 0.2, 10, 2, 0.3},
        {1.0 / 3.0, 12, 4, 0.3333}, {-7.5, 4, 0, -8},        {99999.999, 12, 3, 99999.999},
        {123456, 5, 0, 0},  // overflow stars read as 0
    };
    // For the overflow case, 123456 in width 5 writes "*****", which reads as 0; writing 0 again
    // gives "    0", not the stars. The conditional picks that expected text.
    for (const Case& c : cases) {
        std::string raw = encode_numeric(c.value, c.width, c.decimals);
        EXPECT_EQ(decode_numeric(raw), c.read_back) << raw;
        // Writing what was read gives the same bytes again.
        EXPECT_EQ(encode_numeric(decode_numeric(raw), c.width, c.decimals),
                  c.read_back == 0 && c.value != 0 ? encode_numeric(0, c.width, c.decimals) : raw);
    }
}

// Valid dates map to their Julian day numbers. An impossible day, an impossible month, year 0,
// blanks or short text give kEmptyDate, and kEmptyDate is written as eight blanks.
TEST(FieldCodec, Dates) {
    struct Case {
        const char* raw;
        std::int32_t jdn;
        const char* written;
    };
    const Case cases[] = {
        {"20240101", 2460311, "20240101"},
        {"20000229", 2451604, "20000229"},   // leap year by 400
        {"19000229", kEmptyDate, "        "},  // 1900 was not leap
        {"20230229", kEmptyDate, "        "},
        {"20241301", kEmptyDate, "        "},
        {"20240100", kEmptyDate, "        "},
        {"00000000", kEmptyDate, "        "},
        {"        ", kEmptyDate, "        "},
        {"2024 101", kEmptyDate, "        "},
        {"202401", kEmptyDate, "        "},
        {"00010101", 1721426, "00010101"},
        {"99991231", 5373484, "99991231"},
        {"19991231", 2451544, "19991231"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_date(c.raw), c.jdn) << c.raw;
        EXPECT_EQ(encode_date(decode_date(c.raw)), c.written) << c.raw;
    }
    // Days outside the years 1..9999 are written blank.
    EXPECT_EQ(encode_date(1721425), "        ");
    // 5373485 is the day after 99991231 (5373484).
    EXPECT_EQ(encode_date(5373485), "        ");
    // Consecutive days walk the calendar across month and year ends.
    std::int32_t d = date_from_ymd(2023, 12, 30);
    const char* next[] = {"20231230", "20231231", "20240101", "20240102"};
    for (const char* expected : next) EXPECT_EQ(encode_date(d++), expected);
    Ymd ymd = ymd_from_date(date_from_ymd(2024, 2, 29));
    EXPECT_EQ(ymd.year, 2024);
    EXPECT_EQ(ymd.month, 2);
    EXPECT_EQ(ymd.day, 29);
}

// Only T, t, Y and y decode as true. Any other byte, and an empty field, decode as false.
TEST(FieldCodec, Logicals) {
    struct Case {
        const char* raw;
        bool value;
    };
    const Case cases[] = {{"T", true}, {"t", true}, {"Y", true}, {"y", true}, {"F", false},
                          {"f", false}, {"N", false}, {"n", false}, {"?", false}, {" ", false},
                          {"", false}, {"X", false}};
    for (const Case& c : cases) EXPECT_EQ(decode_logical(c.raw), c.value) << '"' << c.raw << '"';
    EXPECT_EQ(encode_logical(true), 'T');
    EXPECT_EQ(encode_logical(false), 'F');
}

}  // namespace
}  // namespace torva::xbase
