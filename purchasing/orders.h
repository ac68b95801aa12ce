// Ordering goods from a supplier for a delivery date: a proposal per shop
// from the shop's recent sales and stock, corrected by the operator, kept in
// ZAMOW.DBF, summed over the shops, printed and written to the order file;
// and the order file's settings in ZAMOW.QL.
#pragma once

#include "core/decimal.h"
#include "purchasing/rotation.h"
#include "sys/clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torva::purchasing {

// One row of a shop's proposal (a record of the work table <station>.DBF).
struct WierszZamowienia {
    int fizycznie = 0;          // display order; members of a collective card take the collective row's
    char laczone = ' ';         // ' ', 'L' member of a collective card, '*' the collective row
    char kolor = '3';           // '2' sole supplier, '3' another offer, '4' collective card
    std::string kod_z;          // the shop card's code (empty: no card for the barcode)
    std::string nasza;          // the shop card's name
    std::string kod;            // barcode
    std::string nazwa;          // the offer's goods name
    core::Decimal stan;         // stock minus today's sales, not below 0
    core::Decimal sprzedaz;     // sold in the rotation window
    int ile_dni = 0;            // days of the window with stock
    core::Decimal dziennie;     // SPRZEDAZ / ILE_DNI
    core::Decimal rotacja_s;    // days of stock
    core::Decimal zamow;        // order quantity
    core::Decimal rotacja_z;    // days covered by the order
    int maximum = 14;           // the card's maximum in days
    core::Decimal stan_max;     // MAXIMUM x DZIENNIE
    core::Decimal rotacja_r;    // days covered by stock plus order
    std::uint32_t rekord = 0;   // the offer's record in OD_KOGO
    bool bylo_zamowienie = false;  // ZAMOW held an order of this barcode for the shop
};

// What one shop's proposal is for.
struct DanePropozycji {
    sys::Date dostawa;     // delivery date
    int dni = 14;          // rotation days
    std::string oferta;    // the supplier's offer code (KTO.DOSTAWCA)
    std::string skrot_2;   // the supplier's exchange code
    std::string veduv;     // the shop's short code
};

// The proposal for the current shop (ZMIENNE). Open in the work areas: the
// shop's cards under their own alias (KARTOTEKA of the run), the shop's
// KODY (alias KODY), its turnover (alias OBROT, code and date order),
// OD_KOGO (tag DOSTAWCA) and ZAMOW (tag ZAMOW). Rows in display order,
// each collective row before its members. `postep` is told each offer read.
std::vector<WierszZamowienia> PROPOZYCJA(const DanePropozycji& d,
                                         const std::function<void(const WierszZamowienia&)>& postep = {});

// The day values of a row worked out again from its order (after a correction).
void przelicz_dni(WierszZamowienia& w);

// One goods of the summary: its total and the orders of the shops.
struct ZamowienieTowaru {
    std::string kod, nazwa;
    core::Decimal razem;
    std::vector<std::pair<std::string, core::Decimal>> sklepy;  // shop short code, quantity
    std::vector<std::uint32_t> rekordy;                         // the ZAMOW records of the shops
};

// A quantity of the order file and printout: 9 characters with three
// decimals, the decimals blanked for a whole number.
std::string ilosc_zamowienia(core::Decimal ilosc);

// The order file's text: the date and four blanks and the firm, then one
// line per goods; CR LF between the lines and none after the last; the
// texts in code page `strona`.
std::string tresc_pliku_zamowien(std::string_view data, std::string_view firma,
                                 const std::vector<ZamowienieTowaru>& towary, int strona);

// A plain file name in the working directory: no directory separator, no
// drive and no "..".
bool prosta_nazwa_pliku(std::string_view nazwa);

// ZAMOW.QL's line for the settings.
std::string linia_zamow_ql(const UstawieniaZamowien& u);

// Receipts menu item 26 " ZAMAWIANIE TOWARÓW".
void ZAMOWIENIA();

// The settings menu's " KONFIGURACJA ZAMÓWIEŃ": the order file's code page
// and name and the rotation days, written to ZAMOW.QL.
void KONF_ZAMOWIEN();

}  // namespace torva::purchasing
