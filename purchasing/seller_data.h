// The small settings screens of the invoicing and delivery flows: the
// seller's data of a shop, the shops' last document numbers with their short
// codes, and the mapping of a computerised shop's suppliers onto the common
// supplier table.
#pragma once

#include <functional>
#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::purchasing {

// The editors of the seller's address, bank and other lines and of the
// registry numbers while e-invoices are on, installed by the program (the
// invoicing's). Each line's editor gets FIRMA at its record, the line's text
// and the screen place; it answers true when the line is typed as before.
// The registry numbers are edited after the form, before DANE_F takes its
// fields.
struct EdytoryDanychFirmy {
    std::function<bool(xbase::Table& firma, std::string& linia, int wiersz, int kolumna)> adres, bank, inne;
    std::function<void(xbase::Table& firma)> rejestry;
};
void ustaw_edytory_danych_firmy(EdytoryDanychFirmy e);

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
