// The purchase invoices of a shop for the sibling invoicing system (its
// central purchase register): the package TORVA\FAKTURY.QL holding
// _FAKTURY.DBF and _DOST.DBF, packed with the invoicing package's password,
// and TORVA\FAKTURY.TXT with the period.
#pragma once

#include <string>

namespace torva::exchange {

// The invoicing package's password: the setting TORVA_HASLO_FAKTUR, "Fk23"
// when it is not set. Never written anywhere but into the archive.
std::string haslo_faktur();

enum class WynikFaktur { Gotowe, BrakDanych, Blad };

// KOPIUJ_FAKTURY for the selected shop: the purchase invoices (kind "P" or
// "p", CZY_V "V" or "R", STER not "*") received in the period od..do_
// (yyyymmdd). `na_nosnik`: the package then goes to a carrier the operator
// points at (WSKAZ_NOSNIK) and leaves TORVA\.
WynikFaktur KOPIUJ_FAKTURY(const std::string& od, const std::string& do_, bool na_nosnik);

// DO_FAKTUR: main item 23, the period asked, then KOPIUJ_FAKTURY.
void DO_FAKTUR();

}  // namespace torva::exchange
