// What the benchmarks share: a scratch directory for one run and the sizes
// read from the environment.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/table_access.h"

namespace torva::bench {

// A number from the environment variable `name`, or `fallback`.
inline std::uint32_t from_env(const char* name, std::uint32_t fallback) {
    const char* e = std::getenv(name);
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : fallback;
}

// <temp>/torva_bench_<name>_<pid>, made at once and, with `enter`, the working
// directory; removed with the work areas closed when it goes. The work areas
// are made first, so that they are still there when a scratch kept for the
// whole run goes at exit.
struct Scratch {
    std::filesystem::path path, old;
    explicit Scratch(const std::string& name, bool enter = false)
        : path(std::filesystem::temp_directory_path() / ("torva_bench_" + name + "_" + std::to_string(::getpid()))),
          old(std::filesystem::current_path()) {
        core::obszary();
        std::filesystem::create_directories(path);
        if (enter) std::filesystem::current_path(path);
    }
    ~Scratch() {
        core::nowe_obszary();
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

}  // namespace torva::bench
