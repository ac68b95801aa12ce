// Change counters shared by the processes of this machine that work for one
// group of accounts (the stations of a tree run as accounts of one group):
// a table of 64-bit counters in a file of the machine (under /run/lock or
// /dev/shm), mapped into each process, so that reading a counter costs no
// system call. A counter is found by a key (many keys share the table: two
// keys may share a counter, which only makes a change of one look like a
// change of the other).
//
// The file belongs to the group, is read-write for it and closed to others,
// and its owner is this account, root or a member of the group; a file that
// is not (made by someone else, open to others, unwritable, of the wrong
// kind) is not used, and neither is anything when no such place can be had.
//
// A counter read from memory is worth something only while the file mapped
// is the one under the name and still as it should be: removed, replaced,
// made unwritable or someone else's while processes run, it would leave a
// process watching counters that nobody moves any more, while the others
// move those of another file or none. So every process has the system tell
// it of any change to the file it maps (inotify: a change of its attributes,
// its links, its name or its size), the notice coming as a SIGIO that the
// kernel queues within the very call that makes the change; the process runs
// none of its own code again before the handler has counted it. A watcher
// compares that count (notices()) with the count at which it last found the
// counters trustworthy: one more read of memory. After a notice, the file
// under the name is checked again (made when it is missing) and mapped at
// the same place; until one passes, the counters are not trusted and the
// watchers look at the files themselves. Every check hands out a new
// generation: counters read under an older one say nothing.
//
// A process that moves a counter (move()) checks the file under the name
// first, so it moves the counter that every trusting process reads. Where
// the file is there but this process cannot map it, it changes the file's
// times instead, which tells every process that maps it to look again.
//
// The file can be cut short under a process that maps it (truncated by
// someone of the group): a read or a move of a counter past its new end
// would end the process with SIGBUS. The process's SIGBUS handler takes such
// a fault on the counters' place: it lays zeros of the process's own there,
// counts a notice (the counters are not trusted before a check maps the file
// again) and lets the read go on; a move that met it is made again after
// that check. A fault anywhere else goes to the handler that was there
// before (or takes its default course). The handler is set in place again
// at every check of the file; a handler set since in its place must ask
// take_fault() first.
//
// A file or a file system mounted over the file (or over its folder) while
// processes run brings no inotify notice: the processes that mapped the file
// before would watch counters that the processes started after it never
// move. So a thread of each process waits for any change of the machine's
// mounts (a poll() of the process's mount table, which wakes it when the
// table changed) and counts it as a notice. Where that thread cannot be
// had, the mounts are looked at (one poll() that does not wait) before each
// move and wherever a caller asks (look_at_mounts(): the table layer does
// before every open and after every write lock); with the thread that look
// is one read of memory.
//
// A process can also be told of the end of another process's hold of a
// file (watch_end(): the last descriptor that had it open for writing
// closed, by its process or by the process's end), as a notice.
//
// The process's SIGIO is this module's (SA_RESTART, the handler only counts);
// where something else already handles it, or inotify cannot be had, no
// notices come and the process never trusts the counters (it still moves
// them). A child made by fork() checks the file again and asks for notices
// of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace torva::sys {

namespace detail {
inline std::atomic<std::uint64_t> g_counter_notices{1};
}

class SharedCounters {
public:
    static constexpr std::size_t kCounters = 8192;

    // The counters of the group `gid` in this process; nullptr when no place
    // for them can be had at all. Made once per process.
    static SharedCounters* of_group(gid_t gid);

    // Where the counter of `key` lies in this process's memory: the same
    // place for the life of the process, whatever file is mapped there. Read
    // it through std::atomic_ref, and only as trust() allows; it is moved
    // through move() only.
    std::uint64_t* counter(std::uint64_t key) const { return &base_[mix(key) % kCounters]; }

    // The changes of the counters' files this process has been told of (and
    // its other reasons to check them again: a fork, a new directory).
    static std::uint64_t notices() { return detail::g_counter_notices.load(std::memory_order_acquire); }

    struct Trust {
        bool trusted = false;          // the counters in memory are the ones every process moves
        std::uint64_t generation = 0;  // of the last check: counters read under another say nothing
        std::uint64_t notices = 0;     // the notices that check took in
    };
    // The counters as the last check left them, checked again first when a
    // notice came since.
    Trust trust();

    // Moves the counter of `key` where every process that trusts its
    // counters reads it (or, where this process cannot map a file that is
    // there, tells those processes to look again). Throws SysError when it
    // can do neither.
    void move(std::uint64_t key);

    // A SIGBUS at `address`: true when it lies on a counters' place, where
    // zeros of the process's own now lie (a notice counted): the read or
    // move that met it may go on. For a handler of SIGBUS that another part
    // of the program sets in place of this module's (async-signal-safe).
    static bool take_fault(const void* address);

    // A notice when the machine's mounts changed since the last look (one
    // system call); nothing where the process cannot see its mount table.
    static void look_at_mounts();

    // A notice will come when the last descriptor open for writing on the
    // file of `fd` closes (by its process, or as the process ends); false
    // when none can come (no notices, or the system refuses the watch).
    static bool watch_end(int fd);

    // Where the counters' files are made, for tests: nullopt the machine's
    // place, an empty path nowhere (none can be had). The counters of this
    // process are checked again.
    static void set_directory(std::optional<std::filesystem::path> directory);

    struct Group;  // the process's state of one group's counters

private:
    explicit SharedCounters(std::uint64_t* base, Group* group) : base_(base), group_(group) {}
    static std::uint64_t mix(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return k;
    }
    std::uint64_t* base_;
    Group* group_;
};

}  // namespace torva::sys
