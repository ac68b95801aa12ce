// Deliveries of goods by group or supplier: each goods card's stock
// operations of a period summed into receipts, issues, sales and returns,
// with the sums per group or supplier.
#pragma once

#include "catalogue/data_range.h"
#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

// Quantity and value of one kind of operation.
struct IloscWartosc {
    core::Decimal ilosc{0, 3}, wartosc{0, 2};
};

// A card with any quantity in the period (a row of the scratch table).
struct TowarDostaw {
    std::string kod, numer, dostawca, nazwa, jednostka;  // as stored on the card
    IloscWartosc przychody, rozchody, sprzedaz, zwroty;  // returns with the sign reversed
};

// A group (NUMER) or supplier (SKROT) of the range, also without goods.
struct LiniaDostaw {
    std::string klucz, nazwa;
    core::Decimal przychody{0, 2}, rozchody{0, 2}, sprzedaz{0, 2}, zwroty{0, 2};
    std::vector<TowarDostaw> towary;  // by name
};

struct DostawyTowarow {
    int uklad = 1;
    std::vector<LiniaDostaw> linie;
    core::Decimal przychody{0, 2}, rozchody{0, 2}, sprzedaz{0, 2}, zwroty{0, 2};
};

// The classification of an operation row, in this order: RO "p" or "P" a
// receipt, counterpart "VEDUV" a sale, counterpart "ZWROT" a return, RO "r"
// or "R" an issue; anything else none.
enum class RodzajOperacji { Zadna, Przychod, Sprzedaz, Zwrot, Rozchod };
RodzajOperacji rodzaj_operacji(std::string_view ro, std::string_view tresc);

// The operations of the current shop's cards in range dated `od` to `do_`,
// each valued ILOSC x CENA_D rounded to the grosz. Nothing when the cards or
// the turnover cannot be opened.
std::optional<DostawyTowarow> policz_dostawy(const sys::Date& od, const sys::Date& do_,
                                             const catalogue::ZakresDanych& zakres);

// DOSTAWY_TOWAROW: the period, the range question, the scratch table
// <station>.DBF of the shop directory, the summary list (GRUPAMI), the goods
// of a line (T_G) and the two prints.
void DOSTAWY_TOWAROW();

}  // namespace torva::statistics
