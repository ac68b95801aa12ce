/*
 * Looks each field up by name on every call; a negative index from field_index, meaning the table
 * lacks the field, gives an empty text or a default Decimal on reading, and makes a write do
 * nothing.
 */
#include "core/table_fields.h"

#include "xbase/table.h"

namespace torva::core {

std::string pole(const xbase::Table& t, std::string_view nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : t.text(f);
}

Decimal liczba(const xbase::Table& t, std::string_view nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}

void ustaw_pole(xbase::Table& t, std::string_view nazwa, std::string_view wartosc) {
    const int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, wartosc);
}

void ustaw_pole(xbase::Table& t, std::string_view nazwa, Decimal wartosc) {
    const int f = t.field_index(nazwa);
    if (f >= 0) wartosc.to_field(t, f);
}

// A whole number is turned into a Decimal first, so it takes the same path as a Decimal: written
// to the field's decimals, or skipped when the field is missing.
void ustaw_pole(xbase::Table& t, std::string_view nazwa, std::int64_t wartosc) {
    ustaw_pole(t, nazwa, Decimal::whole(wartosc));
}

}  // namespace torva::core
