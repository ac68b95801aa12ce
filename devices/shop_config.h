// A shop's KONFIG.DBF kept up to date: the columns that later versions and
// each work station add, carried over through the rebuild helper (which
// keeps the table's mode and group).
#pragma once

#include "core/table_access.h"

#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// What a KONFIG table lacks: the mail fields, the station's column (C12),
// the LAN fields, the LUNDIREX switch (`lundirex` set when it is added),
// the speed and the reading switch; TEL and a station column not 12 wide
// are widened.
std::vector<core::ZmianaPola> braki_konfigu(const xbase::Table& t, const std::string& kolumna_stacji,
                                            bool& lundirex);

enum class Uzupelnienie { Gotowe, Zajeta, Brak };

// The shop's KONFIG.DBF completed; a station column just added starts as a
// copy of TEL. A table held elsewhere is left for a later run (with a
// message when `komunikat`).
Uzupelnienie uzupelnij_konfig(const std::string& katalog, bool& lundirex, bool komunikat = false);

}  // namespace torva::devices
