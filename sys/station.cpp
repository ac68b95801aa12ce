/*
 * Reads raw values from the system: an environment variable, the host name and the login name,
 * each empty or nothing when the system gives none.
 */
#include "sys/station.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace torva::sys {

std::optional<std::string> environment_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string host_name() {
    char buf[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps its zeroed last byte, so the string is ended
    // even when a long name is cut short.
    if (::gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

std::string login_name() {
    char buf[LOGIN_NAME_MAX + 1] = {};
    if (::getlogin_r(buf, sizeof buf - 1) == 0 && buf[0] != '\0') return buf;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the size has no fixed limit; 16384 bytes are used then.
    std::vector<char> storage(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, storage.data(), storage.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "";
}

}  // namespace torva::sys
