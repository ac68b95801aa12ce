/*
 * Exact decimal arithmetic on a 64-bit unit count with a scale. Work that could overflow, such as
 * rescaling and products, runs in 128-bit integers and is narrowed back with an overflow_error
 * when the result does not fit. Each change of scale goes through rescale and div_round, so the
 * caller's rounding mode decides each dropped digit; sums and comparisons only widen to the larger
 * scale and so never round.
 */
#include "core/decimal.h"

#include "xbase/table.h"

#include <algorithm>
#include <stdexcept>

namespace torva::core {

namespace {

using i128 = __int128;

constexpr i128 pow10(int n) {
    i128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// n / d rounded by mode (d > 0), in 128 or in 64 bits (then neither may be
// INT64_MIN). The half is compared as r >= d - r, which cannot overflow.
template <class I>
I div_round(I n, I d, Zaokraglenie mode) {
    const bool neg = n < 0;
    const I a = neg ? -n : n;
    I q = a / d;
    const I r = a % d;
    // For n -250 and d 100: a 250, q 2, r 50; half away from zero gives -3 since 50 >= 50, toward
    // zero -2, away from zero -3.
    switch (mode) {
        case Zaokraglenie::PolowaOdZera:
            if (r >= d - r) ++q;
            break;
        case Zaokraglenie::WDol:
            break;
        case Zaokraglenie::WGore:
            if (r != 0) ++q;
            break;
    }
    return neg ? -q : q;
}

std::int64_t narrow(i128 v) {
    if (v > INT64_MAX || v < INT64_MIN) throw std::overflow_error("decimal value out of range");
    return static_cast<std::int64_t>(v);
}

// v (at scale `from`) expressed at scale `to`, rounded by mode.
i128 rescale(i128 v, int from, int to, Zaokraglenie mode) {
    // Widening only multiplies, so nothing is lost; narrowing divides: 1599 at scale 2 to scale 1
    // is 159 remainder 9, rounded half away from zero to 160.
    if (to >= from) return v * pow10(to - from);
    return div_round(v, pow10(from - to), mode);
}

}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return Decimal();
    bool neg = false;
    if (t.front() == '-' || t.front() == '+') {
        neg = t.front() == '-';
        t.remove_prefix(1);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    }
    i128 units = 0;
    int scale = 0, digits = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (point) {
                if (scale == kMaxScale) continue;  // beyond nine decimals: cut
                ++scale;
            }
            units = units * 10 + (c - '0');
            // Checked after each digit, so the count fails as soon as it passes 64 bits; cut
            // decimals never reach it.
            if (units > INT64_MAX) return std::nullopt;
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // At least one digit is needed: "-" or "." fails while ".5" and "5." parse.
    if (digits == 0) return std::nullopt;
    return Decimal(static_cast<std::int64_t>(neg ? -units : units), scale);
}

Decimal Decimal::from_field(const xbase::Table& table, int field) {
    return Decimal(table.scaled(field), static_cast<int>(table.fields()[field].decimals));
}

void Decimal::to_field(xbase::Table& table, int field, Zaokraglenie mode) const {
    table.set_scaled(field, in(static_cast<int>(table.fields()[field].decimals), mode));
}

std::int64_t Decimal::in(int scale, Zaokraglenie mode) const {
    if (scale == scale_) return units_;
    return narrow(rescale(units_, scale_, scale, mode));
}

Decimal operator+(Decimal a, Decimal b) {
    // Equal scales whose sum fits 64 bits add directly; otherwise both widen to the larger scale,
    // where WDol drops nothing, so 1.5 + 0.25 is 150 + 25 at scale 2.
    if (std::int64_t sum; a.scale_ == b.scale_ && !__builtin_add_overflow(a.units_, b.units_, &sum))
        return Decimal(sum, a.scale_);
    int s = std::max(a.scale_, b.scale_);
    return Decimal(narrow(rescale(a.units_, a.scale_, s, Zaokraglenie::WDol) +
                          rescale(b.units_, b.scale_, s, Zaokraglenie::WDol)),
                   s);
}

Decimal operator-(Decimal a, Decimal b) { return a + (-b); }

Decimal operator*(Decimal a, Decimal b) {
    // Two 64-bit counts always multiply within 128 bits; the scales add, so 15.99 x 2.500 is 1599
    // x 2500 at scale 5.
    i128 p = static_cast<i128>(a.units_) * b.units_;
    int s = a.scale_ + b.scale_;
    if (s > Decimal::kMaxScale) {
        p = rescale(p, s, Decimal::kMaxScale, Zaokraglenie::PolowaOdZera);
        s = Decimal::kMaxScale;
    }
    return Decimal(narrow(p), s);
}

Decimal Decimal::divide(Decimal a, Decimal b, int scale, Zaokraglenie mode) {
    if (b.units_ == 0) return Decimal(0, scale);
    // a/b = (a.u / 10^a.s) / (b.u / 10^b.s); times 10^scale.
    int shift = scale - a.scale_ + b.scale_;
    // In 64 bits when the scaled numerator fits (every price and quantity).
    if (std::int64_t n64; shift >= 0 && shift <= 18 && a.units_ != INT64_MIN && b.units_ != INT64_MIN &&
                          !__builtin_mul_overflow(a.units_, xbase::kPow10[shift], &n64) && n64 != INT64_MIN) {
        std::int64_t d64 = b.units_;
        // div_round needs a positive divisor, so the sign moves to the numerator; the INT64_MIN
        // checks above keep both negations in range.
        if (d64 < 0) {
            n64 = -n64;
            d64 = -d64;
        }
        // For 10.00 / 3 at scale 2: shift 2 - 2 + 0 = 0, 1000 / 3 = 333 remainder 1, rounded to
        // 333, so 3.33.
        return Decimal(div_round<std::int64_t>(n64, d64, mode), scale);
    }
    i128 n = static_cast<i128>(a.units_), d = static_cast<i128>(b.units_);
    // A negative shift, when a has more decimals than scale plus b's, multiplies the divisor
    // instead, so no digit is cut before the division.
    if (shift >= 0) {
        n *= pow10(shift);
    } else {
        d *= pow10(-shift);
    }
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Decimal(narrow(div_round(n, d, mode)), scale);
}

std::strong_ordering operator<=>(Decimal a, Decimal b) {
    // Different scales are widened exactly before comparing, so 1.5 and 1.50 are equal.
    if (a.scale_ == b.scale_) return a.units_ <=> b.units_;
    int s = std::max(a.scale_, b.scale_);
    i128 x = rescale(a.units_, a.scale_, s, Zaokraglenie::WDol);
    i128 y = rescale(b.units_, b.scale_, s, Zaokraglenie::WDol);
    return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Decimal::text() const {
    const bool neg = units_ < 0;
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
    // The digits from the right, at least one before the point.
    char cyfry[32];
    char* const koniec = cyfry + sizeof cyfry;
    char* p = koniec;
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (scale_ > 0 && koniec - p <= scale_) *--p = '0';
    std::string t;
    t.reserve(static_cast<std::size_t>(koniec - p) + 2);
    if (neg) t.push_back('-');
    if (scale_ > 0) {
        t.append(p, koniec - scale_);
        t.push_back('.');
        t.append(koniec - scale_, koniec);
    } else {
        t.append(p, koniec);
    }
    return t;
}

std::string Decimal::str(int width, int decimals) const {
    std::string t = rounded(decimals).text();
    if (t.size() > 2 && t[0] == '-' && t.find_first_not_of("0.", 1) == std::string::npos) t.erase(0, 1);  // no "-0.00"
    // Too wide for the field: all asterisks, as 12345.67 in width 6 gives "******".
    if (static_cast<int>(t.size()) > width) return std::string(width, '*');
    t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
    return t;
}

Decimal udzial_vat_w_cenie(Decimal stawka) {
    const Decimal sto = Decimal::whole(100);
    return Decimal::divide(stawka * sto, sto + stawka, 9);
}

}  // namespace torva::core
