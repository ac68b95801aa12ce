// Price promotions of the chain: named lists of goods (P_USTAW, P_KODY in the
// root) with the price each has while the promotion runs, their editor, the
// export of a promotion's items for the shops with their own program, and
// the list of the goods of running promotions for the document entries.
// Starting and ending a promotion in a shop is the whole-card repricing's.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace torva::catalogue {

// Makes P_USTAW and P_KODY in the working directory when missing and adds the
// CENA_D<n> column of every shop without its own program to P_KODY (held
// exclusively first; a table another station has open is left for the next
// start). False, after a message, when a table cannot be made.
bool P_BAZY();

// " USTAWIENIA PROMOCJI CENOWYCH ": the promotion editor.
void P_USTAWIENIA();

// One goods item of a running promotion (barcode, promotion price).
using PozycjaPromocji = core::TowarWPromocji;
// The items (STER not "*") of every promotion that is not blocked; empty when
// P_KODY or P_USTAW cannot be opened. Every table is closed when done, so a
// document entry loads it into rs().PROMOCJE before it opens its tables.
std::vector<PozycjaPromocji> KODY_W_PRZECENACH();

// TOWAR_W_PROMOCJI: when the barcode is in rs().PROMOCJE, the warning box
// "TOWAR W PROMOCJI CENOWEJ !!!" with the promotion price at column 0 (at
// column 34 with `prawa`); the screen area it covered, which the caller puts
// back (core::REST_EK). Empty, nothing shown, when the goods are in none.
std::string TOWAR_W_PROMOCJI(std::string_view kod, bool prawa = false);

}  // namespace torva::catalogue
