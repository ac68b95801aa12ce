// The goods cards a shop created in a period, counted by goods group,
// supplier or producer, with the operator who created each.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

struct ZalozonaKarta {
    std::string kod, nazwa, data;  // data "yyyymmdd" from the stamp KIEDY
    std::string operator_;         // the creating operator's name ("" when unknown)
};
struct GrupaZalozonych {
    std::string klucz, nazwa;  // "GRUPA NIEZNANA", "DOSTAWCA NIEZNANY" or "PRODUCENT NIEZNANY" when not found
    std::vector<ZalozonaKarta> karty;
};

// KODY_ZALOZONE: the current shop's cards whose stamp KIEDY dates them in
// od..do_, grouped by `uklad` (1 goods group, 2 supplier, 3 producer), the
// groups by name. Nothing when the cards cannot be opened.
std::optional<std::vector<GrupaZalozonych>> karty_zalozone(const std::string& od, const std::string& do_, int uklad);

// KIEDY_KARTOTEKI: the period, the grouping, the groups with their counts and
// a group's cards (KODY2_ZALOZONE) with the operator below.
void KIEDY_KARTOTEKI();

}  // namespace torva::stock
