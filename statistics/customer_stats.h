// The chain's customers and receipt values over the shops whose
// communication is configured: customers, sales and basket by month over
// several years (KLIENTAMI), and receipts split at a value threshold
// (WART_PARAGONAMI).
#pragma once

#include "core/decimal.h"

#include <map>
#include <string>
#include <vector>

namespace torva::statistics {

// The months YYYYMM from January `lata` years back to the current month.
std::vector<std::string> miesiace_klientow(int lata);

// One band of receipt values: its receipts and their value.
struct Przedzial {
    core::Decimal ilosc{0, 0}, wartosc{0, 2};
};

// The four figures of a split at `granica` złoty: receipts and value up to
// it and above it (a band of exactly the threshold is "up to").
struct Podzial {
    core::Decimal do_il{0, 0}, do_wart{0, 2}, pow_il{0, 0}, pow_wart{0, 2};
    Podzial& operator+=(const Podzial& p);
};
Podzial podziel(const std::map<std::string, Przedzial>& pasma, long granica);

void KLIENTAMI();
void WART_PARAGONAMI();

}  // namespace torva::statistics
