/*
 * Checks tax numbers. POPRAWNY_NIP accepts any kind other than NIP, accepts a listed two-letter
 * Union prefix other than PL at once, and passes a PL-prefixed or unprefixed number to polski for
 * the check digit. POPRAWNY_NIP_VALID only warns, and cyfry strips a text to its digits.
 */
#include "invoicing/tax_number.h"

#include "core/screen_kit.h"
#include "core/text_helpers.h"

#include <array>

namespace torva::invoicing {

namespace {

// Letters that may start a country prefix.
constexpr std::string_view kLitery = "ABCDEFGHIJKLMNOPRSTUVWXYZ";

// Union countries whose numbers are accepted as given. GB stays for the
// buyers that carry it; HR joined in 2013, XI is Northern Ireland.
constexpr std::array<std::string_view, 29> kKraje = {"AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "EL",
                                                     "ES", "NL", "IE", "LT", "LU", "LV", "MT", "DE", "PL", "PT",
                                                     "RO", "SK", "SI", "SE", "HU", "GB", "IT", "HR", "XI"};

bool litera(char c) { return c != '\0' && kLitery.find(c) != std::string_view::npos; }

// Example: "526-025-02-74" gives 5260250274. The weighted sum of its first nine digits is
// 30+10+42+0+6+20+0+12+49 = 169, and 169 % 11 = 4, the last digit, so it passes.
bool polski(std::string_view reszta) {
    std::string d;
    for (char c : reszta) {
        // Any character other than a digit or "-", a space included, fails at once.
        if (c >= '0' && c <= '9') d += c;
        else if (c != '-') return false;
    }
    if (d.size() != 10) return false;
    constexpr int kWagi[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int suma = 0;
    for (int i = 0; i < 9; ++i) suma += kWagi[i] * (d[static_cast<std::size_t>(i)] - '0');
    const int reszta11 = suma % 11;
    return reszta11 != 10 && reszta11 == d[9] - '0';
}

}  // namespace

std::string cyfry(std::string_view tekst) {
    std::string d;
    for (char c : tekst)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

bool POPRAWNY_NIP(std::string_view numer, std::string_view rodzaj) {
    if (core::ALLTRIM(rodzaj) != "NIP") return true;
    const std::string n = core::ALLTRIM(numer);
    // Lowercase letters are not in kLitery, so a lowercase prefix falls through to polski and
    // fails there.
    if (!n.empty() && litera(n[0])) {
        if (n.size() < 2 || !litera(n[1])) return false;
        const std::string_view kraj = std::string_view(n).substr(0, 2);
        bool znany = false;
        for (std::string_view k : kKraje) znany = znany || k == kraj;
        if (!znany) return false;
        if (kraj != "PL") return true;
        return polski(std::string_view(n).substr(2));
    }
    return polski(n);
}

bool POPRAWNY_NIP_VALID(std::string_view numer) {
    if (core::ALLTRIM(numer).empty()) core::KOMUNIK({"BRAK NUMERU NIP !!!"});
    else if (!POPRAWNY_NIP(numer)) core::KOMUNIK({"NIEPOPRAWNY NUMER NIP !!!"});
    return true;
}

}  // namespace torva::invoicing
