// Service views of the common goods base (MA and KODY of the root): the
// removal of the internal-code cards that no shop uses, and the additional
// barcodes waiting for the registers.
#pragma once

namespace torva::store {
struct IndexingPlace;
}

namespace torva::catalogue {

// Submenu 18 item 11: the common cards with codes below ZAKRES.GRANICA that
// no active shop has on its cards are listed; Enter marks a card, F2 (after
// the confirmation) removes the marked cards with their KODY rows. MA and
// KODY are both held exclusively before anything changes (a table in use
// elsewhere stops it), each is rebuilt without the removed and the deleted
// records (the old file stays until the new one is whole), and the common
// tables are indexed again (at `miejsce`). A card whose record no longer
// holds its code stays. A shop whose cards cannot be read stops the routine
// before the list, so no card in use there is offered.
void CZYSC_MA(const store::IndexingPlace& miejsce);

// Submenu 18 (the receipts menu's item 34): the common KODY rows with
// W_KASIE "d", a code and a barcode, grouped by the common card of the
// code, the card with the most barcodes first; the barcodes of the card
// under the highlight on the right. "BRAK KODÓW DODATKOWYCH" when none.
void POKAZ_KODY_DODATKOWE();

}  // namespace torva::catalogue
