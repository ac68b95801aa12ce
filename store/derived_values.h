// Values the indexing works out when it has just given a table new fields,
// and the rows it puts into tables that must not be empty.
#pragma once

#include "core/table_rebuild.h"
#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

// GODZINY: when the first record's GODZINA_24 is empty, every record gets
// GODZINA_24 and KLIENCI_24 as the sums of hours 0 to 23. True when done.
bool fill_day_totals(xbase::Table& godziny);

// GODZINY: for every day, VAT = VAT_22 + VAT_17 + VAT_7 + VAT_3 of that
// day's DOBY record (0 without one), and ZAKUP = the sum of ILOSC x CENA_Z,
// each rounded to grosze, over the day's register sales in the turnover
// (TRESC "VEDUV") whose CENA_Z differs from CENA_D, written only when that
// sum is not zero and below 999999.
void fill_purchase_values(xbase::Table& godziny, xbase::Table& doby, xbase::Table& turnover);

// GODZINY: per date of KARTY_NR, KARTY = the sum of WARTOSC and ILE_KART =
// the number of records.
void fill_card_sales(xbase::Table& godziny, xbase::Table& karty_nr);

// OB<n> of a shop without a computer: a stocktaking line ("s") whose LP
// holds one character of code 1 to 25 gets that number in 4 digits.
void renumber_stocktaking_lines(xbase::Table& turnover);

// ODBIORCA: POSZUKAJ = NAZWA followed by ADRES, in upper case (the ASCII
// letters, as the expressions' UPPER), for every record.
void fill_buyer_search_text(xbase::Table& odbiorca);

// KONF_PKT: ILOSC_MIN of the first record takes the value of its WARTOSC.
void set_points_for_minimum(xbase::Table& konf_pkt);

// MA and MA<n>: the conversion of the rebuild that inserts SKROT_2. A
// record of a table that had no SKROT_2 gets the newer registers' form of
// its SKROT (DOSTOSUJ_NAZWE); a table that had one keeps its values.
// `postep` sees the records carried over.
core::OpcjePrzebudowy register_name_fill(const core::Postep& postep = {});

// Appends the table's seed rows when it is empty (DOSTAWCA's pseudo-
// counterparts), or one blank record (NUMERY) when it has no seed rows.
// True when something was appended.
bool fill_if_empty(xbase::Table& table, const TableSpec& spec);

}  // namespace torva::store
