/*
 * Decides whether a goods code may be kept as a barcode. KOD_KRESKOWY trims the code, then either
 * accepts a short or "2"-prefixed in-store code unless its value is zero or it is an over-long
 * weighed "29" code, or requires a correct EAN check digit from ean_ok. KOD_ELZAB only requires
 * trimmed digits.
 */
#include "core/barcodes.h"

#include "core/notices.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <algorithm>

namespace torva::core {
namespace {
using namespace text::literals;

bool all_digits(std::string_view s) {
    // Empty text does not count as all digits, so ean_ok and KOD_ELZAB both refuse it.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numeric value of the leading part is zero (VAL of the text): no digit other
// than 0 before the first character that ends a number.
bool value_is_zero(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // One sign is allowed after the leading blanks. "0A5" counts as zero because the scan stops at
    // "A".
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.') continue;
        if (c < '0' || c > '9') break;
        if (c != '0') return false;
    }
    return true;
}
}  // namespace

bool ean_ok(std::string_view d) {
    if (d.size() < 2 || !all_digits(d)) return false;
    int sum = 0;
    int weight = 3;
    // The loop walks leftwards from the digit before the check digit, and that digit gets weight
    // 3. For "40123455" the sum is 5·3+4+3·3+2+1·3+0+4·3 = 45, and (10 − 5) % 10 = 5 matches the
    // last digit. A sum ending in 0 needs check digit 0.
    for (std::size_t i = d.size() - 1; i-- > 0;) {
        sum += (d[i] - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10 == d.back() - '0';
}

bool KOD_KRESKOWY(std::string_view raw, bool komunikaty, bool scisle) {
    std::string code = ALLTRIM(raw);
    if (code.empty()) return true;
    if (scisle && code.size() < 8 && !(code.size() == 6 && code.front() == '2')) {
        pokaz_komunikat({"TO NIE JEST KOD KRESKOWY"});
        return false;
    }
    // Codes of up to seven characters, and any code beginning with "2", skip the check digit.
    // "2912345" is refused as a weighed code, while "291234" passes.
    if (code.size() <= 7 || code.front() == '2') {
        if (value_is_zero(code)) return false;
        if (code.size() > 6 && code.compare(0, 2, "29") == 0) {
            if (komunikaty)
                pokaz_komunikat({std::string("Dla kodu ważonego należy"_mz),
                                 std::string("rejestrować tylko 6 pierwszych cyfr"_mz), "z kodu kreskowego !"});
            return false;
        }
        return true;
    }
    if (ean_ok(code)) return true;
    if (komunikaty) pokaz_komunikat({"Kod kreskowy nie jest", "poprawny!"});
    return false;
}

bool KOD_ELZAB(std::string_view code) {
    std::size_t a = code.find_first_not_of(' ');
    if (a == std::string_view::npos) return false;
    std::size_t b = code.find_last_not_of(' ');
    return all_digits(code.substr(a, b - a + 1));
}

}  // namespace torva::core
