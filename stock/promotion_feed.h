// The promotion feed of the whole-card repricing: a price promotion of
// P_USTAW started or ended in the current shop, item after item of P_KODY.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace torva::stock {

// One item to reprice: the barcode, the price it gets, its P_KODY record.
struct PozycjaPromocji {
    std::string kod;
    core::Decimal cena;
    std::uint32_t rekord = 0;
};

struct Automat {
    std::vector<PozycjaPromocji> pozycje;  // empty when cancelled or nothing to do
    bool start = false;                    // the promotion starts (else it ends)
};

// Makes the promotion tables P_USTAW and P_KODY in the working directory
// when they are missing. False, after a message, when one cannot be made.
bool przygotuj_promocje();

// "KTÓRĄ PROMOCJĘ WYKONAĆ ?": the promotions not blocked (OBS_KTORY_AUTOMAT
// handles the list), then start or end (START_AUTOMATU); the items whose
// STER is not "*" with the start price CENA_N, or at the end the shop's
// price before the promotion (its column CENA_D<n>). P_USTAW and P_KODY are
// open under their names.
Automat KTORY_AUTOMAT();

}  // namespace torva::stock
