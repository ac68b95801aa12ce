// The chain's days and months ranked by total turnover, over the daily
// totals table OBROTY_R (one column per shop directory), whose last days are
// brought up to date from the shops' GODZINY first.
#pragma once

#include <string>

namespace torva::statistics {

// Brings the open OBROTY_R (the selected work area) up to date from 14 days
// before its newest date, under its table lock: each shop column from the
// shop's GODZINY, RAZEM kept their sum. Nothing when the newest date is today
// or later; false when the table cannot be locked within 5 s.
bool aktualizuj_obroty_r();

// The shop column's label: "VEDUV NR " and the directory's part after "S_",
// 17 wide.
std::string etykieta_kolumny(const std::string& katalog);

// Kind 3: the chain's days from the largest total down; kind 4 (MC_MAX):
// its complete months, back from the last one as long as months have rows.
void OBROTY_MAX(int rodzaj);

}  // namespace torva::statistics
