// What the package benchmarks (the transfer and the merge) share: the head
// office's tables of shop 1 that a package reaches, the head office tree
// made empty as its creator and the shop indexing leave it, the shop side's
// tables with shop 1's header row, and two small field writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "sim/package/shop_package.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "xbase/table.h"

namespace torva::bench {

inline const std::vector<std::string> kTabelePaczki = {
    "XX{n}",    "MA{n}",    "OB{n}",    "DOWODY",   "KODY",     "HISTORIA", "GODZINY", "KASY",    "DOBY",
    "DOBY_VAT", "KASA",     "PRZECENY", "P_CZESC",  "PREZENTY", "RAP_FISK", "PARAGONY", "KONFIG", "ZAMIANY",
    "KARTY_NR", "KARTY",    "RABATY",   "RABAT_NR", "BRAKI_T",  "ZWROTY",   "GRUPY",   "DOSTAWCA", "KODY_DOS"};

inline void set(xbase::Table& t, const char* f, std::string_view v) { t.set_text(t.field_or_throw(f), v); }
inline void num(xbase::Table& t, const char* f, std::int64_t units, int scale) {
    core::Decimal(units, scale).to_field(t, t.field_or_throw(f));
}

// The head office in `root`: its PARAMETR, DOSTAWCA and PUNKTY, and the
// tables of kTabelePaczki of the chain's first shop (short code "SKL01") in
// root/S_1, every one empty.
inline void centrala_paczek(const std::filesystem::path& root, const store::Chain& chain) {
    for (const char* t : {"PARAMETR", "DOSTAWCA", "PUNKTY"}) {
        const store::TableSpec& s = *store::find_table(store::Home::Root, t);
        store::create_table(root, s, chain);
        store::upgrade_table(root, s, store::Stage::Start, chain);
    }
    for (const std::string& t : kTabelePaczki) {
        const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
        store::create_table(root / "S_1", spec, chain, chain.shops[0], "SKL01");
        store::upgrade_table(root / "S_1", spec, store::Stage::Indexing, chain, chain.shops[0]);
    }
}

// The shop program's side in `sklep`: the tables of kTabelePaczki as the
// shop keeps them, its header XX1 saying shop 1 "SKL01".
inline void sklep_paczek(const std::filesystem::path& sklep) {
    sim::utworz_tabele_sklepu(sklep, 1, kTabelePaczki);
    auto x = xbase::Table::open(sklep / "XX1.DBF", {.shared = false}).table;
    x->append_blank();
    set(*x, "MAGAZYN", "     1");
    set(*x, "SKROT", "SKL01");
    x->close();
}

}  // namespace torva::bench
