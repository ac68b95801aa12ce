// The view of the password journal ZMIANY_OP.DBF (service submenu item 14)
// and its printout.
#pragma once

#include "xbase/table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torva::core {

// The journal's lines "<date>│<time>│<name>│<operation>" of the operations
// 1 (operator added), 2 (failed password change) and 3 (password changed),
// read from the journal table `t` in its order. The callback follows the
// reading (records read, records in all).
std::vector<std::string> linie_zmian_operatorow(
    xbase::Table& t, const std::function<void(std::uint64_t, std::uint64_t)>& postep = {});

// The view: the lines in a box under their heads with their count, the
// cursor on the newest; F8 prints them, F10 or Esc leaves. Without any:
// "BRAK OPERACJI DLA OPERATORÓW".
void POKAZ_ZMIANY_OPERATOROW();

}  // namespace torva::core
