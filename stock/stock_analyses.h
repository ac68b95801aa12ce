// Analyses of one shop's stock: the stock value on a date by goods group or
// supplier, the differences of the last stocktaking and the goods cards
// created in a period; and the phone top-ups of every shop with their
// settings.
#pragma once

#include "catalogue/data_range.h"
#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

// ---- stock value on a date ----

struct KartaStanu {
    std::string kod, nazwa;
    core::Decimal stan{0, 3}, cena{0, 2}, wartosc{0, 2};
};
struct GrupaStanu {
    std::string klucz, nazwa;
    core::Decimal wartosc{0, 2};
    core::Decimal udzial{0, 2};  // percent of the total
    std::vector<KartaStanu> karty;  // by name
};
struct StanyZapasow {
    std::string od;  // the period start: the stocktaking date the stock counts from
    std::vector<GrupaStanu> grupy;
    core::Decimal razem{0, 2};
};

// The stock of the current shop's cards of the groups (suppliers) in range
// on `data`: each card's last row on or before the date (rows without
// quantity and retail price passed over) counts when it belongs to the
// stocktaking period the date lies in. Nothing when a table cannot be opened.
std::optional<StanyZapasow> stany_na_dzien(const sys::Date& data, const catalogue::ZakresDanych& zakres);

// STANY_ZAPASOW: the date, the range, the groups' values with their cards
// (S_TOWAROW) and the printout.
void STANY_ZAPASOW();

}  // namespace torva::stock
