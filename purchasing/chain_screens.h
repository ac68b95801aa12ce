// Screen pieces of the purchasing reports that run over every shop.
#pragma once

#include "core/shop_return.h"

#include <cstddef>
#include <string>
#include <vector>

namespace torva::purchasing {

// The rules of a period question, as each screen has them. The line
// `tekst` on row `wiersz` from column `lewa` holds the two date fields at
// `pole_od` and `pole_do` within it; both start with `od` and `do_`. The
// start is asked again while empty; `pusty_koniec` lets an empty end take
// the start (else an empty end asks again); `kolejnosc` asks again when the
// end lies before the start; `ten_sam_rok` when the two years differ;
// `do_dzis` (with a tone) when the start lies after today. Empty hints take
// " Wpisz datę początkową ..." and " Wpisz datę końcową ...".
struct ZasadyOkresu {
    int wiersz = 3, lewa = 22;
    std::string tekst = " OKRES OD            DO            ";
    int pole_od = 10, pole_do = 24;
    std::string kolor = "W+/B";
    std::string podpowiedz_od, podpowiedz_do;
    bool pusty_koniec = true;
    bool kolejnosc = true;
    bool ten_sam_rok = false;
    bool do_dzis = false;
    std::string od, do_;  // starting dates, yyyymmdd or empty
};

// The period question: false on Esc or F10; else the dates as yyyymmdd.
bool okres(const ZasadyOkresu& z, std::string& od, std::string& do_);

// The period line " OKRES OD ... DO " on row `wiersz` with the default
// rules: both dates start empty; an empty end takes the start, an empty
// start or an end before the start asks again; with `do_dzis` a start after
// today asks again too.
bool okres(int wiersz, std::string& od, std::string& do_, bool do_dzis = false);

// The box of a run over the shops ("    WSZYSTKIE ZIREZU", the shop's name
// and a bar of 22 cells) after shop `i` (from 0) of `z`.
void postep_sklepow(std::size_t i, std::size_t z, const std::string& nazwa);
// The same box for a run whose bar shows how far each shop's reading has
// gone (postep_rekordow): before shop `i` the bar as the shop before left it.
void postep_sklepu(std::size_t i, std::size_t z, const std::string& nazwa);
// The bar of that box filled with the share `czesc` of `calosc` of the
// reading of shop `i`, in the shop's pattern: "█" and "░" alternate from
// shop to shop, each filling over the one before. The screen is shown again
// only when a cell more is filled.
void postep_rekordow(std::size_t i, std::uint64_t czesc, std::uint64_t calosc);

// A framed list under its heading (rows gora..dol, columns lewa..prawa) with
// the hint line `podpowiedz`; Enter selects, Esc and F10 leave (0). The keys
// of `wyjscia` also select and are reported in `klawisz`; rows marked in
// `czerwone` are red. Starts on row `start`; returns the row (from 1).
int lista_w_ramce(int gora, int lewa, int dol, int prawa, const std::string& naglowek, const std::vector<std::string>& wiersze,
                  const std::string& podpowiedz, int start = 1, const std::vector<int>& wyjscia = {}, int* klawisz = nullptr,
                  const std::vector<bool>& czerwone = {});

using core::PowrotDoSklepu;

}  // namespace torva::purchasing
