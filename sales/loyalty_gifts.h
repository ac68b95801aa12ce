// Gifts for loyalty points: a shop's gift list LISTA_P, the gifts handed
// out (PREZENTY, and a gift record in the shop's KARTY_NR: register blank,
// receipt "PKT.", the points split into PUNKTY_W x 10000 + PUNKTY_S) and
// their return.
#pragma once

#include <string>
#include <string_view>

namespace torva::sales {

// The card a gift concerns: its code (PUNKTY.KOD) and its full number.
struct KartaPunktow {
    std::string kod, kod_k;
};

// WYDAJ_PREZENT(1, row): a gift of the shop named by the row's first 16
// characters handed out to the card, taken from the shop's gift list; a
// gift worth more than the card has left is refused. WYDAJ_PREZENT(2, row):
// the gifts handed out to the card in that shop, F5 returning one. Either
// changes everything or nothing (each lock waits 5 s). True when the card's
// points changed.
bool WYDAJ_PREZENT(int tryb, std::string_view wiersz, const KartaPunktow& karta);

}  // namespace torva::sales
