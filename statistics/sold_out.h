// The goods that today's sales have sold out in the current shop.
#pragma once

#include "core/decimal.h"

#include <string>
#include <vector>

namespace torva::statistics {

struct TowarDoZera {
    std::string kod, kod_kasa, nazwa;
    core::Decimal dzisiaj{0, 3};
    std::string godzina;  // "hhmm" of its last receipt line today, "" when none
};

// The cards of the current shop whose quantity sold today (DZISIAJ) is not
// zero and whose stock less that quantity is zero, in the cards' order, each
// with the time of its last receipt line of `dzis` (HISTORIA by date and
// barcode). Nothing when a table does not open.
std::vector<TowarDoZera> towary_do_zera(const std::string& dzis);

// DO_ZERA (D_Z): the list of those cards, the barcode and the position of
// the current row below it; none: "Brak takich towarów".
void DO_ZERA();

}  // namespace torva::statistics
