// Labour productivity: the shops' monthly sales and customers against
// their staffing in full-time posts, shop against shop for one month and
// month by month for one shop (WYDAJNOSC, statistics item 18), with the
// posts imported from the personnel system and corrected by the operator.
//
// The staff table ETATY (root) holds a row per shop short code and month:
// ETATY the posts computed from the personnel system, LICZYC the posts the
// operator entered; a month counts LICZYC when it is not zero, else ETATY.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>
#include <vector>

namespace torva::statistics {

// The item's menu: the comparison, the import and the correction.
void WYDAJNOSC();
// The comparison of the shops, month by month.
void WYDAJNOSC1();
// 2: import of the posts from the personnel system; 3: correction of the
// posts that count.
void DANE_Z_KADR(int tryb);

// The posts of a department of the personnel system in the month starting
// on `pierwszy`, over the personnel table ETAT open under that alias with
// its order ETATKOM (department code first): each person's share of the
// month's days times the daily hours over 8, rounded to 2 decimals before
// adding; a person without a register number or start date counts nothing.
core::Decimal ETATY_W_KADRACH(const sys::Date& pierwszy, const std::string& komorka);

// The months YYYYMM a shop's hourly table gives the staff table, from the
// first record's month (the next one when it is not on the 1st) to the
// latest record up to today (`ostatnia`), the current month left out; none
// when `pierwsza` is empty.
std::vector<std::string> miesiace_godzin(const std::string& pierwsza, const std::string& ostatnia);

}  // namespace torva::statistics
