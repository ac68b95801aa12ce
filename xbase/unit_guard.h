// The guard of dead units of work: one hook of this process that the table
// layer calls with a table's directory before it opens or makes a table
// there, and after it takes a write lock of one (a record's, the whole
// file's, the append lock), before it reads or writes anything under that
// lock. The unit-of-work layer (core/unit_of_work.h) sets it: when a unit
// whose process died covers files of that directory, the hook undoes the
// unit whole before it returns, so that nobody writes, or reads through an
// index, what the dead unit left half done. Without a hook a call costs one
// load.
#pragma once

#include <atomic>
#include <filesystem>

namespace torva::xbase {

// True when it undid something: the caller's view of the files (counts,
// mappings, the current record) must be taken from the files again.
using UnitGuard = bool (*)(const std::filesystem::path& directory);

namespace detail {
inline std::atomic<UnitGuard> g_unit_guard{nullptr};
}

// Sets the hook (nullptr: none); returns the one before.
inline UnitGuard set_unit_guard(UnitGuard g) { return detail::g_unit_guard.exchange(g); }

inline bool guard_directory(const std::filesystem::path& directory) {
    if (UnitGuard g = detail::g_unit_guard.load(std::memory_order_relaxed)) return g(directory);
    return false;
}

}  // namespace torva::xbase
