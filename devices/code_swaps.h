// Goods-code swaps of a shop (its ZAMIANY.DBF): two cards found with one
// barcode, or one code, are queued as a swap "old code -> new code"
// (BLEDNE_KODY, the service menu's " SPRAWDZ. POPRAWNOŚCI KODÓW"); the
// register menu's item 1 carries the queued swaps out (POLACZ_KODY): the old
// code is deleted from the devices, its barcodes, turnover, repricing and
// partial-repricing rows move to the new code, and the old code is freed.
// STER "*": the old code is deleted from the devices; STER_2 "*": done.
#pragma once

namespace torva::devices {

// Carries out the queued swaps of the current shop (inside its session).
void POLACZ_KODY();

// Finds the current shop's cards with one barcode or one code and queues
// the swaps the operator picks; chooses the shop itself.
void BLEDNE_KODY();

// The key handler of the list of BLEDNE_KODY: F2 queues the left code for
// removal, F4 the right one, F10 and Esc leave.
int POPRAW_KODY(int tryb, int element, int wiersz);

}  // namespace torva::devices
