// The end of day of one shop: the receipt history of a date checked against
// the register totals stored before, the day tables filled (sales per
// register and rate DOBY_VAT, register totals DOBY, hourly sales GODZINY and
// KASY, receipt-value brackets), the discount and surcharge documents, the
// day summary printout with the day's individual-sales record, and the
// posting of the day into the turnover (day_end_posting.h).
//
// The caller (the shop sales routine, code "11") has selected the shop
// (core::ZMIENNE), set KASA_PORT and opened the shop's sales tables under
// their own names (DOBY, DOBY_VAT, GODZINY, KASY, HISTORIA, DOWODY, FAKTURY,
// KODY, ZWROTY, RAP_FISK, the goods cards KARTOTEKA, the turnover OBROT,
// the shop header MAGA) and the work table A111 exclusively; a table that is
// not open is opened here shared.
#pragma once

#include "core/decimal.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sales {

// One receipt-value bracket of a day: whole zlotys, receipts, their value.
struct Przedzial {
    long ilosc = 0;
    core::Decimal wartosc{0, 2};
};
using Przedzialy = std::map<long, Przedzial>;

// POPRAWNOSC: the end of day of the current shop for `data` (yyyymmdd).
// 1 when it stopped early (a lock or a table it needs was not had, a history
// line without a goods card, F10 at the confirmation), otherwise 0. The
// shop's KONIEC.NIE is written first and erased only by a completed posting.
// `wydrukowano`, when given, says whether the day summary went to the printer.
int POPRAWNOSC(const std::string& data, bool* wydrukowano = nullptr);

// The end of day as the shop sales routine runs it (code "11"): RAP_FISK
// opened, the work table A111 made afresh in the shop directory and held
// exclusively with its order KOD + STR(CENA,9,2), then POPRAWNOSC. 1 when
// A111 could not be had (another station's end of day of this shop holds
// it) or POPRAWNOSC stopped early.
int ZAKONCZENIE_DNIA(const std::string& data, bool* wydrukowano = nullptr);

// WYKONAC_ZAKONCZENIE: the confirmation when stored register totals would
// change; `linie` are "nn│ stored │ new" rows. True on F2, false on F10/Esc.
bool WYKONAC_ZAKONCZENIE(const std::vector<std::string>& linie);
// OBS_ROZNIC: its key handler over the list (a tone at the list's ends);
// 1 goes on, 0 ends the list with the key taken, -1 keeps waiting.
int OBS_ROZNIC(int klawisz, int wiersz, int ile);

// ELZAB_RAPORT: the date's "RABAT" and "NARZU" documents with the day's
// discount and surcharge totals (an existing one overwritten, none made for
// a zero total); once per shop, while the shop has no RABAT.DBF, the
// "RABAT" documents of earlier dates from DOBY_VAT. DOWODY is open. 0.
int ELZAB_RAPORT(const std::string& data, core::Decimal rabat, core::Decimal narzut);

// TRANSMISJA: true takes the marker table TRANS.QL of the shop (made when
// missing) exclusively, false lets it go. False when it could not be had.
bool TRANSMISJA(bool start);

// The phone top-up purchase price: TORVA_CENA_DOLADOWANIA, default 0.76.
core::Decimal cena_doladowania();

}  // namespace torva::sales
