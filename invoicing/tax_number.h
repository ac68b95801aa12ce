// The check of a Polish tax number (NIP) or of a European Union VAT number.
#pragma once

#include <string>
#include <string_view>

namespace torva::invoicing {

// POPRAWNY_NIP: true when the number passes. A kind other than "NIP"
// (trimmed) is accepted unchecked. A prefix of two letters names a Union
// country (accepted at once) or PL (its digits checked); the rest may hold
// digits and "-" only, ten digits in all, the tenth the weighted check digit.
// A weighted sum leaving remainder 10 gives no valid number.
bool POPRAWNY_NIP(std::string_view numer, std::string_view rodzaj = "NIP");

// POPRAWNY_NIP_VALID: the entry-field check that only warns ("BRAK NUMERU
// NIP !!!" for an empty number, "NIEPOPRAWNY NUMER NIP !!!" for a wrong one);
// always true, so the field can be left.
bool POPRAWNY_NIP_VALID(std::string_view numer);

// The digits of a text, in order ("526-025-02-74" gives "5260250274").
std::string cyfry(std::string_view tekst);

}  // namespace torva::invoicing
