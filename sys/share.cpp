#include "sys/share.h"
#include "sys/write_watch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sys/fault.h"
#include "sys/files.h"

namespace torva::sys {

namespace {

// How often an open retries when the name keeps being erased or replaced
// between its open and its lock.
constexpr int kMaxReopen = 1000;

// Opens the last name in the folder held (sys/files.h: no folder on the
// way reached through a link); an open that may write or create never goes
// through a link under the name either.
int open_descriptor(const HeldName& held, int flags) {
    if (held.missing()) {
        errno = held.missing();
        return -1;
    }
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
    for (;;) {
        int fd = ::openat(held.dir(), held.name(), writes ? flags | O_NOFOLLOW | O_CLOEXEC : flags | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// LOCK_* with LOCK_NB; true when taken, false when someone else holds a
// conflicting lock.
bool try_flock(int fd, int operation, const std::filesystem::path& path) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) throw SysError("flock", path, errno);
    }
}

// True when the name held still names the file open on `fd`.
bool still_named(int fd, const HeldName& held) {
    const std::filesystem::path& path = held.path();
    struct stat by_fd, by_name;
    if (::fstat(fd, &by_fd) != 0) throw SysError("fstat", path, errno);
    if (::fstatat(held.dir(), held.name(), &by_name, 0) != 0) {
        if (errno == ENOENT) return false;
        throw SysError("stat", path, errno);
    }
    return by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    if (fd_ < 0) return;
    before_close(fd_);
    ::close(std::exchange(fd_, -1));
}

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t n) const {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw SysError("read at " + std::to_string(offset + done) + " of", path_, errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string File::read_at(std::uint64_t offset, std::size_t n) const {
    std::string out(n, '\0');
    out.resize(read_at(offset, out.data(), n));
    return out;
}

void write_fully(int fd, const void* data, std::size_t n, std::uint64_t offset, const std::filesystem::path& path,
                 const char* action) {
    try {
        // A test may fail the write here as a full disk would.
        fault_point("zapis", path);
        const auto* in = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < n) {
            ssize_t put = ::pwrite(fd, in + done, n - done, static_cast<off_t>(offset + done));
            if (put < 0) {
                if (errno == EINTR) continue;
                throw SysError(std::string(action) + " " + std::to_string(offset + done) + " of", path, errno);
            }
            // A write that takes nothing is a full disk the system did not name.
            if (put == 0)
                throw SysError(std::string(action) + " " + std::to_string(offset + done) + " of", path, ENOSPC);
            done += static_cast<std::size_t>(put);
        }
    } catch (const SysError& e) {
        write_failed(fd, e.error_number());
        throw;
    }
}

void File::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    before_write(fd_, offset, n);
    write_fully(fd_, data, n, offset, path_);
}

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw SysError("fstat", path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t n) {
    before_write(fd_, n, kWriteToEnd);
    try {
        fault_point("zapis", path_);
        while (::ftruncate(fd_, static_cast<off_t>(n)) != 0)
            if (errno != EINTR) throw SysError("truncate to " + std::to_string(n), path_, errno);
    } catch (const SysError& e) {
        write_failed(fd_, e.error_number());
        throw;
    }
}

void File::sync() {
    try {
        fault_point("zapis", path_);
        if (::fsync(fd_) != 0) throw SysError("fsync", path_, errno);
    } catch (const SysError& e) {
        write_failed(fd_, e.error_number());
        throw;
    }
}

OpenResult open_file(const std::filesystem::path& path, Access access, Share share, bool create) {
    // A file opened to be written is never reached through a symbolic link:
    // one planted under a table's name would send the writes elsewhere.
    int flags = (share == Share::DenyWrite || access == Access::Read) ? O_RDONLY : O_RDWR | O_NOFOLLOW;
    if (create) flags |= O_CREAT;
    const int operation = share == Share::Exclusive ? LOCK_EX : LOCK_SH;
    for (int attempt = 0; attempt < kMaxReopen; ++attempt) {
        const HeldName held = hold_parent(path);
        const std::filesystem::path& actual = held.path();
        int fd = open_descriptor(held, flags);
        if (fd < 0) {
            if (errno == ENOENT && !create) return {OpenStatus::NotFound, File()};
            if (errno == ELOOP) throw SysError("open (a symbolic link stands under the name)", actual, errno);
            throw SysError("open", actual, errno);
        }
        File file(fd, actual);
        if (!try_flock(fd, operation, actual)) return {OpenStatus::Busy, File()};
        // Erased (or replaced) after our open and before our lock: the file we
        // hold is no longer the one others find under this name.
        if (still_named(fd, held)) return {OpenStatus::Ok, std::move(file)};
    }
    throw SysError("open (the file keeps being replaced)", path, 0);
}

void share_for_reading(File& file) {
    if (!file.is_open()) return;
    // A conversion: our exclusive lock gives way to a shared one in one call.
    if (!try_flock(file.fd(), LOCK_SH, file.path())) throw SysError("flock", file.path(), EWOULDBLOCK);
}

bool is_held(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    const std::filesystem::path& actual = held.path();
    int fd = open_descriptor(held, O_RDONLY | O_NONBLOCK);  // never waits on a FIFO
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw SysError("open", actual, errno);
    }
    File probe(fd, actual);
    return !try_flock(fd, LOCK_EX, actual);
}

bool erase_if_free(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < kMaxReopen; ++attempt) {
        const HeldName held = hold_parent(path);
        const std::filesystem::path& actual = held.path();
        int fd = open_descriptor(held, O_RDONLY | O_NONBLOCK);  // never waits on a FIFO
        if (fd < 0) {
            if (errno == ENOENT) return true;
            throw SysError("open", actual, errno);
        }
        File probe(fd, actual);
        if (!try_flock(fd, LOCK_EX, actual)) return false;
        // Only the file we hold may go: when the name now leads elsewhere, look again.
        if (!still_named(fd, held)) continue;
        if (::unlinkat(held.dir(), held.name(), 0) != 0 && errno != ENOENT) throw SysError("erase", actual, errno);
        return true;
    }
    throw SysError("erase (the file keeps being replaced)", path, 0);
}

}  // namespace torva::sys
