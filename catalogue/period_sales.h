// The sales of one goods item of the common base in every shop over a
// period: quantity, value and margin of its register sales, per shop and per
// day, for the common-base browser (Enter) and the current sales screen (F2).
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>
#include <vector>

namespace torva::catalogue {

struct SprzedazDnia {
    std::string data;  // yyyymmdd
    core::Decimal ilosc, wartosc, marza;
};
struct SprzedazSklepu {
    std::string numer;
    core::Decimal ilosc, wartosc, marza;
    std::vector<SprzedazDnia> dni;
};

// The register sales ("VEDUV" rows) from `od` to `do_` of the common card MA
// is on (the common KODY open as KODY) in every shop of the shop list; a
// shop where the card is missing or whose tables cannot be opened has zeros.
// Value and margin add each row's ILOSC × CENA_D and ILOSC × (CENA_D −
// CENA_Z), each rounded to 2 decimals.
std::vector<SprzedazSklepu> sprzedaz_w_sklepach(sys::Date od, sys::Date do_);

// ASORT_SZCZEGOLY: asks the period and shows the shops' table with the
// totals; Enter shows the highlighted shop's days (POKAZ_DNIAMI).
void ASORT_SZCZEGOLY();

}  // namespace torva::catalogue
