// Invoice buyers (ODBIORCA, alias ODBIORCA): numbering, registration, the
// search by a fragment of the name or of the tax number, the buyer shown
// and corrected for an invoice.
#pragma once

#include "invoicing/address_parts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// What a new buyer is registered with.
struct NowyOdbiorca {
    std::string nazwa, adres, bank, inne, ident = "NIP", numer;
    std::optional<CzesciAdresu> czesci;  // from the address editor, stored while e-invoices are on
};

// The next free buyer number: the highest non-empty one plus 1, and while a
// record holds it the next one.
long nastepny_numer_odbiorcy(xbase::Table& t);

// Appends the buyer under the append lock, its number found under that
// lock, so two stations never give two buyers one number. The table stays
// on the new record. nullopt when the append lock is not had.
std::optional<long> dopisz_odbiorce(const NowyOdbiorca& o, double sekundy = 5);

// The upper-case name followed by the upper-case address (POSZUKAJ).
std::string tekst_poszukaj(std::string_view nazwa, std::string_view adres);

// Records of buyers whose tax number's digits hold the digits given.
std::vector<std::uint32_t> odbiorcy_po_nip(xbase::Table& t, std::string_view cyfry, bool calosc);

// The records of buyers whose upper-case name, address or first extra line
// hold the fragment (upper case, trimmed).
std::vector<std::uint32_t> odbiorcy_po_fragmencie(xbase::Table& t, std::string_view fragment);

}  // namespace torva::invoicing
