// One DBF table file: its header and structure, and its records as raw bytes.
//
// The file knows nothing of locks or indexes; the table above it takes the
// locks and keeps the tags right. In shared use the number of records is
// taken from the size of the file, since another process may have appended.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sys/share.h"

namespace torva::xbase {

// A field as a caller asks for it: {name, type, length, decimals}.
struct FieldSpec {
    std::string name;
    char type = 'C';
    std::uint32_t length = 0;
    std::uint32_t decimals = 0;
};

// A field as the file has it.
struct FieldInfo {
    std::string name;  // upper case
    char type;
    std::uint32_t length;
    std::uint32_t decimals;  // always 0 for C
    std::uint32_t offset;    // inside the record; byte 0 is the delete flag
};

struct DbfHeader {
    std::uint8_t version = 0x03;
    int year = 0, month = 0, day = 0;  // date of the last update
    std::uint32_t record_count = 0;
    std::uint32_t header_length = 0;
    std::uint32_t record_length = 0;
    std::uint8_t flags = 0;
    std::uint8_t code_page = 0;
    std::vector<FieldInfo> fields;
};

// Reads a header from the first bytes of a file (at least header_length of
// them, or the whole file when shorter). Throws TableError(Corrupt) naming
// the file when the bytes cannot be a table header, or when its field list
// names a field twice, unless `repeated_names` lets such a header through
// (a repair of that table: see TableOptions::repeated_field_names).
DbfHeader parse_dbf_header(std::string_view bytes, const std::string& file, bool repeated_names = false);

// The structure of a new table: checked names, types and lengths.
// Throws TableError(Usage) for a structure that cannot be written.
DbfHeader make_dbf_header(const std::vector<FieldSpec>& fields, const std::string& file);

// The header bytes (header_length of them) of h.
std::string encode_dbf_header(const DbfHeader& h);

// The structure of h as {name, type, length, decimals}.
std::vector<FieldSpec> field_specs(const DbfHeader& h);

class DbfFile {
 public:
    struct Opened {
        sys::OpenStatus status = sys::OpenStatus::NotFound;
        std::unique_ptr<DbfFile> file;
    };

    // Opens shared (others may open it too, shared) or exclusive. Busy when
    // another holder denies it; throws TableError(Corrupt) for a bad header
    // (a repeated field name too, unless `repeated_names`).
    static Opened open(const std::filesystem::path& path, bool shared, bool read_only = false,
                       bool repeated_names = false);
    // Creates (or replaces) a table and keeps it open exclusive; a file whose
    // header cannot be written (a full disk) is removed, and the error thrown.
    static Opened create(const std::filesystem::path& path, const std::vector<FieldSpec>& fields);

    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }
    const DbfHeader& header() const { return header_; }
    bool shared() const { return shared_; }
    bool read_only() const { return read_only_; }
    int fd() const { return file_.fd(); }

    // The number of records as last known; refresh_count() asks the file
    // (shared use) and returns the new count.
    std::uint32_t count() const { return header_.record_count; }
    std::uint32_t refresh_count();
    // Shared use under the table's whole-file lock: no other process can
    // append (an append needs the new record's lock), so the count is ours
    // and refresh_count() need not ask the file. Records rewritten inside
    // the file meanwhile are gathered and reach it together (write_held),
    // at the latest when the hold ends.
    void set_held(bool held);
    // The file may have been given other bytes from outside (a dead unit of
    // work undone): the count is asked of the file again, and the mapping,
    // which shows the file's bytes as they are, goes only when the file is
    // now shorter than it.
    void reload();
    // Writes the records gathered under the hold, each run of neighbours in
    // one write; a failed write keeps them for another try.
    void write_held();
    // What is gathered and not yet written (records under the hold, new
    // records of exclusive use, a header to rewrite) is dropped unwritten:
    // the unit of work that wrote it failed and gives the file its bytes
    // back. reload_whole() then takes the count from the file.
    void abandon();
    // After the file was given its bytes back from outside: the mapping
    // goes and the count is the whole records the file holds, in either use.
    void reload_whole();

    // Reads record recno (1-based) into buf (record_length bytes). Straight
    // from the mapping where nothing gathered stands in for the record and
    // the mapping holds it (a step through the table), else read_other().
    void read(std::uint32_t recno, char* buf) const {
        if (held_at_.empty() && (recno <= on_disk_ || tail_.empty())) {
            const std::uint64_t at = record_offset(recno);
            if (at + header_.record_length <= map_length_) {
                std::memcpy(buf, map_ + at, header_.record_length);
                return;
            }
        }
        read_other(recno, buf);
    }
    // Reads n records from first on into buf (n * record_length bytes), with
    // plain reads rather than through the mapping.
    void read_many(std::uint32_t first, std::uint32_t n, char* buf);
    void write(std::uint32_t recno, const char* buf);
    // Writes buf as the record after the last one and returns its number.
    // In shared use the caller holds the append lock and has just taken the
    // count from the file (refresh_count); the header is rewritten at once.
    std::uint32_t append(const char* buf);
    // Exclusive use: counts one more record without writing it yet; the
    // caller writes it (write) before anything else reads or flushes.
    // New records at the end are gathered and reach the file together (at
    // the latest on flush_header, sync, truncate or close).
    std::uint32_t reserve();

    // Rewrites the header's count and date (and the EOF byte after the last
    // record) when something changed since the last time.
    void flush_header();
    // True when flush_header() has something to write.
    bool header_dirty() const { return header_dirty_; }
    void set_flags(std::uint8_t flags);
    // Cuts the table to its first n records (ZAP is 0).
    void truncate(std::uint32_t n);
    void sync();

 private:
    DbfFile(sys::File file, std::filesystem::path path, DbfHeader header, bool shared, bool read_only);
    std::uint64_t record_offset(std::uint32_t recno) const {
        return header_.header_length + std::uint64_t(recno - 1) * header_.record_length;
    }
    void read_other(std::uint32_t recno, char* buf) const;
    void write_count_and_date();
    void write_tail();
    const char* mapped(std::uint64_t end) const;
    void unmap() const;

    sys::File file_;
    std::filesystem::path path_;
    std::string name_;
    DbfHeader header_;
    bool shared_;
    bool read_only_;
    bool header_dirty_ = false;
    bool held_ = false;  // see set_held()
    std::string scratch_;
    // Under the hold: rewritten records not yet written, and where each
    // record's bytes lie in held_bytes_.
    std::string held_bytes_;
    std::unordered_map<std::uint32_t, std::size_t> held_at_;
    std::uint64_t held_size_ = 0;  // the records' end in the file when the hold began
    // Exclusive use: records after the first on_disk_ ones, not yet written.
    std::string tail_;
    std::uint32_t on_disk_ = 0;
    // Reads go through a read-only mapping of the file where they can.
    mutable const char* map_ = nullptr;
    mutable std::uint64_t map_length_ = 0;  // bytes of the file that are mapped
    mutable std::uint64_t map_slack_ = 0;   // mapped room after them
};

}  // namespace torva::xbase
