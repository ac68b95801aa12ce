// Copying field values by name from one record to another.
#pragma once

#include "xbase/table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace torva::core {

// Pairs {target field, source field} (0-based) of the fields that both
// tables have under one name and of one type.
struct ParaPol {
    int cel;
    int zrodlo;
};
using MapaPol = std::vector<ParaPol>;

// The pairs for every target field whose name the source also has, except
// the names in `bez` (any letter case).
MapaPol mapa_pol(const xbase::Table& cel, const xbase::Table& zrodlo, const std::vector<std::string>& bez = {});

// Copies the mapped fields of the source's current record into the target's:
// texts cut or padded, numbers carried exactly to the target's decimals
// (rounded half away from zero when it has fewer). A number that does not fit
// throws xbase::TableError (Usage).
void kopiuj_pola(xbase::Table& cel, const xbase::Table& zrodlo, const MapaPol& mapa);

// Would every value of the source's mapped fields fit the target's fields?
// Reads the whole source (its position is left at the top). On false `pole`
// names the first field and `rekord` the record that would not fit.
bool wartosci_mieszcza_sie(const std::vector<xbase::FieldInfo>& cel, xbase::Table& zrodlo, const MapaPol& mapa,
                           std::string* pole = nullptr, std::uint32_t* rekord = nullptr);

}  // namespace torva::core
