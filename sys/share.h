// Share-mode opens across processes.
//
// An open takes a BSD flock on its descriptor, as other xBase engines on Linux
// do, so that we coexist with them: an exclusive open holds LOCK_EX, a shared
// or deny-write open LOCK_SH (deny-write opens are read-only descriptors).
// Conflicts show as OpenStatus::Busy at once; nothing waits here. flock locks
// belong to the open descriptor, so two opens in one process conflict too.
//
// Erasing: on Linux an open file can be unlinked under its holder. Code that
// takes "cannot be erased" as "another station holds it" uses erase_if_free,
// which erases only while it holds the file exclusively itself; opens check
// after locking that the name still leads to the file they locked, and retry
// when it was erased or replaced meanwhile.
//
// Names are resolved without regard to case (sys/files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sys/error.h"

namespace torva::sys {

enum class Share { Exclusive, Shared, DenyWrite };  // DenyWrite: read-only descriptor, LOCK_SH
enum class Access { Read, ReadWrite };

// An open file descriptor that closes itself; move-only.
class File {
 public:
    File() = default;
    File(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void close();                                          // releases the flock and byte-range locks
    const std::filesystem::path& path() const { return path_; }

    // Reads up to n bytes at offset (fewer only at the end of the file); returns the count.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t n) const;
    // Reads up to n bytes at offset into a string (shorter only at the end of the file).
    std::string read_at(std::uint64_t offset, std::size_t n) const;
    // Writes all bytes at offset.
    void write_at(std::uint64_t offset, const void* data, std::size_t n);
    void write_at(std::uint64_t offset, std::string_view bytes) { write_at(offset, bytes.data(), bytes.size()); }
    std::uint64_t size() const;                            // current size in bytes
    void truncate(std::uint64_t n);                        // sets the size
    void sync();                                           // fsync: data and size reach the disk

 private:
    int fd_ = -1;
    std::filesystem::path path_;
};

enum class OpenStatus { Ok, Busy, NotFound };  // Busy: another holder has a conflicting mode

struct OpenResult {
    OpenStatus status;
    File file;  // open only with OpenStatus::Ok
};

// Writes all n bytes at `offset` of `fd` (the file `path`): the one way the
// table engine puts bytes into its files, so that a full disk (ENOSPC,
// EDQUOT) or a failing one (EIO) reaches the caller as a SysError naming
// the file, never as a short write taken for a whole one. `action` begins
// the message.
void write_fully(int fd, const void* data, std::size_t n, std::uint64_t offset, const std::filesystem::path& path,
                 const char* action = "write at");

// Opens with the share mode; `create` makes a missing file (an existing one,
// also under another letter case, is used as it is). Other failures throw SysError.
OpenResult open_file(const std::filesystem::path& path, Access access, Share share, bool create = false);

// Turns an exclusive hold of `file` into a deny-write one (LOCK_SH): from
// then on others may open it to read, nobody exclusive, while it is held.
void share_for_reading(File& file);

// True while some open descriptor (another process, or another open of this
// one) holds the file under flock; false when it is free or missing.
bool is_held(const std::filesystem::path& path);

// Erases the file unless it is held; true when the file is gone afterwards
// (erased, or it was not there), false (nothing erased) while held.
bool erase_if_free(const std::filesystem::path& path);

}  // namespace torva::sys
