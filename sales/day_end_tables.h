// The end of day's reach into its open tables: an alias with its field
// numbers looked up once. Used only by the end of day's own modules
// (day_end.cpp, day_summary.cpp, day_end_posting.cpp); the day sales
// details take the whole-zloty bracket from here too.
#pragma once

#include "core/decimal.h"
#include "xbase/table.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sales::detail {

using core::Decimal;

struct Tabela {
    xbase::Table* t = nullptr;
    std::string alias;
    std::map<std::string, int, std::less<>> pola;

    explicit operator bool() const { return t != nullptr; }
    xbase::Table* operator->() const { return t; }
    // The field's number, -1 when the table has no such field.
    int pole(std::string_view nazwa);
    bool ma(std::string_view nazwa) { return pole(nazwa) >= 0; }
    std::string tekst(std::string_view nazwa);   // as stored ("" for a missing field)
    std::string obciete(std::string_view nazwa); // trimmed
    Decimal liczba(std::string_view nazwa);      // 0 for a missing field
    void ustaw(std::string_view nazwa, std::string_view wartosc);
    // False, the field as it was and the fault noted for the end, when the
    // value does not fit.
    bool ustaw(std::string_view nazwa, Decimal wartosc);
};

// The table open under `alias`; when no area holds it, `plik` (with its
// directory, without extension) is opened shared under that alias. An empty
// Tabela when it does not open (the opening routine said why).
Tabela tabela(std::string_view alias, const std::string& plik, bool indeks = true);

// Values that did not fit their fields during the run, each "TABELA.POLE
// wartość"; the end of day shows them and clears the list.
std::vector<std::string>& poza_zakresem();

// The whole-zloty bracket of a receipt value: rounded up to a whole zloty
// (a whole value stays), at least 0.
long przedzial(Decimal wartosc);

// A register code read as a number lies between 5000 and 5010: a service.
bool usluga(std::string_view kod);

// VAT contained in a gross amount at a rate label ("23"): gross × rate /
// (100 + rate) rounded to grosze; 0 for a label that is no number.
Decimal vat_z_brutto(Decimal brutto, std::string_view stawka);

}  // namespace torva::sales::detail
