// The small settings screens of the invoicing and delivery flows: the
// seller's data of a shop, the shops' last document numbers with their short
// codes, and the mapping of a computerised shop's suppliers onto the common
// supplier table.
#pragma once

namespace torva::purchasing {

// " (509) REJESTROWANIE DANYCH "SPRZEDAWCY" " of the current shop: FIRMA.DBF
// (made when missing, its newer fields added) and the chain's DANE_F.
void DANE_FIRMOWE();

// The last invoice, repricing and correcting-invoice numbers and the short
// code (VESTRAN.QL) of every shop that is not computerised, F8 correcting them.
void NUMERY_DOK();

// " KOREKTA OZNACZEŃ DOSTAWCÓW ": a computerised shop's suppliers mapped in
// its KODY_DOS onto the common suppliers.
void KODY_DOSTAWCOW();

}  // namespace torva::purchasing
