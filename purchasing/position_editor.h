// The document position editor: the window of a goods document's positions
// (a supplier document from the document screen, or a receipt or issue
// typed by hand or reopened for correction), every key of its list, and at
// its end the registration into the current shop with the follow-ups.
//
// The document's positions live in an open work table (fields DATA, DOWOD,
// DOSTAWCA, VEDUV, KOD, NAZWA, RTOWAR, CENA_Z, CENA_D, ILOSC, RO, VAT, CZY_V,
// SWW, PKWIU, REKORD, STACJA); the caller names its alias and the records
// of the list in `dok`. The current shop (core::ZMIENNE) is the document's
// shop, and its goods base ("MA"), KODY, DOWODY and DOSTAWCA are open
// (OTWORZ_SKLEP_DOWODU); the running promotions are in rs().PROMOCJE.
#pragma once

#include "core/decimal.h"
#include "purchasing/document_registration.h"
#include "purchasing/invoice_link.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torva::purchasing {

// One purchase-price change against the supplier's price list DOSTAWY.
struct ZmianaCenyZakupu {
    std::string kod, nazwa;
    core::Decimal stara, nowa, ilosc;
    std::uint32_t rekord = 0;  // the position's record
};

struct DokumentEdytora {
    Dokument dok;                        // the document as the registration reads it
    std::string nazwa_dostawcy, nip;     // the counterpart's name and tax number
    core::Decimal marza{0, 2};           // the supplier's margin (0: none)
    std::string odbiorca;                // the document's shop short code
    std::vector<ZmianaCenyZakupu> zmiany;  // the price-change list (document screen)
    LaczeFaktur lacze;
};

// What the caller adds to the editor.
struct OpcjeEdytora {
    std::string podpowiedz;  // the hint line of the list's keys
    // A new document typed by hand takes its first position (card picker and
    // quantity dialog) as soon as the window is drawn; when that first entry
    // is cancelled the editor ends without registering anything.
    bool pierwsza_pozycja = false;
    // Follow-up of a registered receipt in place of the purchase register
    // entry of the sibling invoicing system (made when the link is active).
    std::function<void(const DokumentEdytora&, const Rejestracja&)> rejestr_zakupow;
};

// Draws the document window, lists the positions and runs the editor until
// F2 (or F10/Esc) ends it: F2, and F10/Esc for a correction or a new
// document, register the document and, only when it was written, run the
// follow-ups. True when the document was registered.
bool EDYTOR_POZYCJI(DokumentEdytora& d, const OpcjeEdytora& o);

}  // namespace torva::purchasing
