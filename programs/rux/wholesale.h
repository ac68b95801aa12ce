// The sheets of a wholesale warehouse (directory argument "SYSTEM_HURT"):
// the wholesale system's tables in the working directory, named from the
// warehouse number n -- goods "TO"+n (order "TZ"+n by goods code), count
// lines "SP"+n (first order: date + document number in 6 + position
// character), documents "ff"+n (order "N_"+n: date + number in 6 + blank +
// kind) and the crews KOMISJE. Only the fields named here are read or
// written.
#pragma once

#include <string>
#include <string_view>

namespace torva::rux {

// The wholesale tables' names and crews, then the join of KOLEKTOR.RUX.
void DO_HURTU();

// Joins KOLEKTOR.RUX of the working directory to the count lines and
// documents of the date rs().DT, archives it and prints its page; false
// (rows written so far kept, the file left in place) when a table does not
// open, the sheet number is refused, or a row cannot be locked.
bool INWEH_DO_BAZ();

// The control strip of document `numer` of date `data` (yyyymmdd) on the
// character printer; the crew is the current record of KOMISJE.
void JEDENH_DOWOD(std::string_view data, int numer);
// The same as drawing commands handed to the outside print program.
void JEDENHW_DOWOD(std::string_view data, int numer);

// A warehouse document number as shown: above 10000 the terminal digit, "/"
// and the page without leading zeros (10003 -> "1/3"); padded on the left
// to `szerokosc`.
std::string NUMER_Z_KOLEKTORA(int numer, int szerokosc = 0);

// The record seal HH of a wholesale document (three characters over its
// date, number, counterpart, kind and amount). The wholesale system checks
// it with a computation of its own that is not known here: this is ours,
// kept in this one routine so that it is replaced in one place once that
// computation is known.
std::string pieczec_dokumentu(std::string_view data, int numer, std::string_view tresc, std::string_view ro,
                              std::string_view kwota);

}  // namespace torva::rux
