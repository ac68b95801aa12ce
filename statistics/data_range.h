// The range question of the statistics and stock analyses: by goods groups
// or by suppliers, one of them or all.
#pragma once

#include "catalogue/data_range.h"

#include <optional>

namespace torva::statistics {

// ZAKRES_DANYCH: the menu "   ZESTAWIENIE" (groups or suppliers), then the
// list of the current shop's groups (GR_ROZNICE + GRUPY, by full name) or
// suppliers (ROZNICE + DOSTAWCA, by name): Enter takes the highlighted one,
// F2 all of them, a letter jumps to the next name beginning with it.
// Nothing on F10 or Esc, or when the table cannot be opened.
std::optional<catalogue::ZakresDanych> ZAKRES_DANYCH();

}  // namespace torva::statistics
