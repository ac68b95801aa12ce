// A table's fields by name, for the routines that read tables of several
// layouts (older tables lack newer fields): a missing field reads as "" or
// 0 and is not written.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::core {

// The field's text / number ("" or 0 when the table lacks it).
std::string pole(const xbase::Table& t, std::string_view nazwa);
Decimal liczba(const xbase::Table& t, std::string_view nazwa);
// Writes the field (nothing when the table lacks it); a number is rounded
// half away from zero to the field's decimals.
void ustaw_pole(xbase::Table& t, std::string_view nazwa, std::string_view wartosc);
void ustaw_pole(xbase::Table& t, std::string_view nazwa, Decimal wartosc);
void ustaw_pole(xbase::Table& t, std::string_view nazwa, std::int64_t wartosc);

}  // namespace torva::core
