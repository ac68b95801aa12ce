/*
 * Offers drive A, and also drive B when the station's drive list has one, in a centred menu, and
 * stores the choice in DROGA.
 */
#include "core/diskette_drive.h"

#include <algorithm>

#include "core/print_choice.h"
#include "core/run_state.h"

namespace torva::core {

namespace {

// The station's drives (LISTA_DYSKOW, entries such as "B:\") include B.
bool ma_stacje_b() {
    const auto& dyski = rs().LISTA_DYSKOW;
    return std::any_of(dyski.begin(), dyski.end(),
                       [](const std::string& d) { return !d.empty() && (d[0] == 'B' || d[0] == 'b'); });
}

}  // namespace

void KTORA_ST() {
    WyborDruku w;
    if (ma_stacje_b()) {
        w.tytul = "STACJA DO KOPIOWANIA";
        w.pozycje = {" STACJA \"A\" ", " STACJA \"B\" "};
    } else {
        w.pozycje = {" DO KOPIOWANIA STACJA \"A\" "};
    }
    // Centred on the screen.
    int width = 0;
    for (const auto& p : w.pozycje) width = std::max(width, static_cast<int>(p.size()));
    width = std::max(width, static_cast<int>(w.tytul.size())) + 2;
    w.top = 10;
    // For the one-position menu the width is 26 + 2 = 28 and the left column is (80-28)/2 = 26.
    w.left = (80 - width) / 2;
    int wybor = wybierz_pozycje(w);
    // The menu returns 0 on leaving, otherwise the position's 1-based number.
    rs().DROGA = wybor == 0 ? "" : wybor == 1 ? "A" : "B";
}

}  // namespace torva::core
