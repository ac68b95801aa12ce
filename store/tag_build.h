// Building a table's tags from their description on the table engine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

// Builds every tag in the table's production index (made when missing);
// the table is open exclusive. `progress` is called every `every` records
// of each build with the records read so far and the table's count.
void build_tags(xbase::Table& table, const std::vector<Tag>& tags, std::uint64_t every = 0,
                const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

}  // namespace torva::store
