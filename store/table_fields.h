// What the indexing runs ask of a table before and after its upgrade: its
// fields as a schema list, whether one of them is there, and the table
// opened for this run alone.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

// The table's fields in their order.
std::vector<Field> fields_of(const xbase::Table& t);

// True when `fields` holds a field named `name`.
bool has_field(const std::vector<Field>& fields, std::string_view name);

// The table opened exclusively, or null when anyone else holds it (or it
// cannot be opened at all). `repeated_names` opens a table whose field list
// names a field twice, for its repair.
std::unique_ptr<xbase::Table> open_exclusive(const std::filesystem::path& dbf, bool repeated_names = false);
// The same for a table about to be reindexed: its index is left closed (a
// damaged one does not stop the indexing that mends it) and writes go
// without it until the new index is built.
std::unique_ptr<xbase::Table> open_for_indexing(const std::filesystem::path& dbf, bool repeated_names = false);
// Builds the tags through `build` into a new production index of the table
// and puts it in place whole (xbase::Table::begin_index_rebuild).
void rebuild_index(xbase::Table& table, const std::function<void()>& build);

}  // namespace torva::store
