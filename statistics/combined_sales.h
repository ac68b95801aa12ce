// " ZBIORCZE WG PLACÓWEK": the menu of the chain's combined sales statements.
#pragma once

namespace torva::statistics {

void ZBIORCZA_SPRZEDAZ();

}  // namespace torva::statistics
