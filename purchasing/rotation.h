// The order settings of ZAMOW.QL and the sales of a goods item in the
// rotation window before a date: what the order proposals, the delivery
// checks and the shop browser's days of stock are worked out from.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::purchasing {

// ZAMOW.QL of the working directory: one line of 24 characters.
struct UstawieniaZamowien {
    int strona = 2;                       // code page of the order file: 1 plain, 2 Mazovia, 3 Latin II, 4 ISO 8859-2, 5 Windows 1250
    std::string plik = "ZAMOWIEN.TXT";    // the order file's name
    int dni = 14;                         // rotation days, 7 to 60
};
// The settings read from the file's text (a missing file reads as "").
UstawieniaZamowien czytaj_zamow(std::string_view linia);
// The settings of ZAMOW.QL; the defaults when it is missing.
UstawieniaZamowien ZAMOW_QL();

// Sales in the rotation window of `dni` days before `data`.
struct SprzedazOkna {
    int dni_ze_stanem = 0;   // days of the window whose stock (at two decimals) is not zero
    core::Decimal sprzedano; // quantity of the rows of counterpart "VEDUV" or "ZWROT"
    core::Decimal ostatni_stan;  // STAN of the window's last row (0 without rows)
};
// The item's rows of the turnover `obrot` (its order must be the code and
// date order: KOD + DATA first) from data - dni to data - 1. The table's
// order and record are put back.
SprzedazOkna sprzedaz_w_oknie(xbase::Table& obrot, std::string_view kod, sys::Date data, int dni);

}  // namespace torva::purchasing
