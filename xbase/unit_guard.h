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

namespace torva::xbase {

// A directory as the guard watches it: one for each directory, shared by
// the tables of this process open there.
class GuardedDirectory {
public:
    virtual ~GuardedDirectory() = default;
    // True when it undid something: the caller's view of the files (counts,
    // mappings, the current record) must be taken from the files again.
    virtual bool check() = 0;
    // Moves whenever a look found the directory's units changed (one began,
    // ended or was undone there, by any process): a view of its files taken
    // before may hold what an undo has since taken away.
    std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

protected:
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
