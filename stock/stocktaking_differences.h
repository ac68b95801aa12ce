// The differences of a shop's last stocktaking: per goods group the cards
// whose counted quantity differs from the book quantity and the value of
// the differences at the frozen retail prices, and the cards themselves.
#pragma once

#include "core/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

struct RoznicaKarty {
    std::uint32_t rekord = 0;  // the card's record
    std::string kod, nazwa, grupa;
    core::Decimal cena{0, 2};                                       // CENA_ID
    core::Decimal ksiegowa{0, 3}, spisana{0, 3}, roznica{0, 3};     // ILOSCK1, ILOSCP2, counted - book
    core::Decimal wartosc{0, 2};                                    // difference x price
};

struct GrupaRoznic {
    std::string numer, nazwa;  // "TOWARY BEZ GRUPY" for the cards of no known group
    int ile = 0;               // cards with a difference
    core::Decimal wartosc{0, 2};
    std::vector<RoznicaKarty> karty;
};

// The current shop's cards with a counted or a book quantity (both 0 never
// listed), grouped by goods group (GR_ROZNICE + GRUPY, by number). Nothing
// when a table cannot be opened.
std::optional<std::vector<GrupaRoznic>> roznice_w_grupach();

// ROZNICE_REMANENTOWE: "JAKI UKŁAD ?" by groups (ROZNICE_W_GRUPIE) or all
// goods (POZYCJE_ROZNIC), the cards' list with its sort orders (POZ_ROZNIC),
// a card's turnover and the printout.
void ROZNICE_REMANENTOWE();

}  // namespace torva::stock
