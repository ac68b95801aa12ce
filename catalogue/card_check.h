// The check of the current shop's goods cards: the data the registers and
// the tills rely on (VAT rate, barcode, register name, unit) and barcodes
// that two KODY rows share.
#pragma once

namespace torva::catalogue {

// Lists the shop's cards with wrong data (at most 4000 rows; F5 prints the
// list) or says "KARTOTEKI SĄ POPRAWNE !".
void POPRAWNOSC_KARTOTEK();

}  // namespace torva::catalogue
