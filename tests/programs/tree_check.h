// The check of a shop's tables after a program test's run: the parts of the
// shared tree check that goods codes and stock figures need (the running
// stock, every row under its card's own code text, the cards' book and
// counted stock, and, for trees whose only issues are register sales, the
// shop header's issue value against the posted sales).
#pragma once

#include "core/decimal.h"
#include "tests/tree_check/tree_check.h"

#include <filesystem>
#include <string>
#include <vector>

namespace torva::zirezu::testing {

struct WynikDrzewa {
    std::vector<std::string> bledy;  // one line per disagreement
    core::Decimal rozchod{0, 2};     // the posted sales' value (VEDUV rows after DATAR)
    std::string raport() const {
        std::string r;
        for (const auto& b : bledy) r += b + "\n";
        return r;
    }
};

// `sklep` the shop's folder, `n` its number. `naglowek`: also compare the
// header's ROZCHOD and WARTOSCK with the posted sales since the stocktaking date.
inline WynikDrzewa sprawdz_drzewo(const std::filesystem::path& sklep, int n, bool naglowek = true) {
    WynikDrzewa w;
    auto dodaj = [&](const std::vector<std::string>& b) { w.bledy.insert(w.bledy.end(), b.begin(), b.end()); };
    dodaj(torva::testing::sprawdz_stany(sklep, n));
    dodaj(torva::testing::sprawdz_karty(sklep, n));
    const auto r = torva::testing::sprawdz_rozchod_okresu(sklep, n);
    w.rozchod = r.rozchod;
    if (naglowek) dodaj(r.bledy);
    return w;
}

}  // namespace torva::zirezu::testing
