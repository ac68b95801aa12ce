// A shop's months compared: the sales of each month up to the same day of
// month as the chosen day, and the whole months (the day details' F9).
#pragma once

#include "core/decimal.h"

#include <optional>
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

// The day comparison's figures: the days of GRAFIKA\GR_DNI (open as
// "GR_DNI") in date order, records without a valid date left out.
struct DzienWykresu {
    std::string data;  // yyyymmdd
    core::Decimal razem{0, 2};
};
std::vector<DzienWykresu> dni_wykresu();

// Per month of the days, in date order, the sales of its days 1 to `dzien`.
struct MiesiacDoDnia {
    std::string rok_mc;  // yyyymm
    core::Decimal sprzedaz{0, 2};
};
std::vector<MiesiacDoDnia> narastajaco_do(const std::vector<DzienWykresu>& dni, int dzien);

// A month's days: " dd Ddd", the day's sales and, from its second listed day
// on, the running total.
std::vector<std::string> dni_miesiaca_wykresu(const std::vector<DzienWykresu>& dni, const std::string& rok_mc);

// POROWNAJ_NARASTAJACO: with the day's figures not yet in the hourly table
// the months compared (SP_JACO the months' keys, P_DNI a month's days);
// without them the days compared from the shop's GRAFIKA\GR_DNI, through a
// temporary order on DATA dropped at the end.
void POROWNAJ_NARASTAJACO(const std::string& dzien, std::optional<core::Decimal> sprzedaz = std::nullopt,
                          std::optional<core::Decimal> klienci = std::nullopt);

// The day details' entry: the current shop's GODZINY opened when not open.
void porownaj_narastajaco(const std::string& dzien, core::Decimal sprzedaz, core::Decimal klienci);

}  // namespace torva::statistics
