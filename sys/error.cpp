/*
 * Builds the SysError message from the action, an optional path and the errno text, and keeps the
 * path and errno for callers.
 */
#include "sys/error.h"

#include <cstring>

namespace torva::sys {

namespace {

std::string describe(const std::string& action, const std::filesystem::path& path, int error_number) {
    std::string text = action;
    if (!path.empty()) {
        text += ' ';
        text += path.native();
    }
    // An errno of 0 adds no ": ..." part, so ("list", "/d", 0) gives "list /d".
    if (error_number != 0) {
        text += ": ";
        text += std::strerror(error_number);
    }
    return text;
}

}  // namespace

SysError::SysError(const std::string& action, const std::filesystem::path& path, int error_number)
    : std::runtime_error(describe(action, path, error_number)), path_(path), errno_(error_number) {}

}  // namespace torva::sys
