// Screen pieces of the purchasing reports that run over every shop.
#pragma once

#include "core/shop_return.h"

#include <cstddef>
#include <string>
#include <vector>

namespace torva::purchasing {

// The period line " OKRES OD ... DO " on row `wiersz`: both dates start
// empty; an empty end takes the start, an empty start or an end before the
// start asks again; with `do_dzis` a start after today asks again too.
// False on Esc or F10; else the dates as yyyymmdd.
bool okres(int wiersz, std::string& od, std::string& do_, bool do_dzis = false);

// The box of a run over the shops ("    WSZYSTKIE ZIREZU", the shop's name
// and a bar of 22 cells) after shop `i` (from 0) of `z`.
void postep_sklepow(std::size_t i, std::size_t z, const std::string& nazwa);

// A framed list under its heading (rows gora..dol, columns lewa..prawa) with
// the hint line `podpowiedz`; Enter selects, Esc and F10 leave (0). The keys
// of `wyjscia` also select and are reported in `klawisz`; rows marked in
// `czerwone` are red. Starts on row `start`; returns the row (from 1).
int lista_w_ramce(int gora, int lewa, int dol, int prawa, const std::string& naglowek, const std::vector<std::string>& wiersze,
                  const std::string& podpowiedz, int start = 1, const std::vector<int>& wyjscia = {}, int* klawisz = nullptr,
                  const std::vector<bool>& czerwone = {});

using core::PowrotDoSklepu;

}  // namespace torva::purchasing
