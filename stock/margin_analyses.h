// Margin and purchase-price analyses of one shop: the margin of a card, the
// goods whose margin lies outside a range, and the purchase prices paid for
// the goods of a group since a date.
#pragma once

#include "core/decimal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::stock {

// MARZA_DETALICZNA: the margin percent of a card to 2 decimals. Without the
// purchase-price formula: (retail - purchase) / retail x 100 less the VAT
// share of the gross price, V / (100 + V) x 100; with it: (net retail -
// purchase) / purchase x 100, the net retail price rounded to the grosz
// first. "ZW" counts as a rate of 0; a zero divisor gives 0.
core::Decimal MARZA_DETALICZNA(core::Decimal zakup, core::Decimal detal, std::string_view vat, bool wg_zakupu);

// One card outside the margin range.
struct KartaPozaMarza {
    std::uint32_t rekord = 0;
    std::string kod, nazwa;
    core::Decimal ilosc{0, 3}, cena_z{0, 2}, cena_d{0, 2}, marza{0, 2};
};
struct PozaMarza {
    std::vector<KartaPozaMarza> karty;  // in the cards' order
    std::size_t przejrzane = 0;         // cards looked at
};

// The current shop's goods cards (kind "T", "t" or blank) with a stock
// (ILOSCK2 - DZISIAJ) other than 0, a barcode of 8 characters at least when
// `z_kodem`, and a margin below a non-zero lower bound or above a non-zero
// upper bound. Nothing when both bounds are 0 or the cards cannot be opened.
std::optional<PozaMarza> poza_marza(core::Decimal dolna, core::Decimal gorna, bool z_kodem);

// POZA_MARZA: the bounds, the choice of barcoded goods, the list
// (O_POZA_MARZA: ENTER the card's turnover, F5 the printout).
void POZA_MARZA();

// One row of a card's purchase prices.
struct CenaZakupu {
    std::string dostawca, data;  // the supplier's name, the latest receipt at that price
    core::Decimal cena{0, 2};
};
// WYSW_CENY_ZAKUPU's rows: the receipts ("P"/"p", quantity not 0) of the
// card `kod` since `od`, one per distinct supplier and purchase price, the
// latest first, at most 10.
std::vector<CenaZakupu> ceny_zakupu(std::string_view kod, const std::string& od);

// PO_ILE_KUPUJEMY: the start date (45 days back, "+" / "-" move it), a group
// or all (TA_GRUPA), its goods with type-ahead by name (PO_ILE) and a card's
// purchase prices (WYSW_CENY_ZAKUPU).
void PO_ILE_KUPUJEMY();

}  // namespace torva::stock
