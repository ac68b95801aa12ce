// " WERYFIKACJA Z SYSTEMEM "KARTA"": the shops' card purchase records
// completed with the holder's employee and member numbers from the
// customer-card system.
#pragma once

#include <string>

namespace torva::statistics {

// The card number in a card code: the run of "N" in the pattern, from its
// first "N"; 0 when the pattern has none or the digits are no number.
long numer_karty(const std::string& numer, const std::string& wzor);

// Returns false when the station table does not open.
bool KARTY_WERYFIKUJ();

}  // namespace torva::statistics
