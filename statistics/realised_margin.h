// The realised margin of a shop's register sales over a period, per goods
// group or per supplier, with the breakdown into suppliers (groups) and the
// items of each line.
#pragma once

#include "catalogue/data_range.h"
#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

// One goods card with sales in the period (a record of the scratch table).
struct PozycjaMarzy {
    std::string kod, nazwa, grupa, dostawca;  // as stored on the card
    core::Decimal sprzedaz{0, 2}, ilosc{0, 3}, marza{0, 2};
    core::Decimal procent{0, 3};  // margin / sales x 100
};

// A summary line: a group (NUMER) or a supplier (SKROT) of the range.
struct LiniaMarzy {
    std::string klucz, nazwa;
    core::Decimal sprzedaz{0, 2}, marza{0, 2};
    core::Decimal procent{0, 2}, udzial_sprzedazy{0, 2}, udzial_marzy{0, 2};
    std::vector<PozycjaMarzy> pozycje;  // by name
};

struct MarzaSklepu {
    int uklad = 1;          // 1 groups, 2 suppliers
    bool udzialy = true;    // shares shown (all of the range taken)
    std::vector<LiniaMarzy> linie;  // in the range's order, those with sales
    core::Decimal sprzedaz{0, 2}, marza{0, 2}, procent{0, 2};
};

// Gathers the register sales (counterpart "VEDUV") of the current shop's
// cards in range dated from `od` to `do_`: value = ROUND(ILOSC x CENA_D, 2)
// + ROZNICA, cost = ROUND(ILOSC x CENA_Z, 2), margin = value - cost - ROUND(
// value x VAT / (100 + VAT), 2) ("ZW" counts 0). Codes 5000 to 5010 and
// cards whose value is 0 or below are left out. Nothing when the cards or
// the turnover cannot be opened.
std::optional<MarzaSklepu> policz_marze(const sys::Date& od, const sys::Date& do_,
                                        const catalogue::ZakresDanych& zakres);

// One line of the breakdown of a summary line into suppliers (groups).
struct PodzialMarzy {
    std::string klucz;  // supplier SKROT, or group NUMER right-aligned (core::klucz_numeru)
    core::Decimal sprzedaz{0, 2}, marza{0, 2}, udzial{0, 2};
};
// The items of `linia` summed per supplier (per group), shares against the
// breakdown's total margin, by key.
std::vector<PodzialMarzy> podzial_marzy(const LiniaMarzy& linia, int uklad);

// SPRZEDAZ_MARZA: the period, the range question, the scratch table
// <STACJA>.DBF in the shop directory, the summary (MARZA_DD), the breakdown
// (MARZA_SZCZEGOLY), the item list (MARZA_ASO, P_MARZA) and the prints.
void SPRZEDAZ_MARZA();

}  // namespace torva::statistics
