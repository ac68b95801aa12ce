// The one writer of goods documents into a shop: a supplier delivery, a
// receipt or issue typed by hand, a correction of a registered document and
// the receipt side of a transfer between two shops all reach the shop's
// tables through REJESTRACJA.
//
// The document lives in a work table of positions (a supplier document
// table under DOWODY\, or the station's work table of the manual
// documents) with the fields DATA, DOWOD, DOSTAWCA, VEDUV, KOD, NAZWA,
// RTOWAR, CENA_Z, CENA_D, ILOSC, RO, VAT, CZY_V, SWW, PKWIU, REKORD, STACJA;
// the caller has it open and names its alias and the records of the list.
// The current shop (core::ZMIENNE) is the shop written into.
#pragma once

#include "core/decimal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torva::purchasing {

// The document being edited, as the document screens set it.
struct Dokument {
    std::string pozycje;                  // alias of the open work table of positions
    std::vector<std::uint32_t> rekordy;   // its records in list order
    std::string dostawca;                 // counterpart short code (DOSTAWCA.SKROT)
    std::string wymiana;                  // counterpart exchange code ("PRASA", "PRASB": press supplier)
    std::string numer;                    // the supplier's document number
    std::string pelny_nr;                 // its full number ("" none)
    std::string data;                     // document date "yyyymmdd"
    bool przychod = true;                 // "+" a receipt, "-" an issue
    std::string rodzaj;                   // document kind letter (CZY_V)
    bool prasa = false;                   // press mode: positions come in delivery/return pairs
    bool korekta = false;                 // a registered document reopened (REKORD holds the turnover row)
    bool nowy = false;                    // a document typed by hand
    bool z_faktury = false;               // the sibling invoicing system is linked (no payment term then)
};

// What a registration leaves for the purchase register entry and the caller.
struct Rejestracja {
    bool zapisany = false;     // the document was written (header in DOWODY)
    std::string dowod;         // the shop's sequence number ("  1")
    std::string numer;         // the supplier's document number
    std::string pelny_nr;      // the full number as confirmed
    // Net purchase values of goods by rate: the first, second and third rate
    // of the VAT table, "0", "ZW", outside VAT (left 0), the fourth rate.
    std::array<core::Decimal, 7> netto{};
    // Retail values of the same goods at the first to fourth rate.
    std::array<core::Decimal, 4> detal{};
    core::Decimal towary_z, opakow_z, towary_d, opakow_d;  // purchase and retail values
    core::Decimal zakup_t, zakup_o;                        // the values confirmed in the box
    std::vector<std::string> pominiete;  // positions left unwritten (a lock not had), each "nr NAZWA"
};

// Registers the document into the current shop. True when it was written;
// false when it was refused (missing retail prices, a table that cannot be
// opened) and nothing was written, or when the header could not be written.
// A position whose card, turnover or price-list locks cannot all be had is
// left wholly unwritten, keeps its quantity in the work table and is named
// at the end and in `wynik.pominiete`; a new document none of whose
// positions was written gets no header either and is not written (false),
// while a correction's header counts such a position's row as it stands.
// A new document's header is appended before its positions are written and
// its sequence number worked out under the lock of that append, so that two
// stations registering at once never share a number. The registration, up
// to its header with the payment term and cost kind, is one unit of work:
// every table it writes (the shop's cards, stock operations, barcodes,
// freed codes, repricings, documents and hours, the common goods base,
// barcodes and price lists, and the work table) is held whole, with the
// lock dialogue, under a journal in the shop directory. A process stopped
// at any point of it leaves it undone (before the next registration, or at
// ZIREZU's start for the shop): the positions keep their quantities and the
// document is registered again from its list. Tables that stay held give
// "Rejestracja nie zostanie wykonana" and nothing is written.
// Only after a true result may the caller run the follow-ups (purchase
// register entry, transfer into another shop, delivery file).
bool REJESTRACJA(const Dokument& dokument, Rejestracja& wynik);

}  // namespace torva::purchasing
