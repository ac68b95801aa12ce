// One shop's sales by hour of the day over a period (submenu 6 item 2 for
// one shop).
#pragma once

#include "core/decimal.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::statistics {

struct GodzinyOkresu {
    std::array<core::Decimal, 24> sprzedaz{}, klienci{};
    core::Decimal razem_sprzedaz, razem_klienci;
    int dni = 0;  // records of the period
};

// GGG's figures: the hours of GODZINY (open as "GODZINY") from `od` to `do_`.
GodzinyOkresu godziny_okresu(const std::string& od, const std::string& do_);

// The rows of the hours with sales: "HH.01 - HH+1", sales, share, customers,
// share, basket.
std::vector<std::string> wiersze_godzin_okresu(const GodzinyOkresu& g);

// One day of GODZINY: its hours and their sums.
struct DzienGodzin {
    std::string data;  // yyyymmdd
    std::array<core::Decimal, 24> sprzedaz{}, klienci{};
    core::Decimal razem_sprzedaz, razem_klienci;
};

// The current record of GODZINY.
DzienGodzin dzien_godzin(const xbase::Table& godziny);

// OKRES_POPRZEDNI: the period before the current record's day, that is the
// day before it, from its record of the same table; none when the table has
// no record of that day. The record pointer stays where it was.
std::optional<DzienGodzin> OKRES_POPRZEDNI(xbase::Table& godziny);

// SKLEP_W_DNIU's rows: the hours with sales ("HH-HH", sales, customers,
// basket), then the lines of the day's totals against the day before.
std::vector<std::string> wiersze_dnia(const DzienGodzin& d);
std::vector<std::string> porownanie_dnia(const DzienGodzin& d, const std::optional<DzienGodzin>& poprzedni);

// SKLEP_W_DNIU: the day of the current GODZINY record by hour, titled with
// `nazwa`, with the previous period's totals beside the day's.
void SKLEP_W_DNIU(xbase::Table& godziny, const std::string& nazwa);

// STATYS_GODZINY (GGG, ZW_2): the period, then the hours of the current shop.
void STATYS_GODZINY();

}  // namespace torva::statistics
