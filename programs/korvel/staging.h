// KORVEL's staged turnover: the register sales of the import gathered in
// S_<n>/OBROTY_A.DBF (held exclusively) and applied to OB<n> afterwards,
// one turnover record at a time, with the running stock of each item.
//
// A line is applied in three committed steps: marked "+" with what its
// turnover record held before, the turnover written, marked "*". A run
// stopped between them finds the "+" line and tells from the turnover
// record whether its quantity went in, so that no line counts twice and
// none is lost. The staging table is erased only when every line is
// applied; otherwise the next run applies the rest.
#pragma once

#include "core/decimal.h"

#include <functional>
#include <string>

namespace torva::korvel {

// One sold item of a day at one price.
struct SprzedazTowaru {
    std::string kod;      // the card's code
    std::string data;     // yyyymmdd
    core::Decimal cena;   // the sale price (CENA_D)
    core::Decimal ilosc;
    std::string vat;
    std::string dowod;    // the day's document number
    core::Decimal cena_z; // the card's purchase price
    std::string kod_k;    // the card's barcode, when longer than 7 characters
};

// Creates OBROTY_A.DBF of the current shop when missing (a stale
// OBROTY_A.CDX erased first) and opens it exclusively under its name. An
// existing table is reused with its records. False when it cannot be opened.
bool otworz_obroty_a();

// Adds the sale to the staged record of its key (" " + KOD + date + "r" +
// "VEDUV" + STR(price,8,2)), or appends one. The table must be open.
bool dopisz_obrot(const SprzedazTowaru& s);

struct WynikAktualizacji {
    int zastosowane = 0;  // lines applied by this run
    int pozostale = 0;    // lines left unapplied (locks not given within 5 s)
    // Lines of a day whose register sales a shop package brought after they
    // were staged: left out, the package's document holding the day
    // (sales/register_days.h), each day said in the log.
    int pominiete = 0;
};

// AKTUAL_OBROTY: applies the staged lines not yet marked, in record order
// (those of a day a package brought marked without being applied),
// with a progress bar; closes the staging table and erases it (with its
// index) when no line is left unapplied.
WynikAktualizacji AKTUAL_OBROTY();

// Tests stop a run at step `krok` (1: after the "+" mark, 2: after the
// turnover write) of the `linia`-th line it applies, by throwing from here.
void ustaw_przerwanie(std::function<void(int linia, int krok)> przerwanie);

}  // namespace torva::korvel
