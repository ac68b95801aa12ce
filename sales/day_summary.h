// The day summary of the end of day: the day totals written into DOBY and
// the day's individual-sales record of FAKTURY (kind "U", read by the VAT
// registers), and the printout "ZESTAWIENIE SPRZEDAŻY" of the registers'
// sales per rate, the invoices, the individual sales and the returns.
#pragma once

#include "core/decimal.h"

#include <string>
#include <string_view>

namespace torva::sales {

// An invoice made from receipts of a day before its own carries the tax-audit
// mark FP ("faktura do paragonu", position 30 of FAKTURY.DOD_JPK). Its sale
// is already in the individual sales of its receipts' day, as the registers'
// fiscal reports give it: the end of day of the invoice's date does not take
// it off that day's individual sales, and the VAT registers list it without
// adding it to their totals.
inline constexpr std::size_t kZnakFp = 29;
bool faktura_do_wczesniejszych_paragonow(std::string_view dod_jpk);

// The day's values the summary needs besides the tables.
struct WartosciDnia {
    core::Decimal towary{0, 2}, uslugi{0, 2};     // goods and services value
    core::Decimal kaucje{0, 2}, skup{0, 2};       // deposits and buy-back
    core::Decimal rabat{0, 2}, vat_rabatu{0, 2};  // discounts and their VAT
    core::Decimal narzut{0, 2}, vat_narzutu{0, 2};
};

// WYDRUK_SKROCONY: the DOBY day totals and the "U" record written, then the
// printout when the printer choice is not cancelled. DOBY's record of the
// date is current; DOBY_VAT, FAKTURY, RAP_FISK, ZWROTY, A111 and the goods
// cards are open.
void WYDRUK_SKROCONY(const std::string& data, const WartosciDnia& w);

// DZIENNE_GORA: the page head, from printer row 0; `strona` the page number.
void DZIENNE_GORA(const std::string& data, int strona);

}  // namespace torva::sales
