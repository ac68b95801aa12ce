// The guard of dead units of work: one hook of this process that the table
// layer asks, for a table's directory, for a watch of that directory. The
// table asks the watch to look before it opens or makes a table there, after
// it takes a write lock of one (a record's, the whole file's, the append
// lock), before it reads or writes anything under that lock, and in shared
// use wherever it takes its view of the table from the files again (a seek,
// a go to a record, the top or the bottom, a skip, the count). The
// unit-of-work layer (core/unit_of_work.h) sets the hook: when a unit whose
// process died covers files of that directory, the look undoes the unit
// whole before it returns, so that nobody writes, or reads, what the dead
// unit left half done. Without a hook a table has no watch and a look costs
// nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "sys/shared_counters.h"

namespace torva::xbase {

// A directory as the guard watches it: one for each directory, shared by
// the tables of this process open there.
class GuardedDirectory {
public:
    virtual ~GuardedDirectory() = default;
    // True when a look now would find nothing: the directory's counter among
    // the shared counters (sys/shared_counters.h) stands where it stood when
    // the directory was last seen without journals, and no notice of a
    // change of the counters' file came since. One read of memory; false
    // says nothing (check() then looks).
    bool quiet() const {
        // The notices before the clean value: a look that stores a clean
        // value under other notices has seen them move.
        const std::uint64_t t = trusted_at_.load(std::memory_order_acquire);
        const std::uint64_t c = clean_.load(std::memory_order_acquire);
        return counter_ && t == sys::SharedCounters::notices() &&
               std::atomic_ref<std::uint64_t>(*counter_).load(std::memory_order_acquire) == c;
    }
    // Looks: true when it undid something; the caller's view of the files
    // (counts, mappings, the current record) must then be taken from the
    // files again.
    virtual bool check() = 0;
    // The same after a write lock (and before an open): a change of the
    // machine's mounts since the last one (a file system mounted over the
    // shared counters' file) counts as a notice first.
    bool check_locked() {
        sys::SharedCounters::look_at_mounts();
        return check();
    }
    // Moves whenever a look found the directory's units changed (one began,
    // ended or was undone there, by any process): a view of its files taken
    // before may hold what an undo has since taken away.
    std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

protected:
    explicit GuardedDirectory(std::uint64_t* counter) : counter_(counter) {}
    static constexpr std::uint64_t kNever = ~std::uint64_t(0);
    std::uint64_t* const counter_;                 // nullptr: no shared counters, the times tell
    std::atomic<std::uint64_t> trusted_at_{kNever};  // the notices the counters were last trusted under
    std::atomic<std::uint64_t> clean_{kNever};       // the counter when last seen without journals
    std::atomic<std::uint64_t> changes_{0};
};

// The watch of a directory; nullptr when there is nothing to watch (no
// such directory).
using UnitGuard = std::shared_ptr<GuardedDirectory> (*)(const std::filesystem::path& directory);

namespace detail {
inline std::atomic<UnitGuard> g_unit_guard{nullptr};
}

// Sets the hook (nullptr: none); returns the one before.
inline UnitGuard set_unit_guard(UnitGuard g) { return detail::g_unit_guard.exchange(g); }

inline std::shared_ptr<GuardedDirectory> watch_directory(const std::filesystem::path& directory) {
    if (UnitGuard g = detail::g_unit_guard.load(std::memory_order_relaxed)) return g(directory);
    return nullptr;
}

// One look at a directory, for a reader of its files outside the tables.
inline bool guard_directory(const std::filesystem::path& directory) {
    auto w = watch_directory(directory);
    return w && w->check();
}

}  // namespace torva::xbase
