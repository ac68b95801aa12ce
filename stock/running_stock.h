// The running stock of a shop's stock operations: STAN of every row is the
// stock of its goods item after the row, within the current stocktaking
// period. Every routine that adds, changes or removes a row calls
// ZMIENIAJ_STANY afterwards (lower folders through core::zmien_stany); the
// caller changes the card's book stock itself.
#pragma once

#include "core/stock_hook.h"

#include <string_view>

namespace torva::stock {

// Recomputes STAN for the goods item of the current row of the stock
// operations, from that row on (rows of kinds P/p add ILOSC, R/r subtract,
// S/s add and restart the chain at the shop's stocktaking date DATAR, other
// kinds carry the stock over). On DATAR the counts open the new period and
// the date's other rows belong to the closed one, as the recount has it. The current record, order and scope are put
// back. Without `bez_blokad` each changed row is locked for up to 5 s
// without a dialogue; a row that stays locked keeps its old STAN and is
// written to STANY.LOG beside the table. True when every row that needed a
// new value got it.
bool ZMIENIAJ_STANY(const core::OpcjeStanow& opcje);
// KORVEL's form: the current shop's OBROT and MAGA.
bool ZMIENIAJ_STANY(bool bez_blokad = false);

// Recomputes DZISIAJ of the current shop's goods cards from today's receipt
// history; `zeruj` first sets every card's DZISIAJ to 0 under a table lock.
// A table that cannot be opened ends it without a word.
void NAPRAW_DZISIAJ(bool zeruj);

// The stock operations stand on a receipt row whose purchase price (or
// quantity) was just changed: the price goes onto the later register sales
// of the item up to the next receipt, their purchase value into the day's
// GODZINY and "VEDUV" document, and onto the card when no later receipt
// exists; then the offer check. GODZINY, DOWODY, OFERTY and KTO are open
// under those aliases.
void ZMIEN_ZAKUP();

// The offer-check mark STER and ROZNICA of the current receipt row; only
// while rs().JEST_OFERTA is on.
void BLEDY_DOSTAW();

// True when a barcode of the goods code (KODY, tag KOD_Z) is offered by the
// document's supplier (KTO->DOSTAWCA) in OFERTY.
bool W_OFERTACH(std::string_view kod);

}  // namespace torva::stock
