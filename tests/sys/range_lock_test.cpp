/*
 * Tests the byte-range locks of sys/range_lock (try_lock_range, lock_range_wait, unlock_range and
 * range_is_locked_by_other) on single bytes and long ranges up to the last lockable byte.
 * Conflicts with other processes are checked through a Child running locker, which holds its own
 * descriptor and answers one-letter commands; conflicts within one process are checked with
 * separate descriptors. The tests show that locks taken through one descriptor never conflict with
 * each other, that locks taken through different descriptors conflict even in one process, and
 * that closing a descriptor drops only its own locks. Bad ranges and bad descriptors throw
 * SysError.
 */
#include "sys/range_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "helpers.h"
#include "sys/error.h"

using namespace torva::sys;
using torva::sys::testing::Child;
using torva::sys::testing::TempDir;
using torva::sys::testing::write_file;

namespace {

// Equals 2^63 - 1.
constexpr std::uint64_t kTop = 0x7FFFFFFFFFFFFFFFull;  // the last byte a lock can reach

// Offsets the lock schemes use: the low and high scheme bases and a record byte
// beyond 4 GiB.
const std::uint64_t kOffsets[] = {0, 0x7FFFFFFE, 0x100000005ull, 0x7F00000000000000ull, kTop};

// Opens for reading and writing with close-on-exec, and throws when the open fails.
int open_rw(const std::filesystem::path& p) {
    int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open failed");
    return fd;
}

// A child with its own descriptor of `path`: 'S'/'X' lock one byte at *offset
// shared/exclusive, 'U' unlocks it, 'W' waits for an exclusive lock on it;
// the answer is 'y' for success.
std::function<char(char)> locker(std::filesystem::path path, const std::uint64_t* offset) {
    // The descriptor is opened on the first command, so it is opened in the process that runs the
    // lambda; the offset is read through the pointer at each command, so the caller can change it.
    return [path, offset, fd = -1](char command) mutable -> char {
        if (fd < 0) fd = open_rw(path);
        switch (command) {
            case 'S': return try_lock_range(fd, *offset, 1, LockKind::Shared) ? 'y' : 'n';
            case 'X': return try_lock_range(fd, *offset, 1, LockKind::Exclusive) ? 'y' : 'n';
            case 'U': unlock_range(fd, *offset, 1); return 'y';
            case 'W': lock_range_wait(fd, *offset, 1, LockKind::Exclusive); return 'y';
        }
        // An unknown command answers '?'.
        return '?';
    };
}

}  // namespace

TEST(RangeLock, ConflictsAcrossProcessesAtEveryOffset) {
    struct Case {
        char held;  // 'S' or 'X' in the child
        LockKind wanted;
        bool granted;
    };
    const Case cases[] = {
        {'S', LockKind::Shared, true},
        {'S', LockKind::Exclusive, false},
        {'X', LockKind::Shared, false},
        {'X', LockKind::Exclusive, false},
    };
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "data");
    int fd = open_rw(path);
    for (std::uint64_t at : kOffsets) {
        for (const Case& c : cases) {
            SCOPED_TRACE("offset " + std::to_string(at) + ", child holds " + c.held);
            // A fresh child for each offset and case.
            Child holder(locker(path, &at));
            ASSERT_EQ(holder.ask(c.held), 'y');
            const bool wanted_exclusive = c.wanted == LockKind::Exclusive;
            // The probe reports a lock exactly when the wanted lock would not be granted.
            EXPECT_EQ(range_is_locked_by_other(fd, at, 1, c.wanted), !c.granted);
            EXPECT_EQ(try_lock_range(fd, at, 1, c.wanted), c.granted);
            // The neighbouring bytes stay free.
            if (at > 0) {
                EXPECT_TRUE(try_lock_range(fd, at - 1, 1, LockKind::Exclusive));
            }
            if (at < kTop) {
                EXPECT_TRUE(try_lock_range(fd, at + 1, 1, LockKind::Exclusive));
            }
            // After the holder unlocks, everything is granted.
            ASSERT_EQ(holder.ask('U'), 'y');
            EXPECT_FALSE(range_is_locked_by_other(fd, at, 1, LockKind::Exclusive));
            EXPECT_TRUE(try_lock_range(fd, at, 1, LockKind::Exclusive));
            // And the holder in turn sees ours.
            EXPECT_EQ(holder.ask(wanted_exclusive ? 'S' : 'X'), 'n');
            // Unlocks from at-1 to at+1 in one call: at = 0 gives first 0, last 1, length 2; at =
            // kTop gives length 2 ending at kTop; any other offset gives length 3.
            const std::uint64_t first = at > 0 ? at - 1 : at, last = at < kTop ? at + 1 : at;
            unlock_range(fd, first, last - first + 1);
        }
    }
    ::close(fd);
}

TEST(RangeLock, OneDescriptorNeverConflictsWithItself) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "");
    int fd = open_rw(path);
    EXPECT_TRUE(try_lock_range(fd, 0x7FFFFFF9, 1, LockKind::Exclusive));
    // Locking the same byte again through the same descriptor succeeds.
    EXPECT_TRUE(try_lock_range(fd, 0x7FFFFFF9, 1, LockKind::Exclusive));
    // The range covers 0x77FFFFFF up to 0x7FFFFFFD, which includes 0x7FFFFFF9; through the same
    // descriptor the shared lock and then the exclusive one over it both succeed.
    EXPECT_TRUE(try_lock_range(fd, 0x77FFFFFF, 0x07FFFFFF, LockKind::Shared));  // over our own record lock
    EXPECT_TRUE(try_lock_range(fd, 0x77FFFFFF, 0x07FFFFFF, LockKind::Exclusive));
    EXPECT_FALSE(range_is_locked_by_other(fd, 0x77FFFFFF, 0x07FFFFFF, LockKind::Exclusive));
    ::close(fd);
}

TEST(RangeLock, TwoDescriptorsInOneProcessConflictAndCloseDropsOnlyItsOwn) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "");
    int a = open_rw(path);
    int b = open_rw(path);
    int c = open_rw(path);
    ASSERT_TRUE(try_lock_range(a, 1000000005, 1, LockKind::Exclusive));
    EXPECT_FALSE(try_lock_range(b, 1000000005, 1, LockKind::Shared));
    EXPECT_TRUE(range_is_locked_by_other(b, 1000000005, 1, LockKind::Shared));
    ::close(c);  // closing another descriptor of the file keeps a's lock
    EXPECT_FALSE(try_lock_range(b, 1000000005, 1, LockKind::Exclusive));
    ::close(a);
    // Once a is closed its lock is gone and b gets the byte.
    EXPECT_TRUE(try_lock_range(b, 1000000005, 1, LockKind::Exclusive));
    ::close(b);
}

TEST(RangeLock, LongRangeCoversItsBytesOnly) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "");
    std::uint64_t offset = 0;  // each child reads its own copy, taken when it starts
    int fd = open_rw(path);
    // File lock of the high scheme: base + 1 for 0xFFFFFFFE bytes.
    const std::uint64_t base = 0x7F00000000000000ull;
    // Locks base+1 up to base+0xFFFFFFFE, both ends included.
    ASSERT_TRUE(try_lock_range(fd, base + 1, 0xFFFFFFFE, LockKind::Exclusive));
    // The first, a middle and the last byte of the range are each locked.
    for (std::uint64_t at : std::initializer_list<std::uint64_t>{base + 1, base + 0x80000000, base + 0xFFFFFFFE}) {
        offset = at;
        Child probe(locker(path, &offset));
        EXPECT_EQ(probe.ask('S'), 'n') << at;
    }
    // The byte just before and the byte just after the range stay free.
    for (std::uint64_t at : std::initializer_list<std::uint64_t>{base, base + 0xFFFFFFFF}) {
        offset = at;
        Child probe(locker(path, &offset));
        EXPECT_EQ(probe.ask('X'), 'y') << at;
    }
    // A range up to the very last byte.
    EXPECT_TRUE(try_lock_range(fd, kTop - 9, 10, LockKind::Exclusive));
    offset = kTop;
    Child last(locker(path, &offset));
    EXPECT_EQ(last.ask('S'), 'n');
    ::close(fd);
}

TEST(RangeLock, WaitingLockIsGrantedWhenTheHolderUnlocks) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "");
    std::uint64_t offset = 0x7FFFFFFE;
    int fd = open_rw(path);
    ASSERT_TRUE(try_lock_range(fd, offset, 1, LockKind::Exclusive));
    Child child(locker(path, &offset));
    // The child's attempt fails while this descriptor holds the byte.
    ASSERT_EQ(child.ask('X'), 'n');
    std::atomic<char> answer{0};
    // ask('W') blocks until the child's waiting lock is granted, so it runs on another thread
    // while this one unlocks.
    std::thread waiter([&] { answer = child.ask('W'); });
    unlock_range(fd, offset, 1);
    waiter.join();
    EXPECT_EQ(answer, 'y');
    // The child now holds it.
    EXPECT_TRUE(range_is_locked_by_other(fd, offset, 1, LockKind::Shared));
    EXPECT_FALSE(try_lock_range(fd, offset, 1, LockKind::Shared));
    ::close(fd);
}

TEST(RangeLock, BadRequestsThrow) {
    TempDir dir;
    const auto path = dir / "T.DBF";
    write_file(path, "");
    int rw = open_rw(path);
    int ro = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct Case {
        const char* name;
        int fd;
        std::uint64_t offset, length;
        LockKind kind;
        bool probe_throws;
    };
    // Length 0, a range running past kTop, an offset of 2^63 and descriptor 999 make even the
    // probe throw; an exclusive lock on a read-only descriptor fails only when locking, not when
    // probing.
    const Case cases[] = {
        {"empty range", rw, 10, 0, LockKind::Shared, true},
        {"past the last byte", rw, kTop, 2, LockKind::Shared, true},
        {"offset beyond 2^63", rw, 0x8000000000000000ull, 1, LockKind::Shared, true},
        {"exclusive on a read-only descriptor", ro, 10, 1, LockKind::Exclusive, false},
        {"closed descriptor", 999, 10, 1, LockKind::Shared, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(try_lock_range(c.fd, c.offset, c.length, c.kind), SysError);
        EXPECT_THROW(lock_range_wait(c.fd, c.offset, c.length, c.kind), SysError);
        if (c.probe_throws) {
            EXPECT_THROW(range_is_locked_by_other(c.fd, c.offset, c.length, c.kind), SysError) << "probe";
        }
    }
    // A shared lock needs only read access.
    EXPECT_TRUE(try_lock_range(ro, 10, 1, LockKind::Shared));  // shared is fine read-only
    ::close(rw);
    ::close(ro);
}
