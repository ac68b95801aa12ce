// Record seals: three characters computed from the fields of a record, stored
// beside them, so that a record changed behind the system's back is found.
// One scheme for every writer and every checker: always call these.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// Seal of an invoice record of the purchase register (`FAKTURY.FF`), from the
// texts of its fields KONTO, DATA, KWOTA and NUMER as the record stores them.
std::string F_F(std::string_view konto, std::string_view data, std::string_view kwota, std::string_view numer);

// Seal of a document record (`DOWODY.DD`), from DATA, KONTRAHENT, NUMER, RO
// and TOWARY_D as the record stores them.
std::string KODUJ_DOWODY(std::string_view data, std::string_view kontrahent, std::string_view numer,
                         std::string_view ro, std::string_view towary_d);

}  // namespace torva::core
