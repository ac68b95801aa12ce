// Retail prices and margins. The chain runs in one of two margin modes, told
// by the file C_ZAKUP.DBF in the working directory, looked at afresh on
// every computation:
//   absent  (retail mode)   the margin is a share of the gross retail price;
//   present (purchase mode) the margin is a mark-up on the net purchase price.
// A VAT text counts by its number ("ZW" and "0" are 0). Results are rounded
// half away from zero to 2 decimals; a zero divisor gives 0.
#pragma once

#include <functional>
#include <string_view>

#include "core/decimal.h"

namespace torva::catalogue {

bool tryb_zakupu();
core::Decimal wartosc_vat(std::string_view vat);

// The retail price from the purchase price and the margin. Always true.
bool CENA_DETALICZNA(core::Decimal zakup, core::Decimal marza, core::Decimal& detal, std::string_view vat);
// The margin from the retail and the purchase price; with `pokaz` it is
// shown at row 10, column 30 and the retail price handed to the form's
// retail-price routine (ustaw_zapisz_detal). Always true.
bool USTAL_MARZE(core::Decimal detal, core::Decimal zakup, core::Decimal& marza, std::string_view vat, bool pokaz);
// Check of a margin field: a negative margin is refused with a beep; else
// the retail price it gives is shown at row 11, column 28.
bool USTAL_DETAL(core::Decimal marza, core::Decimal zakup, std::string_view vat);

// The retail-price routine of the card form that USTAL_MARZE hands the
// price to (installed by the goods documents; none by default).
using ZapiszDetal = std::function<void(core::Decimal detal)>;
void ustaw_zapisz_detal(ZapiszDetal f);

// The shop browser fixes the margin mode once when it starts; OBLICZ_MARZE
// then gives the margin of the current card of the shop's cards
// (rs().KARTOTEKA), unrounded (6 decimals).
void zapamietaj_tryb_marzy();
core::Decimal OBLICZ_MARZE();

}  // namespace torva::catalogue
