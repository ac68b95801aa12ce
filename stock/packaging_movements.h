// Deposits taken and packaging bought back in one shop, day by day, with
// the packaging items of a day or of the whole period.
#pragma once

#include "core/decimal.h"

#include <string>
#include <vector>

namespace torva::stock {

struct DzienOpakowan {
    std::string data;
    core::Decimal kaucje{0, 2}, skup{0, 2};  // kaucje: minus the deposit documents' packaging value
};

// The days of od..do_ with a deposit (counterpart "KAUCJ") or buy-back
// ("SKUP ") document of the current shop, from their packaging retail value.
std::vector<DzienOpakowan> dni_opakowan(const std::string& od, const std::string& do_);

struct PozycjaOpakowan {
    std::string kod, nazwa;
    core::Decimal cena{0, 2};
    core::Decimal kaucje_il{0, 3}, kaucje_w{0, 2}, skup_il{0, 3}, skup_w{0, 2};
};
// SZCZ_OP's rows: the turnover rows of the two counterparts dated od..do_,
// one per goods code and price; deposits counted with the sign turned, as
// the days are.
std::vector<PozycjaOpakowan> pozycje_opakowan(const std::string& od, const std::string& do_);

// RUCH_OPAKOWAN: the period, the days (RUCH_OP), ENTER the day's items and F2
// the period's (SZCZ_OP).
void RUCH_OPAKOWAN();

}  // namespace torva::stock
