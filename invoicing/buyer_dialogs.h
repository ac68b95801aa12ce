// The buyer dialogues of the invoices: the search, the new-buyer form, the
// buyer shown and corrected, the recipient question.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::invoicing {

// POSZUKIWA_: the search over ODBIORCA (alias ODBIORCA). The chosen or new
// buyer's record, or 0 after Esc (`gora` set when a new-buyer form was
// cancelled or left empty).
std::uint32_t POSZUKIWA_(bool* gora = nullptr);

// SZUKAJ_PO_FRAGMENCIE: lists the matches in the chooser "DANE KONTRAHENTA"
// and positions the table on the chosen one; 0 when nothing was chosen.
std::uint32_t SZUKAJ_PO_FRAGMENCIE(std::string_view tekst, bool po_nip);

// NOWY_ODBIORCA: the new-buyer form; the record of the buyer chosen or
// registered, 0 when cancelled.
std::uint32_t NOWY_ODBIORCA();

// DANE_ODB: the current buyer on rows 2 to 6.
void DANE_ODB();

// DODATKOWE_DANE_ODBIORCY: the recipient flag of the current buyer (held
// by the caller): asked only when both extra lines are filled, else cleared.
void DODATKOWE_DANE_ODBIORCY();

// The correction of the current buyer under its record lock; false when the
// lock was not had or the form was left with Esc.
bool KOREKTA_ODBIORCY();

// The registry look-up's fill of a form (POBIERZ_KONTRAHENTA), installed by
// the program when the look-up is there: number, name and address widths
// as the form has them.
struct FormularzKontrahenta {
    std::string* nazwa;
    std::string* adres;
    std::string* numer;
};

}  // namespace torva::invoicing
