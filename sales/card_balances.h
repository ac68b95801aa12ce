// The running balances of the customer cards in a shop's KARTY_NR, over the
// order NUMER (the records of one card in the order they were written):
// STAN_P the card's points up to the record (receipts add, gifts take
// away), STAN_W its purchase value, PLU the card's five-digit sequence
// number, and STER_2 "*" on the card's last record when its balance
// changed, so that the card is sent on.
#pragma once

#include <string_view>

namespace torva::sales {

// STANY_KART(alias): the balances of the card of the alias's current record
// worked out again from the record before it onwards, under the table's
// lock (5 s, quiet); order and position are put back. Nothing happens when
// the table lacks the balance fields or its NUMER tag (a shop not yet
// indexed) or stays locked elsewhere.
void STANY_KART(std::string_view alias);

// PRZELICZ_KARTY(): the balances of every card of the current shop (ZMIENNE
// done) worked out again over its KARTY_NR, held exclusively: PLU numbers
// the cards in NUMER order from 1, and each card's last record and the
// table's last record are marked "*". False when the table could not be
// had (with `cicho` without the opening routine's dialogue).
bool PRZELICZ_KARTY(bool cicho = false);

}  // namespace torva::sales
