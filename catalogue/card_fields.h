// The field routines of the goods-card forms: checks that run when a field is
// left (true accepts it) and pickers that run when a field is entered, fill
// it from a list and return false so that the field is never typed into.
// Texts are Mazovia; the sold-by answers are "SZTUKI" and "CZĘŚCI".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"

namespace torva::catalogue {

// Fails with "Pole nie może pozostać puste" when the value is empty.
bool PELNY(std::string_view wartosc);
// A short name of 12 blanks takes the first 12 characters of the name.
bool U_SKROT(std::string_view nazwa, std::string& skrot);
// A VAT text of the current rates (1-3, 4 while its flag is set), "0" or "ZW".
bool SPR_V(std::string_view vat);
// The same rule without a message: is the (trimmed) text such a rate?
bool stawka_biezaca(std::string_view vat);

// The statistical group among the groups of the VAT rate (area GRUPY open;
// the supplier's margin when area DOSTAWCA is open). GRUPY is left on the
// chosen group. `lewe_okno`: the list on the left, no name shown.
bool GRUPA_STATYSTYCZNA(std::string_view vat, core::Decimal& marza, int wiersz, int kolumna,
                        std::string_view numer_grupy, std::string& jak, bool lewe_okno = false);
// A unit from JEDNOSTK (area open).
bool OKRESL_JED(std::string& jednostka, bool lewe_okno = false, bool dalej = false);
// A department from STOISKA; with `do_dokumentu` also into DOWODY_D.STOISKO.
bool OKRESL_STOISKO(std::string& stoisko, int wiersz, int kolumna, bool do_dokumentu = false);
// Pieces or parts.
bool JAK_SPRZEDAWAC(std::string& jak);
// The unit of a grammage ("KG", "L ", "M ", "SZ"; one blank for 0).
bool WSKAZ_JEDN(core::Decimal gramatura, std::string& jednostka, std::optional<int> wiersz = std::nullopt,
                std::optional<int> kolumna = std::nullopt);
// Normalises a register name (the newer registers' form, or with `stara` the
// older ones'); a changed name is written back, beeps and fails once.
bool SPRAWDZ_SKROT(std::string& nazwa, bool stara = false);

// The register names and the group of the current shop card (area of
// rs().KARTOTEKA, GRUPY open); a group change is logged in ZM_GRUP.
void W_KASIE();

}  // namespace torva::catalogue
