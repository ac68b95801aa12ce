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
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= std::uint64_t{1} << 63;
    std::string key(8, '\0');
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

std::string encode_date_key(std::int64_t julian_day) {
    return encode_numeric_key(static_cast<double>(julian_day));
}

std::int64_t decode_date_key(std::string_view key) {
    return static_cast<std::int64_t>(decode_numeric_key(key));
}

std::string encode_logical_key(bool value) { return value ? "T" : "F"; }

// Days from civil (proleptic Gregorian), shifted to the Julian day number.
std::int64_t julian_day_number(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days_since_1970 = era * 146097 + doe - 719468;
    return days_since_1970 + 2440588;
}

CivilDate civil_from_julian_day(std::int64_t julian_day) {
    const std::int64_t z = julian_day - 2440588 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return {y, m, d};
}

}  // namespace torva::xbase
