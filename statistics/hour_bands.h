// The chain's sales in the hour bands of the trading day over a period:
// one row per shop with communication, eighteen bands, the totals, a band's
// shops and the charts of one shop's bands.
#pragma once

#include "core/decimal.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

// XGODZINY: the 18 bands ("do 06" hours 0-5, "06-07" ... "21-22", "po 22"
// hours 22 and 23).
inline constexpr int kPasmaHandlu = 18;
extern const std::array<const char*, kPasmaHandlu> XGODZINY;
// The band (1 to 18) of the hour field GODZINA_<h>.
int pasmo_godziny(int h);

using PasmaHandlu = std::array<core::Decimal, kPasmaHandlu>;

struct GodzinySklepu {
    std::string numer, nazwa;
    std::size_t pozycja = 0;             // its place in the list, from 1
    PasmaHandlu pasma{};                 // the period's band sums, rounded to whole units
    std::array<PasmaHandlu, 7> dni{};    // per weekday (0 Sunday) the unrounded sums
};

struct SprzedazWGodzinach {
    std::string od, do_;
    std::vector<GodzinySklepu> sklepy;
    PasmaHandlu razem{};                 // the sums of the shops' rounded band sums
};

// The period's figures: each shop's GODZINY opened shared under "G_" + its
// place and left open; nothing (all tables closed) when one does not open.
// `postep` hears each shop before it is read.
std::optional<SprzedazWGodzinach> sprzedaz_w_godzinach(
    const std::string& od, const std::string& do_,
    const std::function<void(std::size_t, std::size_t, const std::string&)>& postep = {});

// The shop's row: its name in 18, the 18 bands ("@Z 9 999 999"), its place in 7.
std::string wiersz_godzin(const GodzinySklepu& s);

// The chart file's lines of one shop: the period's bands (`tygodniowy`
// false) or the weekdays' (seven series).
std::vector<std::string> wykres_godzin(const GodzinySklepu& s, bool tygodniowy);

// SP_W_GODZINACH: the statement (P_G the shop list's keys, SP_GG the band
// totals' side panel).
void SP_W_GODZINACH();

}  // namespace torva::statistics
