// A file copied in one step, for a copy that must never be seen in part.
#pragma once

#include <filesystem>

namespace torva::sys {

// Copies a file into `to` in one step: the bytes go to a new file beside
// `to` (a fresh name), are flushed to disk and take the name through
// rename_replace, so that a crash leaves the old `to` (or none) or the whole
// copy, and the copy never shares its data with `from`. Fault points
// "copy_whole:before_rename" and "copy_whole:renamed", with the target.
// Throws SysError.
void copy_whole(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace torva::sys
