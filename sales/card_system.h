// The card receipts of a shop passed on to the sibling customer-card system
// (its directory is the station's KADRY setting of POLSKA.DBF).
#pragma once

#include <string>

namespace torva::sales {

// ZAPISZ_W_KARCIE: the current shop's card receipts not yet passed on (STER
// blank in KARTY_NR) written into RACH of the card system (an unknown card
// into BRAKI) and marked passed; a receipt whose holder has no ADRES row
// stays unmarked. Nothing unless `katalog` is set and holds _KARTA.DBF.
// RACH and BRAKI are held exclusively and their indexes rebuilt in byte order
// before the first write (another engine may have built them); a table that
// cannot be held is named in a message and the log, and the receipts wait.
// False when nothing could be passed on for such a reason.
bool ZAPISZ_W_KARCIE(const std::string& katalog);

}  // namespace torva::sales
