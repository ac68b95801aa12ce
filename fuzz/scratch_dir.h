// A fuzz target's own scratch directory: made once per run under the system's
// temporary directory with a unique name; the target works there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace torva::fuzz {

inline std::filesystem::path make_scratch_dir(const char* name) {
    std::string dir = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    return dir;
}

}  // namespace torva::fuzz
