// Shelf price labels and price lists of chosen goods cards: character labels
// two to a row or a price list on the station's printer, or graphic labels as
// a drawing-command file for the outside print program; and the label
// settings of the parameters menu.
//
// The cards to print are listed in the operator's scratch table
// `<SCIEZKA><TYMCZASOWY>.DBF`: `REKORD` the record number of a card (0 =
// skipped) and, for callers printing at their own prices, `CENA_AUTO`.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::catalogue {

// Without own prices: the cards marked in the label-marking table
// `<STACJA>.DBF` (working directory) are copied into the scratch table and
// printed at the retail prices of the current shop's cards. With own prices:
// the caller has the scratch table open under the alias TYMCZASOWY (with
// `CENA_AUTO`) and the cards under the alias `karty`. A choice window lists
// the cards (F2 labels, F5 price list, F8 drops a line, F10 nothing); the
// scratch table is erased at the end in every case.
void WYDRUK_CENOWEK(bool wlasne_ceny = false, std::string_view karty = "MA");

// Labels of the given cards (record numbers of the table open under `karty`)
// at the given prices: the scratch table is made with `REKORD` and
// `CENA_AUTO`, opened under TYMCZASOWY, and WYDRUK_CENOWEK(true) runs. The
// selected work area is kept.
struct CenowkaKarty {
    std::uint32_t rekord = 0;
    core::Decimal cena;
};
void WYDRUK_CENOWEK_LISTY(const std::vector<CenowkaKarty>& lista, std::string_view karty);

// Graphic labels of the scratch table open under TYMCZASOWY over the cards
// open under `karty`: `<STACJA>.TXT` written and handed to the print program.
// False when the file cannot be made (after its message) or nothing prints.
bool CENOWKI_WIN(std::string_view karty = "MA");

// The unit after a number in a name in lower case: "MLEKO 2 L 1 KG" stays,
// "CUKIER 1 KG" -> "CUKIER 1 kg", "OCET 5 G" -> "OCET 5 g".
std::string ZAMIEN_JEDNOSTKI(std::string_view nazwa);

// " PARAMETRY WYDRUKU CENÓWEK ": the label size (CENOWKI.QL) and what a
// graphic label shows (LOGO.QL, D_CENA.QL).
void USTAW_CENOWKI();
// A logo file name as typed: upper case and trimmed in place; true when it
// ends in ".BMP" or ".JPG" and exists (else a message).
bool SPRAWDZ_LOGO(std::string& nazwa);
// Whether price lists carry the price per unit of grammage (CENNIK_P.QL).
void PRZELICZNIK_NA_CENNIKU();

// --- pieces -----------------------------------------------------------------

// One card to print.
struct Cenowka {
    std::string nazwa, kod, kod_kasa, jednostka, gram;
    core::Decimal cena;
};

// The label settings of the working directory.
struct UstawieniaCenowek {
    int szerokosc = 65, wysokosc = 40;  // CENOWKI.QL (defaults when out of range)
    int tryb = 0;                       // 0 plain, 1 logo, 2 large price
    std::string logo;                   // mode 1: the picture file
    bool kod_przy_cenie = false;        // "KOD" in D_CENA.QL
    std::optional<std::pair<double, double>> etykieta;  // ETYKIETY.QL: x, y of single labels
};
UstawieniaCenowek ustawienia_cenowek();

// The drawing-command file of graphic labels for these cards.
std::string rysunek_cenowek(const std::vector<Cenowka>& karty, const UstawieniaCenowek& u);

}  // namespace torva::catalogue
