// The posting of a day into the shop's turnover, after the end of day
// (day_end.h) has filled the work table A111 with one row per register code
// and price: the receipt brackets into PARAGONY, a sales pass ("VEDUV",
// document "  1", with deposit "KAUCJ" and buy-back "SKUP " rows of
// returnable packaging) and a returns pass ("ZWROT", document "  2"), the
// day's documents, the goods sold out (BRAKI_T), the shop header's issue
// value, the phone top-up purchase and the chart data. A repeat for a date
// brings every posted row to the figures of this run: the stock moves by
// the difference, rows no longer sold are zeroed, not deleted. A day whose
// register sales a shop package brought (sales/register_days.h) is posted
// into the package's register-sales document, under its number, and its
// lines: the package's posting is the one a repeat brings to this run's
// figures.
#pragma once

#include "core/decimal.h"
#include "sales/day_end.h"
#include "xbase/dbf_file.h"

#include <string>
#include <vector>

namespace torva::sales {

// DO_MAG: the posting of `data` (yyyymmdd) with the day's discount and
// surcharge totals and receipt brackets. True when the day was posted (the
// shop's KONIEC.NIE is then erased); false, after a message saying what was
// not done, when PARAGONY, BRAKI_T or the turnover could not be had.
bool DO_MAG(const std::string& data, core::Decimal rabat = {}, core::Decimal narzut = {},
            const Przedzialy& przedzialy = {});

// POLICZ_ZWROTY: A111 filled with the goods returned on `data` (ZWROTY,
// DATA_ZW), minus the returned quantity per code and price; the returns'
// discount and surcharge are added to `rabat` and `narzut`.
void POLICZ_ZWROTY(const std::string& data, core::Decimal& rabat, core::Decimal& narzut);

// OSTATNIE_LP: the highest line number among the date's "VEDUV" rows of
// document `dowod` ("  1" unless a package's document holds the day),
// "KAUCJ" rows of "  4" and "SKUP " rows of "  3".
long OSTATNIE_LP(const std::string& data, const std::string& dowod = "  1");

// The structure of the shop's chart tables GRAFIKA\GR_DNI (a day a record)
// and GRAFIKA\GR_MCE (a month a record): DATA C8, RAZEM N12.2 and POLE C200
// (":" and per goods group "[number]" + its sales + ":"). The end of day
// writes them only where they exist; whoever lays out a shop that keeps its
// chart data makes them with this structure.
std::vector<xbase::FieldSpec> struktura_wykresu();

}  // namespace torva::sales
