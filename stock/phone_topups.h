// Phone top-ups: the top-up cards sold and received in every shop of the
// chain, and each shop's top-up settings in its LACZA record (the top-up
// card's code, the top-up supplier, the automatic receipts of a
// computerised shop).
#pragma once

#include "core/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

struct DoladowaniaSklepu {
    std::string sklep;
    core::Decimal sprzedane{0, 3}, przyjete{0, 3};
};

// The rows of every shop's top-up code dated od..do_: counterpart VEDUV
// sold, the others received; only the shops with a movement. The current
// shop is made current again afterwards.
std::vector<DoladowaniaSklepu> doladowania(const std::string& od, const std::string& do_);

// DOLADOWANIA: the period, the shops' rows with their totals, F2 prints.
void DOLADOWANIA();

// The top-up settings of one shop, as its LACZA record holds them.
struct UstawieniaDoladowan {
    std::string automat;  // "T" / "N"
    std::string doladuj;  // supplier short code
    std::string kod;      // goods code of the top-up card
};

// Writes a shop's settings into its LACZA record under a record lock taken
// for the write only. A record held by a station talking to the shop is not
// written: the message names that station and false comes back.
bool zapisz_doladowania(const std::string& numer, const UstawieniaDoladowan& u);

// JAK_DOLADOWANIA: every shop's settings, a shop's corrected on Enter
// (KTO_DOLADOWUJE and P_ODBIORCOW choose the supplier among the shop's).
void JAK_DOLADOWANIA();

}  // namespace torva::stock
