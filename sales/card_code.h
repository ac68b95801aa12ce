// The card code: the characters of a customer-card number that the chain's
// card pattern (CFGKART.WZOR) marks "N". It keys the loyalty table PUNKTY,
// the gifts and the card reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torva::sales {

struct KodKarty {
    std::size_t od = 0;  // 0-based position of the first "N"
    std::size_t dl = 0;  // the number of "N" positions (0: the pattern has none)
    bool jest() const { return dl > 0; }
    // The code of a card number: `dl` characters from `od` (blank-padded
    // when the number is shorter).
    std::string z_numeru(std::string_view numer) const;
};

// The code read from a pattern ("209DDDDRNNNNN" -> from 8, 5 long).
KodKarty kod_z_wzoru(std::string_view wzor);

// CFGKART's pattern: nothing when CFGKART.DBF is missing or cannot be read;
// a code with dl 0 when the pattern has no "N".
std::optional<KodKarty> KOD_KARTY();

}  // namespace torva::sales
