// A shop's slow goods with stock: goods whose last sale is at least some
// days old, and passive goods whose last operation and last delivery are,
// each summed per goods group or supplier with the stock value at retail.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

struct KartaWolna {
    std::string kod, nazwa, kod_kasa, numer, dostawca;  // as stored on the card
    core::Decimal stan{0, 3}, cena{0, 2}, wartosc{0, 2};
    int dni = -1;            // days since the last sale (goods without sales) or operation (passive); -1 none
    std::string data_dost;   // passive: the latest delivery date (yyyymmdd, "" none)
};

struct GrupaWolnych {
    std::string klucz, nazwa;
    int pozycja = 0;
    core::Decimal wartosc{0, 2}, udzial{0, 2};
    std::vector<KartaWolna> karty;  // by name
};

struct WolneTowary {
    int uklad = 1;  // 1 groups, 2 suppliers
    std::vector<GrupaWolnych> grupy;  // by name, those with cards
    core::Decimal wartosc{0, 2};
    std::size_t liczba = 0;
};

// Goods without sales: whether a card with stock `stan`, goods kind
// `rodzaj`, last operation `ost_oper` and last sale `ost_sprzedaz` (yyyymmdd,
// "" none) is listed for the cut-off `granica`.
bool bez_sprzedazy(const core::Decimal& stan, std::string_view rodzaj, std::string_view ost_oper,
                   std::string_view ost_sprzedaz, std::string_view granica);

// CZY_BIERNE: a card is passive when it has stock, its last operation is
// not after the cut-off, and its latest positive receipt ("p"/"P"), or
// without one its latest positive stocktaking row ("s"/"S"), is none or not
// after the cut-off.
bool czy_bierne(const core::Decimal& stan, std::string_view ost_oper, std::string_view ost_przychod,
                std::string_view ost_spis, std::string_view granica);

// The current shop's goods without sales for `dni` days, per group.
std::optional<WolneTowary> towary_bez_sprzedazy(int dni);
// The current shop's passive goods for `dni` days, per group (uklad 1) or
// supplier (2), through a temporary order keyed by CZY_BIERNE(...), the group
// or supplier and the name.
std::optional<WolneTowary> towary_bierne(int dni, int uklad);

// BEZ_SPRZEDAZY (the shop goods-card browser's selection 14) and BIERNE.
void BEZ_SPRZEDAZY();
void BIERNE();

}  // namespace torva::statistics
