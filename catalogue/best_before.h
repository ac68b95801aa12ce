// The best-before check of the receipts menu: goods of the current shop
// whose stock will not be sold within their shelf life at the rate of their
// recent register sales.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::catalogue {

// One goods item of the check.
struct Nadwyzka {
    std::string kod, nazwa;
    int termin = 0;
    core::Decimal dziennie, stan, nadwyzka;
    std::uint32_t rekord = 0;
};

// LADUJ_LINIE: the items of the cards (area rs().KARTOTEKA) with stock and a
// shelf life whose daily sales times the shelf life stay below the stock;
// the turnover open under rs().OBROT, `datar` the shop's settlement date
// (yyyymmdd or "").
std::vector<Nadwyzka> LADUJ_LINIE(std::string_view datar, sys::Date dzis);

// POLICZ_NADWYZKI: the check of the current shop (ZMIENNE done) with its
// browser " TOWARY Z MOŻLIWOŚCIĄ PRZETERMINOWANIA ".
void POLICZ_NADWYZKI();

}  // namespace torva::catalogue
