// " LIKWIDACJA KARTOTEK ZBĘDNYCH" of the register menu: the shop's cards
// without any stock operation are listed, the operator marks them, the
// marked goods are deleted from every register and price checker, checked
// gone, and only then their cards are deleted and their codes freed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torva::devices {

// One row of the list of cards without stock operations.
struct KartaZbedna {
    std::string kod, kod_kasa, nazwa;  // KOD_KASA blank when it equals the code
    std::uint32_t rekord = 0;
    int kody_d = 0;                    // additional barcodes marked "d" or "D"
    bool zaznaczona = false;
    bool blad = false;                 // kept: the highest code, or still in a device
};

// The whole item. `indeksuj` reindexes the current shop's tables first
// (false stops).
void KASUJ_W_KASACH(const std::function<bool()>& indeksuj);

// The key handler of its list: F2 prints, F4 marks all, F5 the current row,
// F6 clears the marks, F8 removes the marked cards, F10 and Esc leave.
int DO_KASOWANIA(int tryb, int element, int wiersz);

// Removes the marked rows from the devices and deletes their cards. False
// when it stopped before deleting any card.
bool LIKWIDUJ_Z_KASY(std::vector<KartaZbedna>& wiersze);

}  // namespace torva::devices
