// A fuzz target's own scratch directory: made once per run under the system's
// temporary directory with a unique name; the target works there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace torva::fuzz {

inline std::filesystem::path make_scratch_dir(const char* name) {
    std::string dir = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    return dir;
}

// A file of the scratch directory made anew with `bytes`.
inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace torva::fuzz
