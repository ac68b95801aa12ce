// The registers' fiscal daily reports of the current shop: their list over
// a period and the fiscal memory left per register; and how price labels
// go to the printer.
#pragma once

#include <string>
#include <vector>

namespace torva::statistics {

// The list's rows of RAP_FISK (open, selected) from `od` to `do_`, in its
// order, at most 4000: the date only where it changes, a second report of
// a register on one date ending in "*".
std::vector<std::string> wiersze_raportow(const std::string& od, const std::string& do_);

// POKAZ_RAPORTY: the period, then the list (O_FISKALNE its handler).
void POKAZ_RAPORTY();

// INFO_O_KASACH: the fiscal memory of the current shop's registers; nothing
// while the fiscal-printer flag D_FISKALNA is set.
void INFO_O_KASACH();

// JAK_CENOWKI: price labels on a character printer (WYDR_WIN.QL erased) or
// through Windows printing (WYDR_WIN.QL holds "TAK").
void JAK_CENOWKI();

}  // namespace torva::statistics
