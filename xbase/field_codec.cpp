#include "xbase/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace torva::xbase {

namespace {

// Exact powers of ten as doubles (all below 2^53 up to 1e22).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double decode_numeric(std::string_view raw) {
    std::size_t i = 0, n = raw.size();
    while (i < n && raw[i] == ' ') ++i;
    while (n > i && raw[n - 1] == ' ') --n;
    if (i == n) return 0.0;
    bool negative = false;
    if (raw[i] == '-' || raw[i] == '+') {
        negative = raw[i] == '-';
        ++i;
    }
    // Fast path: up to 15 significant digits and a short fraction give an
    // exact integer mantissa and an exact power of ten, and one division of
    // exact values is correctly rounded, the same double as parsing the text.
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    std::size_t j = i;
    for (; j < n; ++j) {
        char c = raw[j];
        if (is_digit(c)) {
            if (mantissa != 0 || c != '0') ++digits;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (point) ++fraction;
            if (digits > 15) break;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return 0.0;  // "*" overflow, or not a number at all
        }
    }
    double value;
    if (j == n && fraction <= 22) {
        value = static_cast<double>(mantissa) / kPow10[fraction];
    } else {
        // Long digit strings: let the library round the text.
        std::string text(raw.substr(i, n - i));
        if (!text.empty() && text.front() == '.') text.insert(text.begin(), '0');
        const char* first = text.data();
        const char* last = first + text.size();
        auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
        if (ec != std::errc() || end != last) return 0.0;
    }
    return negative && value != 0.0 ? -value : value;  // never -0
}

bool encode_numeric(double value, int width, int decimals, char* out) {
    if (width <= 0) return true;
    if (decimals < 0) decimals = 0;
    auto overflow = [&] {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return false;
    };
    if (!std::isfinite(value)) return overflow();
    // A value far wider than any field cannot fit; skip the long text.
    if (std::fabs(value) >= 1e300) return overflow();

    // Shortest text that reads back as the same double, in fixed notation.
    char text[400];
    auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(value),
                                   std::chars_format::fixed);
    if (ec != std::errc()) return overflow();
    std::string_view s(text, static_cast<std::size_t>(end - text));
    std::size_t dot = s.find('.');
    std::string_view int_part = s.substr(0, dot);
    std::string_view frac_part = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);

    // Digits of the result without the point: integer digits, then exactly
    // `decimals` fraction digits, rounded half away from zero on magnitude.
    char digits[800];
    std::size_t nd = 0;
    for (char c : int_part) digits[nd++] = c;
    const std::size_t int_digits = nd;
    for (int k = 0; k < decimals; ++k) {
        if (nd >= sizeof digits - 1) return overflow();
        digits[nd++] = static_cast<std::size_t>(k) < frac_part.size() ? frac_part[static_cast<std::size_t>(k)] : '0';
    }
    bool round_up = static_cast<std::size_t>(decimals) < frac_part.size() &&
                    frac_part[static_cast<std::size_t>(decimals)] >= '5';
    bool carry_out = false;
    if (round_up) {
        std::size_t k = nd;
        while (k > 0) {
            --k;
            if (digits[k] == '9') {
                digits[k] = '0';
            } else {
                ++digits[k];
                break;
            }
            if (k == 0) carry_out = true;
        }
        if (nd == 0) carry_out = true;
    }

    // Assemble: sign, integer part without leading zeros (at least "0"),
    // point and decimals.
    char result[820];
    std::size_t nr = 0;
    bool nonzero = carry_out;
    for (std::size_t k = 0; k < nd && !nonzero; ++k) nonzero = digits[k] != '0';
    if (value < 0 && nonzero) result[nr++] = '-';
    if (carry_out) result[nr++] = '1';
    std::size_t k = 0;
    if (!carry_out) {
        while (k + 1 < int_digits && digits[k] == '0') ++k;
        if (int_digits == 0) result[nr++] = '0';
    }
    for (; k < int_digits; ++k) result[nr++] = digits[k];
    if (decimals > 0) {
        result[nr++] = '.';
        for (std::size_t f = int_digits; f < nd; ++f) result[nr++] = digits[f];
    }
    if (nr > static_cast<std::size_t>(width)) return overflow();
    std::size_t pad = static_cast<std::size_t>(width) - nr;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, result, nr);
    return true;
}

std::string encode_numeric(double value, int width, int decimals) {
    std::string out(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    encode_numeric(value, width, decimals, out.data());
    return out;
}

std::int32_t date_from_ymd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return kEmptyDate;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int dim = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > dim) return kEmptyDate;
    // Fliegel and Van Flandern, Gregorian calendar.
    int a = (m - 14) / 12;
    return (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
           (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
}

Ymd ymd_from_date(std::int32_t jdn) {
    // 0001-01-01 and 9999-12-31.
    if (jdn < 1721426 || jdn > 5373484) return {};
    std::int64_t l = static_cast<std::int64_t>(jdn) + 68569;
    std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    std::int64_t j = 80 * l / 2447;
    Ymd r;
    r.day = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    r.month = static_cast<int>(j + 2 - 12 * l);
    r.year = static_cast<int>(100 * (n - 49) + i + l);
    return r;
}

std::int32_t decode_date(std::string_view raw) {
    if (raw.size() < 8) return kEmptyDate;
    int v[8];
    for (int k = 0; k < 8; ++k) {
        if (!is_digit(raw[static_cast<std::size_t>(k)])) return kEmptyDate;
        v[k] = raw[static_cast<std::size_t>(k)] - '0';
    }
    return date_from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                         v[6] * 10 + v[7]);
}

void encode_date(std::int32_t jdn, char* out) {
    Ymd d = ymd_from_date(jdn);
    if (d.year == 0) {
        std::memset(out, ' ', kDateWidth);
        return;
    }
    int parts[3] = {d.year, d.month, d.day};
    int widths[3] = {4, 2, 2};
    char* p = out;
    for (int k = 0; k < 3; ++k) {
        int v = parts[k];
        for (int w = widths[k] - 1; w >= 0; --w) {
            p[w] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        p += widths[k];
    }
}

std::string encode_date(std::int32_t jdn) {
    std::string out(kDateWidth, ' ');
    encode_date(jdn, out.data());
    return out;
}

}  // namespace torva::xbase
