// The turnover card of a shop's goods card: its stock operations of the
// current or the previous settlement period with the running stock, today's
// register sales, and the sub-lists of deliveries, retail prices and sales
// by day. The card's book stock is set right from the rows when it differs,
// but never while the shop's readout import runs or KORVEL's staged sales
// wait to be applied.
#pragma once

#include "core/decimal.h"

#include <string>
#include <vector>

namespace torva::catalogue {

// One row of the turnover card.
struct WierszObrotu {
    std::string data;       // yyyymmdd ("" for today's register sales)
    std::string dowod;      // the row's document number as shown
    std::string tresc;      // counterpart
    char ro = ' ';
    bool przychod = false;
    core::Decimal ilosc, cena, stan;
    core::Decimal roznica;  // the price difference of a sales row
    bool dzis = false;      // the line of today's register sales
};

// What the card shows of its rows.
struct KartaObrotow {
    std::vector<WierszObrotu> wiersze;
    core::Decimal stan;         // running stock of the stock-operation rows
    core::Decimal stan_koncowy; // after today's register sales
    core::Decimal sprzedaz_60;  // outgoing quantity of the last 60 days (current period)
};

// The rows of the current card (area of rs().KARTOTEKA) in the turnover (area
// of rs().OBROT), for the current period or the previous one; the settlement
// date from the shop header (area of rs().MAGA). Today's register sales from
// the area HISTORIA when it is open.
KartaObrotow wiersze_obrotow(bool biezacy);

// Whether the shop's book stock may be repaired now: no import holds the
// shop's HISTORIA (a probe of its whole-file lock that does not wait) and no
// staged line of KORVEL waits unapplied in OBROTY_A.DBF.
bool wolno_naprawiac_stan();

// OBROTOWKA: the turnover card of the current card. The shop's header,
// cards and turnover are open under the run state's names; HISTORIA and
// DOSTAWCA are opened here when they are not open.
void OBROTOWKA();

}  // namespace torva::catalogue
