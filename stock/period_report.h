// The shop's periodic goods report: every document of a period that changed
// the stock value at retail prices, with packaging, services, takings and the
// stock summary, printed or previewed; and its counting-only form, which
// gives the stocktaking settlement the stock values around the stocktaking.
#pragma once

#include "core/decimal.h"

#include <string_view>

namespace torva::stock {

// Goods and packaging stock at retail value.
struct StanyRaportu {
    core::Decimal towary{0, 2};
    core::Decimal opakowania{0, 2};
};

// The last counting run's result (the run-wide pair of the settlement).
StanyRaportu& TAB_ROZLICZ();

// The report of the current shop (ZMIENNE done): asks the period (F2 there
// edits the base stocks), checks it and prints it (`drukuj`) or shows it in
// the preview. `sklep`: the shop name of the header; `dostawcy_sklepu`: the
// suppliers' names come from the shop directory's DOSTAWCA.
void RAPORT(bool drukuj, std::string_view sklep, bool dostawcy_sklepu);

// Counting only, nothing shown or printed: mode 1 the stock values at the
// start of the day after the last stocktaking, mode 2 at the end of the
// stocktaking date. The result goes into TAB_ROZLICZ; false when the shop's
// tables cannot be opened or the period is refused (after its message).
bool RAPORT(int tryb_liczenia, bool dostawcy_sklepu = false);

// F2 of the period question: edits or creates the shop's base stocks
// STAN_P; an empty date removes the table.
void STANY_RECZNE();

}  // namespace torva::stock
