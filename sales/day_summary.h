// The day summary of the end of day: the day totals written into DOBY and
// the day's individual-sales record of FAKTURY (kind "U", read by the VAT
// registers), and the printout "ZESTAWIENIE SPRZEDAŻY" of the registers'
// sales per rate, the invoices, the individual sales and the returns.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// One rule keeps each sale once in the VAT registers, whatever the order in
// which the end of day and the invoice come: a receipt is there as the
// individual sales of its day (FAKTURY's record of kind "U") or as an
// invoice, never both. The end of day takes off its day's individual sales
// the invoices of its date that exist when it runs (WYDRUK_SKROCONY, which
// holds FAKTURY whole from reading them to writing the "U" record). An
// invoice, VAT or simplified, made when that can no longer happen for one of
// its receipts carries the tax-audit mark FP ("faktura do paragonu",
// position 30 of FAKTURY.DOD_JPK): a receipt of a day before the invoice's
// date, or of a day whose "U" record exists already. Its sale stays in that
// day's individual sales, as the registers' fiscal reports give it, and that
// record is never changed after the fact: no end of day takes an FP invoice
// off, and the VAT registers, the sales structure and its tax-audit view
// list it without adding it to their totals, as the monthly tax-audit file
// treats an invoice to receipts (FP, outside the tax amounts). The mark is
// decided once, when the header is made; a header saved again keeps it,
// since the day's individual sales were made knowing it.
inline constexpr std::size_t kZnakFp = 29;
bool faktura_fp(std::string_view dod_jpk);
// Whether a new invoice dated `data`, made from receipts of the days
// `daty_paragonow`, is FP. `faktury` is FAKTURY, held whole by the caller
// (no end of day can write a "U" record meanwhile); its order and record
// are kept.
bool nowa_faktura_fp(xbase::Table& faktury, const sys::Date& data, const std::vector<sys::Date>& daty_paragonow);

// The day's values the summary needs besides the tables.
struct WartosciDnia {
    core::Decimal towary{0, 2}, uslugi{0, 2};     // goods and services value
    core::Decimal kaucje{0, 2}, skup{0, 2};       // deposits and buy-back
    core::Decimal rabat{0, 2}, vat_rabatu{0, 2};  // discounts and their VAT
    core::Decimal narzut{0, 2}, vat_narzutu{0, 2};
};

// What became of the day summary.
enum class Podsumowanie {
    Wydrukowane,  // written, and the printout went to the printer
    BezWydruku,   // written; the printer choice was cancelled
    // Nothing written, nothing printed: FAKTURY stayed held by another
    // station (the operator gave up at the wait), so the day's
    // individual-sales record could not be written. The caller's end of day
    // fails as a whole.
    NieZapisane,
};

// WYDRUK_SKROCONY: FAKTURY held whole first, then the DOBY day totals and the
// "U" record written, then the printout when the printer choice is not
// cancelled. DOBY's record of the date is current; DOBY_VAT, RAP_FISK,
// ZWROTY, A111 and the goods cards are open.
Podsumowanie WYDRUK_SKROCONY(const std::string& data, const WartosciDnia& w);

// DZIENNE_GORA: the page head, from printer row 0; `strona` the page number.
void DZIENNE_GORA(const std::string& data, int strona);

}  // namespace torva::sales
