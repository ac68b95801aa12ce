// The error that the operating-system layer throws.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace torva::sys {

// A failed system call: what was being done, on which file, and the errno.
class SysError : public std::runtime_error {
 public:
    // what() reads "<action> <path>: <errno text>" (the path part only when given).
    SysError(const std::string& action, const std::filesystem::path& path, int error_number);
    const std::filesystem::path& path() const { return path_; }
    int error_number() const { return errno_; }

 private:
    std::filesystem::path path_;
    int errno_;
};

}  // namespace torva::sys
