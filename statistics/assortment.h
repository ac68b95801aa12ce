// The sales assortment of a period and the issues charged to costs: per
// goods item, then per statistical group or per cost kind.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

// A result row: one goods code with counted rows.
struct PozycjaAsortymentu {
    std::string kod, nazwa, vat, numer;  // from the card (blank without a card)
    core::Decimal ilosc{0, 3}, wartosc{0, 2}, zakup{0, 2}, marza{0, 2};
};

// A summary slot: a statistical group (sales) or a cost kind (costs) by
// number; cost kind 0 gathers the documents without a registered kind.
struct SlotAsortymentu {
    int numer = 0;
    std::string nazwa;
    core::Decimal wartosc{0, 2};  // retail value
    core::Decimal druga{0, 2};    // margin (sales) or purchase value (costs)
    core::Decimal udzial{0, 6};   // share of the total value, unrounded (sales)
    std::vector<std::size_t> pozycje;  // the result rows that feed it
    // Costs: the items with only their issues filed under this kind.
    std::vector<PozycjaAsortymentu> towary;
};

struct Asortyment {
    bool koszty = false;
    std::vector<PozycjaAsortymentu> pozycje;  // by code
    std::vector<SlotAsortymentu> sloty;       // non-zero value, by number
    core::Decimal wartosc{0, 2}, druga{0, 2};
};

// The current shop's turnover rows with counterpart "VEDUV" (sales) or
// "KOSZT" (costs), dated `od` to `do_`, quantity not 0, by code through a
// temporary conditional order; of them only issues ("r", "R") count. Sales
// leave out the cards of goods kind "O"; a row's margin is ROUND(value /
// (100 + VAT) x 100, 2) - ROUND(ILOSC x CENA_Z, 2), VAT the row's rate
// (the card's when the row has none). Costs file each row under the kind of
// its document ("KOSZT" + date + "r" + number in DOWODY), whose KOSZTY
// holds the character of the kind's record number in KOSZTY. Nothing when a
// table cannot be opened.
std::optional<Asortyment> policz_asortyment(bool koszty, const sys::Date& od, const sys::Date& do_);

// The item list's code search: a text of up to 5 characters is a goods
// code (its number, however the tree aligns or pads it), a longer one a
// barcode of the shop's KODY (leading zeros aside) turned into its goods
// code. The index into `pozycje` of that item, or nothing.
std::optional<std::size_t> szukaj_pozycji(const std::vector<PozycjaAsortymentu>& pozycje, const std::string& wpisany);

// ASORT_SP("A") and ASORT_SP("K"): the item list (AS, TOWAR_DNI) and the
// summary (GR_STAT, A_G); the costs first offer the cost documents. Enter
// on a cost kind lists the items with their issues of that kind.
void ASORT_SP(std::string_view rodzaj);

}  // namespace torva::statistics
