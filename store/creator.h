// Making missing tables from their description: the structure at creation,
// the seed rows and the tags made at creation. An existing table is never replaced or emptied, whoever
// made it in the meantime.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

// The table's file under its home directory (the root, or a shop directory).
std::filesystem::path table_file(const std::filesystem::path& home, const TableSpec& table,
                                 int shop_number = 0);

// True when the table's DBF file is there (in any letter case).
bool table_exists(const std::filesystem::path& home, const TableSpec& table, int shop_number = 0);

// The shop directories of the root: its sub-directories whose names begin
// with "S_", upper case, in byte order.
std::vector<std::string> shop_directories(const std::filesystem::path& root);

// Creates the table when it is missing and returns true; false when it was
// there already (then it is left as it was). The new table is built under a
// name of its own and renamed into place only when whole, so another
// station creating the same table at the same time loses nothing.
// `short_code` is the shop's short code for the header's seed row.
bool create_table(const std::filesystem::path& home, const TableSpec& table, const Chain& chain,
                  const Shop& shop = {}, std::string_view short_code = {});

// Appends the table's seed rows to an open table ("{n}" the shop number,
// "{short}" the short code).
void write_seed_rows(xbase::Table& table, const TableSpec& spec, int shop_number = 0,
                     std::string_view short_code = {});

}  // namespace torva::store
