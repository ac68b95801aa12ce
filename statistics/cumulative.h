// A shop's months compared: the sales of each month up to the same day of
// month as the chosen day, and the whole months (the day details' F9).
#pragma once

#include "core/decimal.h"

#include <string>
#include <vector>

namespace torva::statistics {

struct MiesiacSprzedazy {
    std::string rok_mc;                        // yyyymm
    core::Decimal do_dnia{0, 2}, klienci_do_dnia;  // days 1 to the chosen day of month
    core::Decimal caly{0, 2}, klienci_caly;        // every day of the month
};

// SP_NARASTAJACO's figures from GODZINY (open as "GODZINY"), months in date
// order; in the chosen day's month, when that day has no record, `sprzedaz`
// and `klienci` are added to both pairs.
std::vector<MiesiacSprzedazy> miesiace_narastajaco(const std::string& dzien, core::Decimal sprzedaz, core::Decimal klienci);

// A percentage of `baza` (blank, as 0, when the base is 0).
core::Decimal procent_z(const core::Decimal& wartosc, const core::Decimal& baza);

// POROWNAJ_NARASTAJACO with the day's figures not yet in the hourly table
// (SP_JACO the months' keys, P_DNI a month's days).
void POROWNAJ_NARASTAJACO(const std::string& dzien, core::Decimal sprzedaz, core::Decimal klienci);

// The day details' entry: the current shop's GODZINY opened when not open.
void porownaj_narastajaco(const std::string& dzien, core::Decimal sprzedaz, core::Decimal klienci);

}  // namespace torva::statistics
