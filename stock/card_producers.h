// Small editors that hang off a goods card: the producer chooser, the card's
// extra barcodes, and the two chain switches of producer handling and of
// retail prices during receipts.
#pragma once

#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// The producer chooser over PRODUKT (open under that alias, tags PRO_KOD and
// PRO_NAZ): Enter chooses, F2 adds a producer, F8 corrects one, typed
// letters search by name. Without `tylko_zwroc` the choice is written into
// the current card's KOD_PROD (KARTOTEKA). Returns the producer's code, or
// "" when the operator leaves.
std::string WSKAZ_PRODUCENTA(bool tylko_zwroc = false);
// One row of the producer window from the current PRODUKT record: NAZWA +
// "│" + SKROT and the record number in 7 characters (hidden); an empty row
// at the end of the table.
std::string LADUJ_PROD();

// The extra barcodes of the current card (KARTOTEKA) in the table open under
// the alias KODY: a digit starts a new barcode, F8 withdraws one from the
// registers. The order of KODY is put back at the end.
void INNE_KODY();

// One extra barcode into `kody` (open under the alias KODY): the test for a
// barcode registered on any card and the append run under one table lock,
// so two stations adding the same barcode give one row. The new record
// holds KOD_K without leading blanks, KOD_Z and W_KASIE.
enum class Dopisanie { Dopisany, Zarejestrowany, Zablokowany };
Dopisanie dopisz_kod(xbase::Table& kody, std::string_view kod_k, std::string_view kod_z, std::string_view w_kasie);

// The switch dialogues of PARAMETR's PRODUCENT and BEZ_CEN; a choice is
// stored under a record lock and mirrored in the run state.
void CZY_PRODUCENT();
void CZY_BEZ_CEN();

}  // namespace torva::stock
