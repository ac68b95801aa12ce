// Chain-wide reports over the shops' delivery documents and turnover: the
// control of delivered quantities against sales, the value of deliveries
// per supplier and shop, and the deposits taken and packaging bought back
// in every shop. They only read the tables.
#pragma once

#include "core/decimal.h"

#include <string>

namespace torva::purchasing {

// The mark of a delivered row: how many days its quantity and the stock
// after it last at the daily sales. "3" both over 14 days, "1" only the
// delivery, "2" only the stock, "0" neither (also without daily sales).
char znacznik_dostawy(core::Decimal ilosc, core::Decimal stan, core::Decimal dziennie);

// Receipts item 25 " KONTROLA ILOŚCI DOSTARCZONYCH TOWARÓW".
void KONTROLA_DOSTAW();

// Receipts items 12 and 13 with all shops: " WARTOŚĆ DOSTAW TOWARÓW ".
void WARTOSC_DOSTAW();

// Receipts item 24 with all shops: " KAUCJE I SKUP OPAKOWAŃ " in every shop.
void KAUCJE_W_SKLEPACH();

}  // namespace torva::purchasing
