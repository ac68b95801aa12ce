/*
 * Checks the byte encodings of index keys. Sample numeric, date, logical and character values must
 * give fixed hex strings. Byte-wise string order of numeric and date keys must follow value order,
 * and those keys must decode back exactly. Character keys must keep their bytes, be padded or cut
 * to the key length, and compare as unsigned bytes.
 */
#include "xbase/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sys/mazovia.h"
#include "xbase/field_codec.h"

namespace torva::xbase {
namespace {

// Renders each byte as two uppercase hex digits with single spaces between, so a failing case
// prints readable bytes: "AB" gives "41 42", and an empty view gives an empty string.
std::string hex(std::string_view s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

TEST(CdxIndexKey, KnownEncodings) {
    struct Case {
        const char* name;
        std::string key;
        const char* expected;
    } cases[] = {
        {"0.25", encode_numeric_key(0.25), "BF D0 00 00 00 00 00 00"},
        {"zero", encode_numeric_key(0.0), "80 00 00 00 00 00 00 00"},
        {"minus zero", encode_numeric_key(-0.0), "80 00 00 00 00 00 00 00"},
        {"one", encode_numeric_key(1.0), "BF F0 00 00 00 00 00 00"},
        {"minus one", encode_numeric_key(-1.0), "40 0F FF FF FF FF FF FF"},
        {"2024-01-01", encode_date_key(date_from_ymd(2024, 1, 1)), "C1 42 C5 4B 80 00 00 00"},
        {"empty date", encode_date_key(0), "80 00 00 00 00 00 00 00"},
        {"true", encode_logical_key(true), "54"},
        {"false", encode_logical_key(false), "46"},
        {"char padded", encode_char_key("AB", 4), "41 42 20 20"},
        {"char cut", encode_char_key("ABCDEF", 3), "41 42 43"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(c.key), c.expected) << c.name;
}

TEST(CdxIndexKey, NumericOrderIsByteOrder) {
    std::vector<double> values = {-1e300, -12345.678, -1.5, -1.0, -0.25, -1e-300, 0.0,
                                  1e-300, 0.1,        0.25, 1.0,  12.1,  12.10000001, 1e300};
    // Each adjacent pair must compare strictly less; since the list is in rising value order, this
    // gives the whole order by transitivity, including across zero and between tiny and huge
    // magnitudes.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_LT(encode_numeric_key(values[i]), encode_numeric_key(values[i + 1]))
            << values[i] << " vs " << values[i + 1];
    }
    for (double v : values) EXPECT_EQ(decode_numeric_key(encode_numeric_key(v)), v);
}

TEST(CdxIndexKey, DatesSortChronologicallyAfterTheEmptyDate) {
    // The empty date must sort before the earliest real date, so blank dates collect at the start
    // of an ascending tag.
    EXPECT_LT(encode_date_key(kEmptyDate), encode_date_key(date_from_ymd(1, 1, 1)));
    EXPECT_LT(encode_date_key(date_from_ymd(2023, 12, 31)),
              encode_date_key(date_from_ymd(2024, 1, 1)));
    EXPECT_EQ(decode_date_key(encode_date_key(2460311)), 2460311);
}

TEST(CdxIndexKey, CharacterKeysKeepBytesAndCompareUnsigned) {
    using namespace torva::text::literals;
    const std::string a = encode_char_key("Zaba", 6);
    const std::string b = encode_char_key("Żaba"_mz, 6);  // Ż is 0xA1
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xA1);
    EXPECT_EQ(b.size(), 6u);
    EXPECT_LT(a, b);  // std::string compares as unsigned char
    // The shorter key is padded with spaces, and a space byte is below 'D', so "ABC " sorts first.
    EXPECT_LT(encode_char_key("ABC", 4), encode_char_key("ABCD", 4));
}

}  // namespace
}  // namespace torva::xbase
