// The editors of the parts the e-invoices want apart, while e-invoices are
// on: the address form "DANE ADRESOWE", the bank form "DANE BANKOWE", the
// contact form "DANE KONTAKTOWE" and the registries form "REJESTRY DLA
// eFAKTURY". Each rebuilds the free line from its parts; Esc leaves all
// unchanged. While e-invoices are off the free field is typed as before.
#pragma once

#include "invoicing/address_parts.h"

#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// EFAKTURY_ODBIORCA: true without a form while e-invoices are off (the
// field may be typed); otherwise the form at (wiersz, kolumna) and false.
// With `czesci` (a record not yet written) the parts go back there;
// otherwise into the current record of `t`: for the field "ADRES" the free
// address and EKOD_P ... ELOKAL, for another field (the buyer's second extra
// line) that field and EKOD_P2 ... ELOKAL2. `adres` becomes the joined line,
// padded to its former width.
bool EFAKTURY_ODBIORCA(xbase::Table* t, std::string& adres, int wiersz, int kolumna, CzesciAdresu* czesci = nullptr,
                       std::string_view pole = "ADRES");

// EFAKTURY_BANK: the bank name and account of the current (seller) record;
// `bank` becomes the free bank line. True while e-invoices are off.
bool EFAKTURY_BANK(xbase::Table& t, std::string& bank, int wiersz, int kolumna);

// EFAKTURY_TELEFON: telephone and e-mail of the current record; `inne`
// becomes the free "other" line. True while e-invoices are off.
bool EFAKTURY_TELEFON(xbase::Table& t, std::string& inne, int wiersz, int kolumna);

// EFAKTURY_REJESTRY: the registry numbers of the current record, only
// while e-invoices are on.
void EFAKTURY_REJESTRY(xbase::Table& t);

}  // namespace torva::invoicing
