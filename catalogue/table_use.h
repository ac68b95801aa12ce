// How the catalogue's routines reach a table for one piece of work: a table
// the caller has open under the alias is used as it stands, and its order
// and record are put back at the end; otherwise it is opened shared here
// (with its index when it has one) and closed at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/table_fields.h"
#include "xbase/table.h"

namespace torva::catalogue {

class UzycieTabeli {
public:
    // `plik`: the table's file without extension ("MA", "S_1/MA1").
    // `cicho`: no message when it cannot be opened.
    UzycieTabeli(std::string alias, std::string plik, bool cicho = false, double sekundy = 5);
    ~UzycieTabeli();
    UzycieTabeli(const UzycieTabeli&) = delete;
    UzycieTabeli& operator=(const UzycieTabeli&) = delete;

    bool ok() const { return t_ != nullptr; }
    xbase::Table& t() { return *t_; }
    const std::string& alias() const { return alias_; }
    // Selects the table's work area.
    void wybierz() const;

private:
    std::string alias_;
    xbase::Table* t_ = nullptr;
    bool wlasna_ = false;
    int order_ = 0;
    std::uint32_t recno_ = 0;
    int poprzedni_obszar_ = 0;
};

// A field's text / number by name, and the writing of either.
using core::liczba;
using core::pole;
using core::ustaw_pole;

// Goes to the card with this code: through the tag when the table has it
// (JUSTRIGHT key), else by reading the table. False (at eof) when none.
bool szukaj_kodu(xbase::Table& t, std::string_view tag, int kod);

}  // namespace torva::catalogue
