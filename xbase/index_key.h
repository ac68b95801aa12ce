// Key encodings of index tags: byte strings whose unsigned byte order
// (memcmp) is the order of the values.
//
//   C  the value's bytes, cut or space-padded to the key length
//   N  8 bytes: the IEEE double big-endian; non-negative values get the sign
//      bit flipped, negative ones every bit inverted (-0 counts as +0)
//   D  8 bytes: the Julian day number encoded as N; the empty date is day 0
//   L  1 byte: "T" or "F"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::xbase {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

inline constexpr std::size_t kNumericKeyLength = 8;

// Byte that fills the dropped tail of a key of this type in a leaf.
constexpr char key_pad_byte(KeyType t) { return t == KeyType::Character ? ' ' : '\0'; }

std::string encode_char_key(std::string_view value, std::size_t key_length);
std::string encode_numeric_key(double value);
// `julian_day` as field_codec.h holds dates; 0 (kEmptyDate) is the empty date.
std::string encode_date_key(std::int32_t julian_day);
std::string encode_logical_key(bool value);

// The inverse of encode_numeric_key / encode_date_key (8 bytes).
double decode_numeric_key(std::string_view key);
std::int32_t decode_date_key(std::string_view key);

}  // namespace torva::xbase
