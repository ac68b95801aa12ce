// A fresh directory per test, removed afterwards; tests run in parallel.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace torva::xbase::testing {

class TempDir {
 public:
    TempDir() {
        // The counter is shared by all instances in the process, and the pid separates processes,
        // so tests running in parallel never share a directory.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("torva_xbase_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // This clears anything left under the same name before the directory is made.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
    std::filesystem::path path_;
};

}  // namespace torva::xbase::testing
