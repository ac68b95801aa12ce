// Fault points: named places inside multi-step writes (between writing a new
// file and renaming it in, for instance) where a test can stop the work, as a
// kill or a power cut would, and then check what survives. Nothing happens at
// a fault point unless a test has set a hook; the hook gets the point's name
// and the file concerned, and may throw, _exit, raise a signal or look at the
// file.
//
// One point stands before every write the programs make into the tree:
// "zapis", with the file written, passed before each write of a table's or
// an index's bytes (their headers and side files too), each write and flush
// of a unit's journal, each flush to the disk (fsync) and each rename. A
// hook that throws sys::SysError there (ENOSPC, EIO) makes that write fail
// as a full or failing disk would, through the caller's own error path.
// (Stores into the mapped pages of a file already that long are no write
// there: they cannot fail until the flush, which is one.)
#pragma once

#include <atomic>
#include <filesystem>
#include <string_view>

namespace torva::sys {

using FaultHook = void (*)(std::string_view point, const std::filesystem::path& file);

// Sets the hook of this process (nullptr: none); returns the one before.
FaultHook set_fault_hook(FaultHook hook);

namespace detail {
inline std::atomic<FaultHook> fault_hook{nullptr};
}

// Calls the hook, if any, with the point's name and the file. Inline: on the
// engine's write path a point without a hook costs one relaxed load.
inline void fault_point(std::string_view point, const std::filesystem::path& file) {
    if (FaultHook h = detail::fault_hook.load(std::memory_order_relaxed)) h(point, file);
}

}  // namespace torva::sys
