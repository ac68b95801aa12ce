// Receipt verification: one day of one register's readout file read again
// and compared with the receipt history receipt by receipt. A receipt whose
// total in the file differs from its stored lines (a line lost, a receipt
// stored twice, a card receipt without its card) gets the file's lines: the
// stored lines are undone on the goods cards, the turnover and the card and
// discount tables and keep their records with zero quantity and value, the
// file's lines go in as the readout import stores them. It holds HISTORIA and
// GODZINY as the import does and works the day's hourly sums out again.
#pragma once

#include "core/decimal.h"

#include <string>

namespace torva::sales {

// WER_PARAGONY without arguments (main menu 2 item 21): the shop, the
// register (when the shop has more than one) and the date (at most 5 days
// back, not in the future) asked for.
core::Decimal WER_PARAGONY();

// The verification of `data` ("yyyymmdd") for register `kasa` of the current
// shop (ZMIENNE done). Returns the total of that day's receipts in the file;
// a file that cannot be opened changes nothing and gives 0.
core::Decimal WER_PARAGONY(const std::string& data, int kasa);

}  // namespace torva::sales
