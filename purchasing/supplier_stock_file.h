// The stock of one supplier's goods in every shop as a file for the
// supplier (" EKSPORT ZAPASÓW DLA DOSTAWCY "), optionally handed to the
// sibling mail program.
//
// The file is named by the date alone (<yyyymmdd>.TXT in the working
// directory), so it is held from its creation until it is erased: others
// may read it (the mail program does), no station of ours writes it
// meanwhile. An export that finds it held says so and stops; one that finds
// it left by an earlier export replaces it.
#pragma once

#include "sys/clock.h"

#include <string>
#include <string_view>

namespace torva::purchasing {

// One shop's lines of the file for the supplier `skrot` (the supplier's
// code as the shop's cards carry it) on `data`: shop short code ";" date of
// the last receipt ";" barcode ";" stock, each ended by CR LF. The shop is
// the current one (ZMIENNE); its cards are open under their own alias
// (KARTOTEKA of the run, supplier order) and its turnover as OBROT (code
// and date order). `spis` is the shop's last stocktaking date (yyyymmdd or
// blank), `veduv` its short code.
std::string zapasy_sklepu(std::string_view skrot, const sys::Date& data, std::string_view spis, std::string_view veduv);

// The settings menu's " EKSPORT ZAPASÓW DO DOSTAWCY".
void PLIK_DLA_DOSTAWCY();

}  // namespace torva::purchasing
