// The indexing of one shop directory (the shop part of INDE_S): a rebuild
// that an earlier run left unfinished is finished first; every table
// of the shop is held exclusively before anything is erased; then the old
// index files go, and table by table the structure is upgraded, old data
// purged, new fields filled and the tags built again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/table_rebuild.h"
#include "store/document_seals.h"
#include "store/index_journal.h"
#include "store/readout_trim.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::store {

// Builds a table's tags (the table is open exclusive, its old index gone),
// with a progress call every `every` records of each build
// (progress_interval).
using TagBuilder = std::function<void(xbase::Table& table, const std::vector<Tag>& tags, std::uint64_t every)>;

struct ShopIndexingOptions {
    sys::Date today;
    std::string station;         // the work station: names its scratch tables
    bool purchase_recount = false;  // the purchase values of every day, as asked by the operator
    TagBuilder build_tags;  // empty: built on the table engine
    // Called before each table's step with the table's file (progress).
    std::function<void(const std::string& file)> on_table;
    // Progress of the goods cards' SKROT_2 being filled from SKROT while the
    // field is inserted (records done, records in all).
    core::Postep name_fill;
    // The readout import's view, for the readout trim: whether the import
    // has read the file up to this line. Without it the readout files are
    // left as they are.
    ReadByImport in_history;
};

struct ShopIndexing {
    // A table that another program holds: the run stopped; when it was
    // found before anything was erased, the old indexes are all in place.
    std::string busy_table;
    bool indexes_kept = true;  // nothing was erased (busy_table found first)
    std::vector<SealMismatch> changed_documents;  // kept, to be shown
    std::vector<std::string> files_left;          // in use, not erased or trimmed
    std::vector<std::string> tables_done;
    bool ok() const { return busy_table.empty(); }
};

ShopIndexing index_shop(const std::filesystem::path& root, const std::filesystem::path& shop_dir, const Chain& chain,
                        const Shop& shop, IndexJournal& journal, const ShopIndexingOptions& options);

}  // namespace torva::store
