// The period question of the statistics: the one period line of the chain
// reports (purchasing/chain_screens.h), with each screen's rules set in
// ZasadyOkresu.
//
//   ZasadyOkresu z;                           // " OKRES OD ... DO ", row 3
//   z.podpowiedz_od = "Wpisz datę początkową, F10 - Powrót do MENU";
//   z.kolejnosc = false;                      // no end-before-start check
//   std::string od, do_;
//   if (!okres(z, od, do_)) return;           // Esc or F10
#pragma once

#include "purchasing/chain_screens.h"

#include <string>

namespace torva::statistics {

using purchasing::ZasadyOkresu;

using purchasing::okres;

}  // namespace torva::statistics
