// Where the byte-range locks of a table and its index sit.
//
// Every program on one directory tree must use the same scheme, or their
// locks silently miss each other. The scheme is one setting of the run
// (VFP by default, the scheme of the CDX engines). Under VFP the offsets of
// a table depend on whether it has a production index (header byte 28), so
// they are computed from the header each time.
#pragma once

#include <cstdint>

namespace torva::xbase {

enum class LockScheme { Vfp, Clipper, Comix };

struct LockRange {
    std::uint64_t offset;
    std::uint64_t length;
};

// The scheme of this run. Defaults to Vfp.
LockScheme lock_scheme();
void set_lock_scheme(LockScheme scheme);

// Locks on the table file. has_production_index is header byte 28 bit 0x01.
struct TableLockLayout {
    LockScheme scheme;
    bool has_production_index;
    std::uint32_t header_length;
    std::uint32_t record_length;

    LockRange record(std::uint32_t recno) const;
    LockRange file() const;
    LockRange append() const;
};

// The lock byte of an index file: writers lock it exclusively, readers
// shared. Under the COMIX scheme readers take one byte of a pool (slot in
// 0..65535) and writers the whole pool.
LockRange lock_range_of_index(LockScheme scheme, bool writer, std::uint32_t reader_slot = 0);

}  // namespace torva::xbase
