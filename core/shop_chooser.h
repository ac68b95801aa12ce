// The shop chooser: the shop list in a narrow box on the left edge, the
// operator picks a shop among those the action admits (or all of them where
// the action allows it), and the chosen shop's name goes on the top line.
// Also the operators' shops: which shops' deliveries an operator may register.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// The answer of the chooser for "all shops".
inline constexpr int kWszystkieSklepy = 100;

// Index (1-based) into TAB_S of the chosen shop, kWszystkieSklepy for all
// shops, 0 when the operator leaves. `maska` 1..4 picks the CZYNNE list of
// the shops that can be chosen; `ograniczaj` also skips the window when the
// mask admits at most one shop.
int WYBIERZ_SKLEP(bool ograniczaj = false, bool wszystkie = false, int maska = 1, int start = 1);

// Whether the logged-in operator may register deliveries of the shop
// (number as text); shows why not.
bool DOBRY_SKLEP_OPERATORA(std::string_view numer);

// The editor of the operators' shops: for each active operator the shops
// (not computerised) whose deliveries he may register.
void ZIREZU_OPERATORA();

// The table of the operators' shops, made when missing; false when it cannot be made.
bool utworz_op_skl();

}  // namespace torva::core
