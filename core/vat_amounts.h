// The VAT within a gross amount and the net amount of a gross one: the one
// place every invoice, return and report takes them from.
#pragma once

#include "core/decimal.h"

#include <optional>
#include <string_view>

namespace torva::core {

// The VAT contained in a gross amount at a rate in percent:
// ROUND(gross x rate / (100 + rate), 2), half away from zero; none at a
// rate of 0 or below.
Decimal vat_w_brutto(Decimal brutto, Decimal stawka);

// The rate of a VAT label in percent ("23", " 8"); nothing for a label that
// is no number ("ZW", blank).
std::optional<Decimal> stopa_vat(std::string_view etykieta);

// CENA_NETTO: the net amount within a gross one at the rate of a VAT label,
// ROUND(gross / (100 + rate) x 100, 2); a label that is no number gives the
// gross.
Decimal CENA_NETTO(Decimal brutto, std::string_view stawka);

}  // namespace torva::core
