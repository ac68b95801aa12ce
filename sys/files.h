// Files and directories of the shared tree.
//
// Names are found without regard to letter case: the tree holds upper-case
// 8.3 names, but trees copied from other systems come in any case and some
// code writes lower-case names. A trailing "." of a name ("POKAZUJ.") is
// ignored, and "\" written in data or settings is a path separator.
// Only the ASCII letters are folded.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torva::sys {

// "\" -> "/" and trailing dots of each name dropped; nothing is looked up.
std::filesystem::path normalize_path(std::string_view path);

// The path with each existing component spelled as it is on disk (an exact
// match first, else the first case-insensitive match in byte order); the
// components from the first missing one on are kept as given (normalized).
std::filesystem::path resolve_path(const std::filesystem::path& path);

// True when two names are equal ignoring ASCII case and trailing dots.
bool same_name(std::string_view a, std::string_view b);

}  // namespace torva::sys
