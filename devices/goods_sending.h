// Goods and prices to the registers and price checkers of the current shop,
// inside an open register session: the register menu's items " WERYFIKACJA
// TOWARÓW " (1), " WPROWADZENIE NOWYCH TOWARÓW " (2) and " NOWE CENY W
// KASACH W CIĄGU DNIA " (3), and the price change of one card at once
// (ZM_CEN), which the repricing documents call.
//
// A card's device flag K_n holds "1" (send the whole record again), "2"
// (new goods), "3" (new price) or blank; it is cleared only for a device
// that confirmed the card, and passed the read-back when the switch file
// SPRAWDZ. lies in the working directory.
#pragma once

#include "core/decimal.h"
#include "devices/goods_record.h"
#include "devices/goods_transfer.h"

#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// Sends the new price of the current card (the shop's goods cards open under
// rs().KARTOTEKA, on the card) to every device whose flag is "3", and sets
// CENA_KASA to CENA_D. Without `urzadzenia` the lists are read from the
// shop's KONFIG.DBF; without `jednostki` / `stawki` they are read too.
// With `zapis` the repricing is recorded: a PRZECENY row (old quantity
// `ilosc_s`, new quantity `ilosc_n`, old price CENA_KASA), a stock
// operation "ZM_CE" of kind "c", and today's repricing document ("ZM_CE",
// kind "c") rebuilt over all of today's PRZECENY rows, numbered from
// NUMERY.PRZECENY when it is new. `tekst` is not read.
// Returns 0 when done, 2 when it stopped (a device error, a price the
// device did not take, a lock refused): the flags of the devices that took
// the price are cleared all the same.
int ZM_CEN(const ListyUrzadzen* urzadzenia, bool zapis, core::Decimal ilosc_s, core::Decimal ilosc_n,
           const std::vector<std::string>* jednostki = nullptr, std::string_view tekst = {},
           const std::vector<std::string>* stawki = nullptr);

// The quantity of the current card's stock that came with its latest
// delivery day at the current price (the stock operations of the shop open
// under rs().OBROT): the newest receipt row ("p", positive quantity) decides;
// when its retail price equals the card's CENA_D, the quantities of that
// date's receipt rows at that price, else 0.
core::Decimal NIE_LICZ();

// The register menu's items 1-3: mode "1", "2" or "3". Mode 1 first deletes
// the cards flagged "1" from the registers; mode 3 lists the new prices
// (DO_ZMIANY_CEN) and asks each card's repriced quantity. Afterwards the
// additional barcodes (KODY_ELZAB) and, in mode 1, the code swaps
// (POLACZ_KODY).
void WERYFIKACJA(std::string_view tryb);

// The key handler of the list " DO ZMIANY CEN ": F2 sends the changes, F5
// prints the list, F9 the price labels, Esc leaves.
int DO_ZMIANY_CEN(int tryb, int element, int wiersz);

}  // namespace torva::devices
