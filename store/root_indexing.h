// The indexing of the common tables of the root (INDE's work): every table
// file of the root is held exclusively before any index file is erased;
// then table by table the structure is upgraded, the code errors purged,
// the empty tables filled and the tags built again.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/index_journal.h"
#include "store/schema.h"
#include "store/shop_indexing.h"

namespace torva::store {

struct RootIndexingOptions {
    std::string station;  // names the scratch tables
    TagBuilder build_tags;  // empty: built on the table engine
    std::function<void(const std::string& file)> on_table;
    // Progress of the goods cards' SKROT_2 being filled from SKROT while the
    // field is inserted (records done, records in all).
    core::Postep name_fill;
};

struct RootIndexing {
    // A table another program holds: when it was found while holding the
    // root's tables, nothing was erased and the message names it; later,
    // the run stopped there and the tables after it have no index yet.
    std::string busy_table;
    bool indexes_kept = true;
    std::vector<std::string> tables_done;
    bool ok() const { return busy_table.empty(); }
};

// Holds every table file of the root (but the journal I_K) exclusively, or names the first one
// another program has open (then nothing is held). The tables stay held
// while the returned list lives.
struct HeldTables {
    std::vector<std::unique_ptr<xbase::Table>> tables;
    std::string busy;  // the file of the first busy table
};
HeldTables hold_root_tables(const std::filesystem::path& root);

RootIndexing index_root(const std::filesystem::path& root, const Chain& chain, IndexJournal& journal,
                        const RootIndexingOptions& options);

}  // namespace torva::store
