// The statistics views that the sales screens open: the statistics build
// after the sales, so ZIREZU installs them here at start. A view that is not
// installed says "Funkcja niedostępna".
#pragma once

#include "core/decimal.h"

#include <functional>
#include <string>

namespace torva::sales {

struct WidokiStatystyk {
    // The short turnover view of the goods card on which the shop's goods
    // cards stand (the shop's turnover open).
    std::function<void()> obrot_skrocony;
    // The hour chart of the GODZINY record of the date.
    std::function<void(const std::string& data)> wykres_godzinami;
    // The days against the hours of trading up to the date, every `krok`-th day.
    std::function<void(const std::string& data, int krok, core::Decimal sprzedaz)> uklad_dniami;
    // The cumulative comparison from the date with the day's figures not yet
    // in the hourly table.
    std::function<void(const std::string& data, core::Decimal sprzedaz, core::Decimal klienci)> porownaj_narastajaco;
    // The receipts of the date by value.
    std::function<void(const std::string& data)> wg_kwot_paragony;
    // The goods of the current shop that today's sales have sold out.
    std::function<void()> do_zera;
};

WidokiStatystyk& widoki_statystyk();

}  // namespace torva::sales
