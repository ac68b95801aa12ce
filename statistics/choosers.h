// Two small screen pieces that the statistics share.
//
//   int n = WYBOR_MENU(" ZESTAWIENIE", {" WG GRUP", " WG DOSTAWCÓW"}, 20);
//   if (n == 0) return;                       // Esc or F10
//
//   core::ZachowanyObszar pudlo(0, 0, 4, 13); // or keep CZEKAJ's saved area
//   CZEKAJ();                                 // the box, its bar empty
//   for (i = 0; i < n; ++i) { ...; CZEKAJ_POSTEP(i + 1, n); }
#pragma once

#include "core/screen_kit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace torva::statistics {

// A titled chooser in a box at the top left (the title over a rule, the
// items under it, `szerokosc` the width inside the frame, at least the
// longest text): the chosen position from 1, 0 on Esc or F10. The screen
// is put back.
int WYBOR_MENU(const std::string& tytul, const std::vector<std::string>& pozycje, int szerokosc, int start = 1);

// The wait box at the top left: `tekst` centred on row 1 and an empty bar of
// `szerokosc` cells on row 3 from column 1. Returns the screen under it.
core::SavedArea CZEKAJ(int szerokosc = 12, const std::string& tekst = "CZEKAJ", const std::string& kolor = "GR+/GR");

// The figures of `licz` worked out under the wait box (its width and text as
// CZEKAJ takes them); the box is taken away afterwards.
template <class F>
auto pod_czekaj(int szerokosc, const std::string& tekst, F&& licz) {
    core::SavedArea pudlo = CZEKAJ(szerokosc, tekst);
    auto wynik = licz();
    core::REST_EK(pudlo);
    return wynik;
}

// Fills the bar of the wait box in proportion to `zrobione` of `wszystkie`.
void CZEKAJ_POSTEP(std::size_t zrobione, std::size_t wszystkie, int szerokosc = 12, const std::string& kolor = "GR+/GR");

}  // namespace torva::statistics
