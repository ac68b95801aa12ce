// Structure upgrades of existing tables, and the recovery of upgrades that
// were stopped, all through the one rebuild helper: a record is never lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/table_rebuild.h"
#include "store/schema.h"

namespace torva::store {

enum class UpgradeOutcome {
    Missing,   // no such table
    UpToDate,  // nothing to change
    Rebuilt,   // rebuilt with the new structure, every record carried over
    Busy,      // another program holds it: left for a later run
};

struct Upgrade {
    UpgradeOutcome outcome = UpgradeOutcome::Missing;
    std::uint64_t records = 0;  // records carried over
};

// The structure of a table file as {name, type, length, decimals}; nothing
// while another program holds it exclusively. A missing file throws, and so
// does a field list that names a field twice unless `repeated_names`.
std::optional<std::vector<Field>> table_structure(const std::filesystem::path& dbf, bool repeated_names = false);

// Brings the table to the structure that the upgrades of `stage` give it
// (upgraded_structure). A ".DB" left beside it by a stopped rebuild is
// taken in first. A table whose upgrades repair a field list naming a field
// twice has its structure changed through the structure-extended table
// CLIP.DBF of the home, where the later entries of such a name are deleted;
// the table is then rebuilt from what is left, each field keeping the values
// of the first entry of its name. CLIP.DBF is erased afterwards.
// `conversion`: its przeksztalc and postep are used for the rebuild.
Upgrade upgrade_table(const std::filesystem::path& home, const TableSpec& table, Stage stage,
                      const Chain& chain, const Shop& shop = {}, const core::OpcjePrzebudowy& conversion = {});

struct Recovered {
    std::string table;  // the table's file, "XX4.DBF"
    bool busy = false;  // held by another program: left for later
};

// Takes in every ".DB" that a stopped rebuild left in a home directory for
// one of its tables: the table is created with its current structure (that
// after the indexing) and the ".DB"'s records appended, then the ".DB" goes.
// A recovered shop header gets WERSJA 6 in its record. Runs before anything
// tests a table for being missing, so that a shop whose header was being
// rebuilt is never taken for a new shop.
std::vector<Recovered> recover_rebuilds(const std::filesystem::path& home, Home which, const Chain& chain,
                                        const Shop& shop = {});

}  // namespace torva::store
