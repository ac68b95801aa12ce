// The two creators: the common tables of the root (DBF_Y) and the tables of
// one shop directory (DBF_Y_S). Both make only what is missing and upgrade
// old structures in place; neither ever empties an existing table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/schema.h"

namespace torva::store {

struct CommonCreation {
    // MA or PUNKTY could not be opened within 5 s: the program must end.
    bool must_end = false;
    std::string busy_table;
    // PUNKTY was made in this run: the chain-wide points recount is due.
    bool points_created = false;
    // Upgrades left for a later start because another program holds the table.
    std::vector<std::string> upgrades_waiting;
    std::vector<std::string> created;  // the files made, in order
};

// The work of DBF_Y in the root, with the shop list and shop directories of
// `chain`.
CommonCreation create_common_tables(const std::filesystem::path& root, const Chain& chain);

struct ShopCreation {
    // FAKTURY lacked KWOTA_3 and was put aside as FAKTURY.DB: the program
    // ends, the next start makes the table anew with the old records.
    bool must_end = false;
    // A table whose creation calls for the shop indexing was made.
    bool reindex = false;
    std::vector<std::string> created;
    std::vector<std::string> recovered;  // tables taken back from a stopped rebuild
};

// The work of DBF_Y_S for the shop directory `shop_dir` of shop `shop`, with
// the common tables it makes in `root`. `short_code` goes into a new header.
ShopCreation create_shop_tables(const std::filesystem::path& root, const std::filesystem::path& shop_dir,
                                const Chain& chain, const Shop& shop, std::string_view short_code);

// SPRAWDZ_RABATY: the shop's card and discount tables (KARTY_NR, KARTY,
// RABATY, RABAT_NR) made when missing, each with its one unnamed order. The
// shop creator calls it first; the package merge calls it too. Returns the
// files made.
std::vector<std::string> SPRAWDZ_RABATY(const std::filesystem::path& shop_dir, const Chain& chain,
                                        const Shop& shop);

// JEDNOSTK's completion by the shop creator: when the units hold no "KPL",
// the missing ones of "SZT", "KG", "L", "OP.", "KPL" (compared in upper
// case) and "m2", "m3" (compared in lower case) are appended. False when
// the table could not be opened (tried again at the next start).
bool complete_units(const std::filesystem::path& root);

}  // namespace torva::store
