/*
 * Builds a TableError's text from the file name and message, adding the record number and byte
 * position when each is nonzero, and keeps the kind, file, record and position beside it.
 */
#include "xbase/table_error.h"

namespace torva::xbase {

namespace {

std::string compose(const std::string& file, const std::string& message, std::uint32_t record,
                    std::uint64_t position) {
    std::string s = file + ": " + message;
    // Zero stands for none here, so file "a.dbf", message "bad", record 7 and position 0 give
    // "a.dbf: bad (record 7)".
    if (record) s += " (record " + std::to_string(record) + ")";
    if (position) s += " (byte " + std::to_string(position) + ")";
    return s;
}

}  // namespace

TableError::TableError(Kind kind, std::string file, std::string message, std::uint32_t record,
                       std::uint64_t position)
    : std::runtime_error(compose(file, message, record, position)),
      kind_(kind),
      file_(std::move(file)),
      record_(record),
      position_(position) {}

}  // namespace torva::xbase
