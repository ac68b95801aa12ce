// The issues charged to costs by document, and the register of cost kinds
// (the chain's KOSZTY, whose record number is a kind's number).
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

struct DowodKosztowy {
    std::string data, ro, dowod, numer;
    core::Decimal zakup{0, 2}, detal{0, 2};
};

// A registered kind (number = its record), or kind 0: documents whose kind
// is empty or beyond the registered ones.
struct RodzajKosztow {
    int numer = 0;
    std::string nazwa, konto;
    core::Decimal zakup{0, 2}, detal{0, 2};
    std::vector<DowodKosztowy> dowody;
};

// The current shop's documents of counterpart "KOSZT" and kind "r" dated
// `od` to `do_`, less those with STER "*", per kind; every registered kind
// has its row, kind 0 only when it has documents. Nothing when a table
// cannot be opened.
std::optional<std::vector<RodzajKosztow>> dowody_kosztowe(const sys::Date& od, const sys::Date& do_);

// DOWODY_KOSZTOWE: the kinds (D_KOSZTOWE), a kind's documents
// (KOSZTY_SZCZEGOLY) and a document's rows.
void DOWODY_KOSZTOWE();

// A cost kind's account: 3 to 5 digits beginning with "4".
bool dobre_konto(std::string_view konto);

// DEKRETY_KOSZTY: the register's editor (R_KOSZTOW); row n is written to
// record n under its record lock on leaving.
void DEKRETY_KOSZTY();

}  // namespace torva::statistics
