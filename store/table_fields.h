// What the indexing runs ask of a table before and after its upgrade: its
// fields as a schema list, whether one of them is there, and the table
// opened for this run alone.
#pragma once

#include <filesystem>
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

}  // namespace torva::store
