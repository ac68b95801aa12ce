#include "sys/shared_counters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace torva::sys {

namespace {

// The machine's place for them, the same for every process: the first of
// these that every account may make files in. /run/lock comes first: the
// files of /dev/shm go when the account that made them logs out for the
// last time, and a station still running would then watch counters that
// nobody moves any more.
std::filesystem::path machine_directory() {
    for (const char* d : {"/run/lock", "/dev/shm"}) {
        struct stat st {};
        if (::stat(d, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 01777) == 01777) return d;
    }
    return {};
}

std::mutex g_mutex;
std::optional<std::filesystem::path> g_directory;
std::map<gid_t, std::unique_ptr<SharedCounters>>& mapped() {
    static std::map<gid_t, std::unique_ptr<SharedCounters>> m;
    return m;
}

constexpr std::size_t kBytes = SharedCounters::kCounters * sizeof(std::uint64_t);

// The group's file, made when missing, checked, sized and mapped.
std::uint64_t* map_file(gid_t gid) {
    if (!g_directory) g_directory = machine_directory();
    if (g_directory->empty()) return nullptr;
    const std::filesystem::path p = *g_directory / ("torva-jednostki-" + std::to_string(gid));
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_uid == ::geteuid() && (st.st_gid != gid || (st.st_mode & 07777) != 0660)) {
        // Ours, just made: the group's and closed to others, whatever the
        // account's own group and umask.
        ok = ::fchown(fd, static_cast<uid_t>(-1), gid) == 0 && ::fchmod(fd, 0660) == 0 && ::fstat(fd, &st) == 0;
    }
    // Anyone outside the group who could write the counters could hide a
    // change from the group's processes.
    ok = ok && st.st_gid == gid && (st.st_mode & 0007) == 0;
    if (ok && static_cast<std::size_t>(st.st_size) < kBytes) ok = ::ftruncate(fd, kBytes) == 0;
    void* m = ok ? ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    return m == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(m);
}

}  // namespace

SharedCounters* SharedCounters::of_group(gid_t gid) {
    std::lock_guard<std::mutex> l(g_mutex);
    auto& m = mapped();
    auto it = m.find(gid);
    if (it == m.end()) {
        std::uint64_t* base = map_file(gid);
        it = m.emplace(gid, base ? std::unique_ptr<SharedCounters>(new SharedCounters(base)) : nullptr).first;
    }
    return it->second.get();
}

void SharedCounters::set_directory(std::optional<std::filesystem::path> directory) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_directory = std::move(directory);
    mapped().clear();  // the mappings stay: a counter handed out stays valid
}

}  // namespace torva::sys
