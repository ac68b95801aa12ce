/*
 * Works out the VAT in a gross amount and the net amount of a gross one, rounding each quotient to
 * 2 places; a rate label is trimmed and then parsed as a number.
 */
#include "core/vat_amounts.h"

#include "core/text_helpers.h"

namespace torva::core {

Decimal vat_w_brutto(Decimal brutto, Decimal stawka) {
    if (stawka.sign() <= 0) return Decimal(0, 2);
    // Gross 123.00 at rate 23 gives 123.00 x 23 / 123 = 23.00.
    return Decimal::divide(brutto * stawka, Decimal::whole(100) + stawka, 2);
}

std::optional<Decimal> stopa_vat(std::string_view etykieta) {
    const std::string e = ALLTRIM(etykieta);
    if (e.empty()) return std::nullopt;
    return Decimal::parse(e);
}

Decimal CENA_NETTO(Decimal brutto, std::string_view stawka) {
    // A label that does not parse falls back to Decimal(); "23" on 123.00 gives 12300 / 123 =
    // 100.00.
    const Decimal s = stopa_vat(stawka).value_or(Decimal());
    return Decimal::divide(brutto * Decimal::whole(100), Decimal::whole(100) + s, 2);
}

}  // namespace torva::core
