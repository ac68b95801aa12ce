// The error of the table layer: what went wrong, with the file, the record
// and the byte position where they are known.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torva::xbase {

class TableError : public std::runtime_error {
 public:
    enum class Kind {
        NotFound,   // the file is not there
        Corrupt,    // the file is not a table we can read
        Io,         // the system refused a read or a write
        Usage,      // a bad call: unknown field, no current record, value does not fit
    };

    // record and position are 0 when they do not apply.
    TableError(Kind kind, std::string file, std::string message, std::uint32_t record = 0,
               std::uint64_t position = 0);

    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    std::uint32_t record() const { return record_; }
    std::uint64_t position() const { return position_; }

 private:
    Kind kind_;
    std::string file_;
    std::uint32_t record_;
    std::uint64_t position_;
};

}  // namespace torva::xbase
