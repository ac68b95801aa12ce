// Exact decimal numbers for money, prices, margins and quantities: an integer
// count of units of 10^-scale (grosze are scale 2, thousandths scale 3). No
// binary floating point touches a stored amount. Every rounding names its
// mode; the system's "round" is half away from zero.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::core {

enum class Zaokraglenie {
    PolowaOdZera,  // half away from zero: ROUND(x, n)
    WDol,          // toward zero: INT(x) / a cut
    WGore,         // away from zero
};

class Decimal {
public:
    static constexpr int kMaxScale = 9;

    constexpr Decimal() = default;
    // `units` counts 10^-scale: Decimal(1599, 2) is 15.99.
    constexpr Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {}
    static constexpr Decimal whole(std::int64_t n) { return Decimal(n, 0); }
    static constexpr Decimal grosze(std::int64_t g) { return Decimal(g, 2); }

    // Text as the system writes numbers: optional sign, digits, optional
    // point and decimals, blanks around ("  15.99", "-3", ".5"); an empty
    // or blank text is 0. Nothing else parses.
    static std::optional<Decimal> parse(std::string_view text);

    // A table's N field, exact, at the field's own decimals.
    static Decimal from_field(const xbase::Table& table, int field);
    // Stores the value into an N field, rounded to the field's decimals by
    // `mode`. A value that does not fit the field throws the engine's usage
    // error and leaves the field as it was.
    void to_field(xbase::Table& table, int field, Zaokraglenie mode = Zaokraglenie::PolowaOdZera) const;

    constexpr std::int64_t units() const { return units_; }
    constexpr int scale() const { return scale_; }
    // The value in units of 10^-scale, rounded by `mode` (grosze: in(2)).
    std::int64_t in(int scale, Zaokraglenie mode = Zaokraglenie::PolowaOdZera) const;
    Decimal rounded(int scale, Zaokraglenie mode = Zaokraglenie::PolowaOdZera) const {
        return Decimal(in(scale, mode), scale);
    }
    bool is_zero() const { return units_ == 0; }
    int sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }
    Decimal abs() const { return Decimal(units_ < 0 ? -units_ : units_, scale_); }

    // Sum and difference at the larger scale; product at the sum of the
    // scales (capped at kMaxScale, rounding half away from zero beyond).
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator*(Decimal a, Decimal b);
    Decimal operator-() const { return Decimal(-units_, scale_); }
    Decimal& operator+=(Decimal b) { return *this = *this + b; }
    Decimal& operator-=(Decimal b) { return *this = *this - b; }

    // a / b rounded to `scale` decimals by `mode`; a zero divisor gives 0,
    // as every division of the system does.
    static Decimal divide(Decimal a, Decimal b, int scale, Zaokraglenie mode = Zaokraglenie::PolowaOdZera);

    friend std::strong_ordering operator<=>(Decimal a, Decimal b);
    friend bool operator==(Decimal a, Decimal b) { return (a <=> b) == 0; }

    // STR(value, width, decimals): right-aligned in `width`, rounded half
    // away from zero to `decimals`; asterisks when it does not fit.
    std::string str(int width, int decimals) const;
    // The plain text without padding at the value's own scale ("15.99").
    std::string text() const;

private:
    std::int64_t units_ = 0;
    int scale_ = 0;
};

// The VAT share of a gross price in percent for a rate in percent:
// rate / (100 + rate) x 100, to 9 decimals (23 gives 18.699186992). The
// margin formulas subtract it from a margin taken over the gross price.
Decimal udzial_vat_w_cenie(Decimal stawka);

}  // namespace torva::core
