// The check of a whole tree that the kill tests and the end-to-end tests end
// with: each part says what it found wrong, one text line per fault (empty:
// the part holds). Every figure is worked out here from the records, apart
// from the routines under test.
//
// - indeksy: every tag of every table with a production index in the
//   directory walks the same records in the same order as the same tag
//   built afresh from the records (a copy reindexed);
// - stany: each goods item's running stock STAN in the shop's stock
//   operations OB<n> equals what its rows give in order from its last count
//   (rows P/p add ILOSC, R/r subtract, S/s add; the chain restarts with the
//   count rows of the shop header's stocktaking date DATAR);
// - karty: every stock row of an item carries its card's own code text (the
//   rows found by the code's key, whatever its form), and each card's book
//   stock ILOSCK2 and counted stock ILOSCP2 equal what its rows give since
//   the stocktaking date;
// - rozchod_okresu: the shop header's ROZCHOD equals the posted register
//   sales since the stocktaking date (rows "r" of VEDUV, ILOSC x CENA_D to
//   the grosz), and WARTOSCK equals WARTOSCP + PRZYCHOD - ROZCHOD (for trees
//   whose only issues are register sales);
// - historia: no line of HISTORIA twice (date, register, receipt, time,
//   position among the records not deleted);
// - dokumenty: each document header of the shop equals the sum of its rows
//   (the system's own document check over all dates);
// - naglowek_dnia: the shop header's issue values moved, since `przed`, by
//   the value of the posted register sales of the date (rows "r" of
//   VEDUV, ZWROT, KAUCJ, SKUP: ILOSC x CENA_D to the grosz, services apart).
//
// The tree's run state must be set for the shop (core::ZMIENNE) where a
// part needs it (dokumenty). Tables are opened read-only, outside the work
// areas, and closed again.
#pragma once

#include "core/decimal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace torva::testing {

std::vector<std::string> sprawdz_indeksy(const std::filesystem::path& katalog);
std::vector<std::string> sprawdz_stany(const std::filesystem::path& katalog_sklepu, int sklep);
std::vector<std::string> sprawdz_karty(const std::filesystem::path& katalog_sklepu, int sklep);

struct RozchodOkresu {
    std::vector<std::string> bledy;
    core::Decimal rozchod{0, 2};  // the posted sales' value
};
RozchodOkresu sprawdz_rozchod_okresu(const std::filesystem::path& katalog_sklepu, int sklep);

std::vector<std::string> sprawdz_historie(const std::filesystem::path& katalog_sklepu);
std::vector<std::string> sprawdz_dokumenty();

// The shop header's issue values (ROZCHOD, WARTOSCK, PRAWDA).
struct NaglowekSklepu {
    core::Decimal rozchod{0, 2}, wartosck{0, 2}, prawda{0, 2};
};
NaglowekSklepu naglowek_sklepu(const std::filesystem::path& katalog_sklepu, int sklep);
std::vector<std::string> sprawdz_naglowek_dnia(const std::filesystem::path& katalog_sklepu, int sklep,
                                               const std::string& data, const NaglowekSklepu& przed);

// indeksy of the root and of the shop, stany, historia and dokumenty of the
// shop `sklep` (the run state set for it).
std::vector<std::string> sprawdz_drzewo(const std::filesystem::path& korzen, int sklep);

}  // namespace torva::testing
