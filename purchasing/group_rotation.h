// The rotation of one goods group in every shop (receipts item 10 with all
// shops): each shop's sales, stock and days of stock of the group over a
// period. The rotation of a shop's cards is the stock subsystem's; the
// program hands it in.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace torva::purchasing {

// The group's rotation in one shop.
struct RotacjaGrupySklepu {
    core::Decimal sprzedaz{0, 2};  // sales value
    core::Decimal zapas{0, 2};     // stock value
    core::Decimal rotacja{0, 1};   // stock value / (sales value / days of the period)
    std::size_t karty = 0;         // cards with a row
    std::function<void()> towary;  // the list of the group's cards; empty when there are none
};

// The group `numer` (as GRUPY stores it) named `nazwa` over od..do_ in the
// current shop (ZMIENNE); nothing when the shop's tables cannot be opened.
using RotacjaSklepu = std::function<std::optional<RotacjaGrupySklepu>(
    const sys::Date& od, const sys::Date& do_, const std::string& numer, const std::string& nazwa)>;
void ustaw_rotacje_sklepu(RotacjaSklepu rotacja);

// " ROTACJA TOWARÓW " of one group in every shop.
void ROTACJA_GRUPY();

}  // namespace torva::purchasing
