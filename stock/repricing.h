// Repricing documents of a shop, from the register menu while the shop's
// register session is open:
//   PRZECENA_1  whole-card repricing (" PRZECENY KARTOTEKOWE"): a card gets
//               a new retail price that goes to the registers at once
//               (the device link's ZM_CEN) and its stock is revalued; the
//               day's lines form the "ZM_CE" document;
//   PRZECENA_2  partial repricing (" PRZECENY CZĘŚCIOWE"): a quantity of a
//               card's stock moves to a card kept for reduced goods at a
//               lower price; the day's lines form the "PRZEC" document.
// Both take the connection-closed flag: set when the routine ended the
// register session itself (before printing), after which the register menu
// closes. Both rewrite the day's document, its turnover lines and their
// running stock in place when run again for the same day.
#pragma once

#include <string_view>

namespace torva::stock {

void PRZECENA_1(bool& polaczenie_zamkniete);
void PRZECENA_2(bool& polaczenie_zamkniete);

// The printout of the day's "ZM_CE" document of the current shop
// ("yyyymmdd"). Tables it needs and finds closed are opened and closed here.
void DRUK_PRZECENA(std::string_view data);

// " WYDRUK DOWODÓW ZMIAN CEN": a date, then shop after shop the printout of
// that day's "ZM_CE" document.
void WYDRUK_ZMIAN_CEN();

}  // namespace torva::stock
