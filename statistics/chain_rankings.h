// The chain's sales by kinds of days: the names the daily ranking gives its
// days, gross and net sales of a period against the same dates a year
// earlier, and sales split between working and free days.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>

namespace torva::statistics {

// The Friday or Saturday before Easter (two or three days before Easter
// Monday), in any year.
bool WIELKA_NOC(const sys::Date& d);

// The day's name in the daily ranking: "SYLWESTER" on 31 December, "W. " and
// the weekday in upper case on the two days before Easter, else the weekday
// in lower case.
std::string nazwa_dnia_obrotow(const sys::Date& d);

// A free day: Saturday, Sunday or a public holiday.
bool dzien_wolny_obrotow(const sys::Date& d);

// The same date twelve months earlier (29 February gives the 28th).
sys::Date rok_wstecz(const sys::Date& d);

// " SPRZEDAŻ NETTO W OKRESIE": every active shop's gross and net sales of a
// period within one year against the same dates a year earlier.
void WG_NETTO();

// " UKŁAD DNI ROBOCZE,WOLNE": the shops' sales of a period on working and on
// free days.
void DNI_ROBOCZE_WOLNE();

}  // namespace torva::statistics
