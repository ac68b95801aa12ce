// Field values as a DBF record stores them, and back.
//
// Every field is ASCII text of a fixed width inside the record:
//   N  decimal number, right-aligned with leading blanks, "-" just before the
//      first digit, "." when the field has decimals; all blanks reads as 0;
//      a field filled with "*" (a value that did not fit) also reads as 0.
//   D  "YYYYMMDD", or 8 blanks for an empty date.
//   L  one byte: "T" "t" "Y" "y" are true, anything else (blank, "?") false.
//   C  the bytes themselves; nothing to decode.
//
// Dates are held in memory as Julian day numbers (2024-01-01 is 2460311);
// 0 is the empty date. Index keys of dates use the same number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::xbase {

// Julian day number of the empty date.
inline constexpr std::int32_t kEmptyDate = 0;

// Width of a date field and of DTOS text.
inline constexpr int kDateWidth = 8;

// Widest field (and widest computed text) the engine handles.
inline constexpr int kMaxFieldWidth = 65535;

// --- numbers ---------------------------------------------------------------

// Value of an N field's bytes. Blank, "*" overflow and text that is not a
// number read as 0; trailing blanks are allowed.
double decode_numeric(std::string_view raw);

// Writes `value` as an N field of `width` bytes with `decimals` decimals into
// out[0..width): rounded half away from zero to the decimals, right-aligned,
// "-" before the first digit, no sign on zero. When it does not fit (or is
// not a finite number) the field is filled with "*" and false is returned.
// The rounding works on the shortest decimal text of the double, so 2.675
// rounds to 2.68 as a person expects.
bool encode_numeric(double value, int width, int decimals, char* out);

// The same, as a string of `width` bytes.
std::string encode_numeric(double value, int width, int decimals);

// --- dates -----------------------------------------------------------------

// Julian day number of a calendar date, or kEmptyDate when the date does not
// exist (month 13, 30 February, year outside 1..9999).
std::int32_t date_from_ymd(int year, int month, int day);

struct Ymd {
    int year = 0;   // all 0 for the empty date
    int month = 0;
    int day = 0;
};

// Calendar date of a Julian day number; {0,0,0} for the empty date or a day
// outside the years 1..9999.
Ymd ymd_from_date(std::int32_t jdn);

// Day number of a D field's bytes ("YYYYMMDD"); blank, short or invalid
// text is the empty date.
std::int32_t decode_date(std::string_view raw);

// Writes the 8 bytes of a D field ("YYYYMMDD", blanks for the empty date or
// a day outside the years 1..9999) into out[0..8).
void encode_date(std::int32_t jdn, char* out);
std::string encode_date(std::int32_t jdn);

// --- logicals --------------------------------------------------------------

// "T" "t" "Y" "y" are true; everything else, blank included, is false.
inline bool decode_logical(std::string_view raw) {
    if (raw.empty()) return false;
    char c = raw.front();
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

inline char encode_logical(bool value) { return value ? 'T' : 'F'; }

}  // namespace torva::xbase
