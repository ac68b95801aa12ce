// Printouts and settlement of the last stocktaking of the current shop: the
// whole stocktaking by sheet pages or alphabetically (WYDR1), the settlement
// of the count against the books (WYNIK_INWENTARYZACJI) and the printout of
// the quantity differences (WYDR6).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::stock {

// Stocktaking menu item 5: the printout of the last stocktaking.
void WYDR1();

// Stocktaking menu items 6 and 7: choice 1 the settlement screen, 2 the
// differences printout; without a choice the question at row x, column y.
void WYDR6(int x = 10, int y = 25, std::optional<int> wybor = std::nullopt);

// The settlement screen of the last stocktaking.
void WYNIK_INWENTARYZACJI();

}  // namespace torva::stock
