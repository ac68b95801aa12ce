/*
 * Encodes C, N, D and L values as index key bytes whose memcmp order is the order of the values,
 * and decodes N and D keys; a date key is the numeric key of its day number.
 */
#include "xbase/index_key.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace torva::xbase {

std::string encode_char_key(std::string_view value, std::size_t key_length) {
    std::string key(key_length, ' ');
    std::memcpy(key.data(), value.data(), std::min(value.size(), key_length));
    return key;
}

std::string encode_numeric_key(double value) {
    if (value == 0.0) value = 0.0;  // -0 sorts with +0
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // A negative double has every bit inverted, which reverses the order of negatives and puts
    // them below the rest, which get the sign bit set; e.g. 1.0 (0x3FF0…) becomes 0xBFF0… and -1.0
    // becomes 0x400F…, so -1 sorts first.
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= std::uint64_t{1} << 63;
    std::string key(8, '\0');
    // Most significant byte first, so memcmp compares the high bits first.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(bits >> (56 - 8 * i));
    return key;
}

double decode_numeric_key(std::string_view key) {
    if (key.size() != 8) throw std::invalid_argument("numeric key must be 8 bytes");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    if (bits >> 63)
        bits &= ~(std::uint64_t{1} << 63);
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

std::string encode_date_key(std::int32_t julian_day) {
    return encode_numeric_key(static_cast<double>(julian_day));
}

std::int32_t decode_date_key(std::string_view key) {
    return static_cast<std::int32_t>(decode_numeric_key(key));
}

std::string encode_logical_key(bool value) { return value ? "T" : "F"; }

}  // namespace torva::xbase
