// Byte-range locks for the table engine.
//
// Open-file-description locks (F_OFD_*): they belong to the open descriptor,
// not to the process, so closing another descriptor of the same file does not
// drop them, and they conflict with other processes' classic POSIX locks, so
// other xBase engines see them. Locks of one descriptor never conflict with
// each other; two opens of one file in the same process do conflict.
// Offsets run up to 2^63-1; offset + length must not pass 2^63. An exclusive
// lock needs a descriptor open for writing. Failures other than a conflict
// throw SysError.
#pragma once

#include <cstdint>

namespace torva::sys {

enum class LockKind { Shared, Exclusive };

// Takes the lock at once or returns false when another holder conflicts.
bool try_lock_range(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind);
// Waits until the lock is granted.
void lock_range_wait(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind);
// Releases whatever this descriptor holds in the range.
void unlock_range(int fd, std::uint64_t offset, std::uint64_t length);
// True when another holder's lock would keep `kind` from being granted on the range.
bool range_is_locked_by_other(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind);

}  // namespace torva::sys
