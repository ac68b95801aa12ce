// The card picker of the document entries: a goods card chosen from the card
// table the caller opened as "MA" (the common base, or the shop's own cards
// for another shop), sought by code, barcode or name, optionally within the
// document's supplier; in supplier-file mode the file line is matched first.
#pragma once

#include <string>

namespace torva::catalogue {

// What the picker reads of the document being entered.
struct DokumentWyboru {
    std::string dostawca;  // the document's supplier short code (DOSTAWCA.SKROT), "" none
    std::string data;      // the document's date "yyyymmdd", "" outside a document
    // The positions come from a supplier file (Z_DYSKIETKI): the current
    // line is the current record of the area NOWY (KOD barcode, NAZWA name).
    bool z_pliku = false;
};

// PRZEG_KARTOTEK: the picker over the areas MA and KODY (TOWARY, the
// supplier-goods mapping, and MA_2, the auxiliary base, when open).
// `baza_wspolna`: MA is the common base although the current shop is another
// shop (F5 then makes the shop's card from the common one). True when a card
// was chosen: MA is left on it in barcode order (the shop's barcode tag for
// another shop); in supplier-file mode the line then carries the card's
// barcode and name (unless F7 added the line's code to the card's barcodes).
// False on Esc or F10.
bool PRZEG_KARTOTEK(const DokumentWyboru& dokument = {}, bool baza_wspolna = false);

}  // namespace torva::catalogue
