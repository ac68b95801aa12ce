// " (92) DOWODY OD OBCYCH DOSTAWCÓW  ": the supplier document tables under
// DOWODY\, the documents of one table with their agreement with the
// supplier's offer, the offer review that lowers prices to the offer or
// strikes positions out, and the opening of a document into the position
// editor (purchasing/position_editor.h), from which it is registered.
#pragma once

#include <string>

namespace torva::purchasing {

// Receipts menu item 1. Reads the promotion list before it opens its
// tables (the list's reader closes every table).
void DOWODY_OD_DOSTAWCOW();

// Opens the goods base under the work name "MA", codes, units, the suppliers' goods lists and the
// suppliers for a document of the current shop: from the shop's own
// directory for a shop with the other-shop flag (its cards under their own
// name with the barcode tag), else the common tables (MA with KOD_KASA).
// `wspolne` opens the common ones whatever the shop. The current supplier
// (exchange code `wymiana`) is sought again; with `pytaj` and the other-shop
// flag a missing supplier is refused. False on any failure.
bool OTWORZ_SKLEP_DOWODU(const std::string& wymiana, bool pytaj, bool wspolne = false);

}  // namespace torva::purchasing
