// The purchases of the chain's employees (from the personnel system) and of
// the owning cooperative's members (from the customer-card system) on their
// customer cards, per shop and period, with a purchase-based bonus for the
// employees; guarded by a control password.
#pragma once

#include <string_view>

namespace torva::sales {

// KTO_CO_NA_KARTY(kind): "P" the employees (" ZAKUPY PRACOWNIKÓW "),
// anything else the members (" ZAKUPY CZŁONKÓW "). A wrong control password
// leaves without a word.
void KTO_CO_NA_KARTY(std::string_view rodzaj);

// The report's control passwords are settings of our own, kept as salted
// slow hashes in KONTROLA.QL of the working directory (a line "P=<hash>"
// for the employees, "C=<hash>" for the members). The employees' password
// is the personnel system's own (its scrambled VESTRAN.) where that file
// is; this setting stands in only where it is not, and has no default. The
// members' password defaults to "qv". Passwords compare in lower case.
inline constexpr const char* kPlikHaselKontrolnych = "KONTROLA.QL";
void ustaw_haslo_kontrolne(char rodzaj, std::string_view haslo);

}  // namespace torva::sales
