// Building a table's tags from their description on the table engine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

// Records between two progress calls of a table's tag builds: a third of
// the table for the main goods tags (the common goods base MA and a shop's
// cards MA<n>), at least 1; elsewhere the largest of 2, 10, 20, 30, 100, 500
// and 1000 records that still leaves a call for every cell of the 28-cell
// bar (2 for tables under 56 records).
std::uint64_t progress_interval(const TableSpec& table, std::uint64_t records);

// Builds every tag in the table's production index (made when missing);
// the table is open exclusive. `progress` is called every `every` records
// of each build with the records read so far and the table's count.
void build_tags(xbase::Table& table, const std::vector<Tag>& tags, std::uint64_t every = 0,
                const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

}  // namespace torva::store
