/*
 * Each call turns an offset and length into an open-file-description fcntl lock request through
 * make_flock, which rejects ranges the kernel cannot express. It then repeats the fcntl call while
 * it is interrupted. A conflict is kept apart from other failures: try_lock_range answers false
 * for it, while other failures throw SysError with the range in the message.
 */
#include "sys/range_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <limits>
#include <string>

#include "sys/error.h"

namespace torva::sys {

namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

std::string describe(const char* what, int fd, std::uint64_t offset, std::uint64_t length) {
    return std::string(what) + " of " + std::to_string(length) + " byte(s) at " + std::to_string(offset) +
           " on descriptor " + std::to_string(fd);
}

struct flock make_flock(short type, std::uint64_t offset, std::uint64_t length, int fd, const char* what) {
    // Zero lengths and ranges past the largest off_t are refused. The length test subtracts
    // instead of adding, so nothing overflows: at offset kMaxOffset a length of 1 passes but 2
    // does not.
    if (length == 0 || offset > kMaxOffset || length > kMaxOffset - offset + 1)
        throw SysError(describe(what, fd, offset, length) + " (range out of bounds)", {}, EINVAL);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // offset + length == 2^63 cannot be told to the kernel as a length; 0 means "to the end".
    fl.l_len = length == kMaxOffset - offset + 1 ? 0 : static_cast<off_t>(length);
    fl.l_pid = 0;  // required for open-file-description locks
    return fl;
}

// Shared requests become read locks and exclusive ones write locks.
short lock_type(LockKind kind) { return kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK; }

}  // namespace

bool try_lock_range(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind) {
    struct flock fl = make_flock(lock_type(kind), offset, length, fd, "lock");
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        // fcntl may report a conflicting lock as either EAGAIN or EACCES.
        if (errno == EAGAIN || errno == EACCES) return false;
        if (errno != EINTR) throw SysError(describe("lock", fd, offset, length), {}, errno);
    }
}

void lock_range_wait(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind) {
    struct flock fl = make_flock(lock_type(kind), offset, length, fd, "lock");
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) return;
        if (errno != EINTR) throw SysError(describe("lock (waiting)", fd, offset, length), {}, errno);
    }
}

void unlock_range(int fd, std::uint64_t offset, std::uint64_t length) {
    struct flock fl = make_flock(F_UNLCK, offset, length, fd, "unlock");
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
        if (errno != EINTR) throw SysError(describe("unlock", fd, offset, length), {}, errno);
}

bool range_is_locked_by_other(int fd, std::uint64_t offset, std::uint64_t length, LockKind kind) {
    struct flock fl = make_flock(lock_type(kind), offset, length, fd, "lock probe");
    while (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        if (errno != EINTR) throw SysError(describe("lock probe", fd, offset, length), {}, errno);
    // F_OFD_GETLK rewrites fl with a lock that would block the request, or sets l_type to F_UNLCK
    // when none would.
    return fl.l_type != F_UNLCK;
}

}  // namespace torva::sys
