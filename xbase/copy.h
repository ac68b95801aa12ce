// Copying records between tables: APPEND FROM, COPY TO and the
// structure-extended table (the field list of a table as records of
// FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3).
//
// Fields are matched by name; a field of the target that the source lacks
// stays blank, and a pair of the same name but of different types is left
// out. Records are taken from the source's top in its current order,
// passing over what it hides (deleted records, filter); a deleted record
// that is copied stays deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace torva::xbase {

using RecordCondition = std::function<bool(const Table&)>;

// Appends the source's records that meet the condition (all when empty) to
// the target; returns how many. The target is left on the last one, its
// locks released.
std::uint64_t append_from(Table& target, Table& source, const RecordCondition& condition = {});

// Creates a table at path with the source's fields (only those named, in
// that order, when names is not empty) and fills it as append_from does.
// Returns the number of records copied.
std::uint64_t copy_to(Table& source, const std::filesystem::path& path, const std::vector<std::string>& names = {},
                      const RecordCondition& condition = {});

// Writes the structure as a structure-extended table at path. A character
// field longer than 255 keeps its high length byte in FIELD_DEC, as the
// table header does.
void copy_structure_extended(const std::vector<FieldSpec>& fields, const std::filesystem::path& path);

// Reads a structure-extended table back into a field list.
std::vector<FieldSpec> read_structure_extended(Table& table);

}  // namespace torva::xbase
