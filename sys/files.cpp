#include "sys/files.h"

#include "sys/fault.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

namespace torva::sys {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view without_trailing_dots(std::string_view name) {
    if (name == "." || name == "..") return name;
    while (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    return name;
}

// What lstat says of a name: missing, a link, or anything else.
enum class Entry { Missing, Link, Other };

Entry entry_no_follow(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Entry::Missing;
    return S_ISLNK(st.st_mode) ? Entry::Link : Entry::Other;
}

// The entry of `dir` that matches `name` case-insensitively, the smallest in
// byte order when several do; `link` tells whether it is a symbolic link.
std::optional<std::string> find_in_directory(const std::string& dir, std::string_view name, bool& link) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (same_name(entry, name) && (!best || entry < *best)) {
            best = std::string(entry);
            link = e->d_type == DT_LNK ||
                   (e->d_type == DT_UNKNOWN && entry_no_follow((dir.empty() ? "" : dir) + best->c_str()) == Entry::Link);
        }
    }
    ::closedir(d);
    return best;
}

// How many leading bytes of the normalized absolute path `text` name the
// working directory, the tree's root: the folders below it are the tree's.
// npos when the path lies elsewhere.
std::size_t tree_root_length(const std::string& text) {
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return std::string::npos;
    std::string_view root = buffer;
    if (root == "/") return std::string::npos;  // no tree is run from there
    if (text.compare(0, root.size(), root) != 0) return std::string::npos;
    if (text.size() > root.size() && text[root.size()] != '/') return std::string::npos;
    return root.size();
}

FileInfo info_of(const struct stat& st) {
    FileInfo info;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modified = st.st_mtime;
    info.read_only = (st.st_mode & S_IWUSR) == 0;
    info.directory = S_ISDIR(st.st_mode);
    return info;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    a = without_trailing_dots(a);
    b = without_trailing_dots(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

std::filesystem::path normalize_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t start = 0;
    auto flush_name = [&](std::size_t end) {
        out += without_trailing_dots(path.substr(start, end - start));
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            flush_name(i);
            out += '/';
            start = i + 1;
        }
    }
    flush_name(path.size());
    return out;
}

std::filesystem::path resolve_path(const std::filesystem::path& path) {
    std::string text = normalize_path(path.native()).native();
    std::string out;
    std::size_t pos = 0;
    // The names below the tree's root are checked for links: a relative path
    // from its start (the working directory is the root) until a ".." climbs
    // above it, an absolute one after the root's own names.
    const bool relative = text.empty() || text[0] != '/';
    std::size_t tree_from = 0;
    if (!relative) {
        out = "/";
        pos = 1;
        tree_from = tree_root_length(text);
    }
    int depth = 0;
    bool found_so_far = true;
    while (pos <= text.size()) {
        std::size_t slash = text.find('/', pos);
        if (slash == std::string::npos) slash = text.size();
        std::string_view name(text.data() + pos, slash - pos);
        const bool in_tree = (relative || (tree_from != std::string::npos && pos > tree_from)) && depth >= 0;
        if (!name.empty()) {
            std::string candidate = out + std::string(name);
            if (name == "..") {
                if (in_tree) --depth;
            } else if (name != ".") {
                if (in_tree) ++depth;
                if (found_so_far) {
                    Entry entry = entry_no_follow(candidate);
                    if (entry == Entry::Missing) {
                        bool link = false;
                        if (auto actual = find_in_directory(out, name, link)) {
                            candidate = out + *actual;
                            entry = link ? Entry::Link : Entry::Other;
                        } else {
                            found_so_far = false;
                        }
                    }
                    // A folder of the tree is never reached through a link:
                    // another station could plant one to lead the writes
                    // elsewhere. A link at the last name is the opener's
                    // business (O_NOFOLLOW) unless it leads to a folder.
                    if (entry == Entry::Link && in_tree) {
                        struct stat st;
                        if (slash < text.size() || (::stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                            throw SysError("open the folder", candidate, ELOOP);
                    }
                }
            }
            out = std::move(candidate);
        }
        if (slash < text.size() && (out.empty() || out.back() != '/')) out += '/';
        pos = slash + 1;
    }
    return out;
}

namespace {

// Set once the kernel says it has no openat2: the walk of one openat a
// folder does it all from then on.
std::atomic<bool> no_openat2{false};

// The folder `path` below `dir` in one call, refused (ELOOP, EXDEV) when any
// name on the way is a link or climbs out; -1 with errno otherwise.
int open_folder_beneath(int dir, const char* path) {
    if (no_openat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOSYS) no_openat2.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

// One folder `name` of `dir`, never through a link; -1 with errno (ELOOP
// or ENOTDIR for a link, ENOTDIR for a file) otherwise.
int open_folder_at(int dir, const char* name) {
    int fd;
    do fd = ::openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The entry of the folder held by `dir` that matches `name`
// case-insensitively, the smallest in byte order when several do.
std::optional<std::string> find_at(int dir, std::string_view name) {
    int fd;
    do fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (same_name(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

// The names of a normalized path below the tree's root, ".." taken back
// and "." dropped, and what comes before them in messages (the root of an
// absolute path); false when the path lies outside the tree.
bool tree_names(const std::string& text, std::string& prefix, std::vector<std::string>& names) {
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '/') {
        const std::size_t root = tree_root_length(text);
        if (root == std::string::npos) return false;
        prefix = text.substr(0, root + 1);
        if (prefix.back() != '/') prefix += '/';
        pos = root + 1;
    }
    while (pos < text.size()) {
        std::size_t slash = text.find('/', pos);
        if (slash == std::string::npos) slash = text.size();
        std::string_view name(text.data() + pos, slash - pos);
        if (name == "..") {
            if (names.empty()) return false;  // above the root: outside
            names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        pos = slash + 1;
    }
    return true;
}

// The path as names below the tree's root joined by "/", and what comes
// before them in messages; false outside the tree or for the root itself.
bool beneath_root(const std::filesystem::path& path, std::string& prefix, std::string& joined) {
    std::vector<std::string> names;
    if (!tree_names(normalize_path(path.native()).native(), prefix, names) || names.empty()) return false;
    for (const std::string& n : names) {
        if (!joined.empty()) joined += '/';
        joined += n;
    }
    return true;
}

// A file of the tree opened in one openat2 from the root, no link anywhere
// on the way or at the name: the descriptor, or -1 with errno. It finds
// only names spelled as on disk: any failure but O_EXCL's EEXIST sends the
// caller to the walk, which finds the others and tells what went wrong.
int open_at_once(const std::string& joined, int flags, mode_t mode) {
    if (no_openat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do fd = ::syscall(SYS_openat2, AT_FDCWD, joined.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOSYS) no_openat2.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

// The folders of a walk from the root: the last one held, the path so far.
struct Walk {
    int fd = AT_FDCWD;
    int missing = 0;
    std::string shown;  // the folders walked, each followed by "/"
    Walk() = default;
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() {
        if (fd >= 0) ::close(fd);
    }
    void hold(int next) {
        if (fd >= 0) ::close(fd);
        fd = next;
    }
};

// Walks the first `count` names from the root (the working directory),
// none through a link: in one openat2 when it can, else folder by folder
// (the names found whatever their case, the missing ones made when
// `create`). A missing folder, or a file where a folder should be, ends the
// walk with `missing` set; a link there is a SysError (ELOOP).
void walk_folders(Walk& w, const std::string& prefix, const std::vector<std::string>& names, std::size_t count,
                  bool create) {
    w.shown = prefix;
    if (count == 0) return;
    {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            if (i) joined += '/';
            joined += names[i];
        }
        const int fd = open_folder_beneath(AT_FDCWD, joined.c_str());
        if (fd >= 0) {
            w.hold(fd);
            w.shown += joined;
            w.shown += '/';
            return;
        }
        // A name in another case, a link, a folder missing: the walk below
        // finds which.
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::string actual = names[i];
        int fd = open_folder_at(w.fd, actual.c_str());
        if (fd < 0 && errno == ENOENT) {
            if (auto found = find_at(w.fd, actual)) {
                actual = *found;
                fd = open_folder_at(w.fd, actual.c_str());
            } else if (create) {
                if (::mkdirat(w.fd, actual.c_str(), 0777) != 0 && errno != EEXIST)
                    throw SysError("create the directory", w.shown + actual, errno);
                fd = open_folder_at(w.fd, actual.c_str());
            }
        }
        const std::string shown = w.shown + actual;
        // Not a folder when opened: a link, a file, or a folder again by now
        // (another process swapping them), which is opened once more.
        for (int again = 0; fd < 0 && (errno == ENOTDIR || errno == ELOOP); ++again) {
            struct stat st;
            if (::fstatat(w.fd, actual.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
            if (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && again == 100))
                throw SysError("open the folder", shown, ELOOP);
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                break;
            }
            fd = open_folder_at(w.fd, actual.c_str());
        }
        if (fd < 0) {
            const int err = errno;
            if (err != ENOENT && err != ENOTDIR) throw SysError("open the folder", shown, err);
            if (create) throw SysError("create the directory", shown, err);
            w.missing = err;
            for (std::size_t j = i; j < count; ++j) w.shown += names[j] + "/";
            return;
        }
        w.hold(fd);
        w.shown += actual;
        w.shown += '/';
    }
}

}  // namespace

HeldName::HeldName(HeldName&& other) noexcept
    : dir_(other.dir_), owned_(std::exchange(other.owned_, false)), missing_(other.missing_),
      name_(std::move(other.name_)), path_(std::move(other.path_)) {}

HeldName& HeldName::operator=(HeldName&& other) noexcept {
    if (this != &other) {
        if (owned_) ::close(dir_);
        dir_ = other.dir_;
        owned_ = std::exchange(other.owned_, false);
        missing_ = other.missing_;
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
    }
    return *this;
}

HeldName::~HeldName() {
    if (owned_) ::close(dir_);
}

void hold_outside(HeldName& held, const std::filesystem::path& folder) {
    int fd;
    do fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) throw SysError("open the folder", folder, errno);
        held.missing_ = errno;
        return;
    }
    held.dir_ = fd;
    held.owned_ = true;
}

HeldName hold_parent(const std::filesystem::path& path) {
    HeldName held;
    const std::string text = normalize_path(path.native()).native();
    std::string prefix;
    std::vector<std::string> names;
    if (!tree_names(text, prefix, names)) {
        // Outside the tree: the folder is held all the same (the scratch
        // file of a replacement is made beside the target), reached as the
        // operator set it up.
        held.path_ = resolve_path(path);
        const std::filesystem::path folder = held.path_.parent_path();
        held.name_ = held.path_.filename().native();
        if (held.name_.empty()) held.name_ = ".";
        if (!folder.empty()) hold_outside(held, folder);
        return held;
    }
    std::string last = ".";
    if (!names.empty()) {
        last = std::move(names.back());
        names.pop_back();
    }
    Walk w;
    walk_folders(w, prefix, names, names.size(), false);
    if (!w.missing) {
        // The last name as it is on disk: the exact one, else another case.
        struct stat st;
        if (::fstatat(w.fd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            if (auto found = find_at(w.fd, last)) last = *found;
    }
    held.missing_ = w.missing;
    held.path_ = w.shown + last;
    held.name_ = std::move(last);
    held.dir_ = std::exchange(w.fd, AT_FDCWD);
    held.owned_ = held.dir_ >= 0;
    return held;
}

HeldName hold_folder(const std::filesystem::path& path, bool create) {
    HeldName held;
    const std::string text = normalize_path(path.native()).native();
    std::string prefix;
    std::vector<std::string> names;
    if (!tree_names(text, prefix, names)) {
        const std::filesystem::path actual = resolve_path(path);
        if (create) {
            std::error_code ec;
            std::filesystem::create_directories(actual, ec);
            if (ec) throw SysError("create the directory", actual, ec.value());
        }
        held.name_ = ".";
        held.path_ = actual;
        if (!actual.empty()) hold_outside(held, actual);
        return held;
    }
    Walk w;
    walk_folders(w, prefix, names, names.size(), create);
    if (!w.shown.empty() && w.shown.size() > prefix.size()) w.shown.pop_back();
    held.missing_ = w.missing;
    held.path_ = w.shown;
    held.name_ = ".";
    held.dir_ = std::exchange(w.fd, AT_FDCWD);
    held.owned_ = held.dir_ >= 0;
    return held;
}

int open_in_tree(const std::filesystem::path& path, int flags, unsigned mode) {
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    std::string prefix, joined;
    // A file that is there, spelled as on disk, in one call (a name made
    // anew is looked for in every case first, by the walk).
    if (writes && !(flags & O_EXCL) && beneath_root(path, prefix, joined)) {
        const int fd = open_at_once(joined, flags & ~O_CREAT, 0);
        if (fd >= 0) return fd;
    }
    try {
        const HeldName held = hold_parent(path);
        if (held.missing()) {
            errno = held.missing();
            return -1;
        }
        int fd;
        do fd = ::openat(held.dir(), held.name(), flags | (writes ? O_NOFOLLOW : 0) | O_CLOEXEC, static_cast<mode_t>(mode));
        while (fd < 0 && errno == EINTR);
        return fd;
    } catch (const SysError& e) {
        errno = e.error_number();  // a folder of the tree that is a link
        return -1;
    }
}

namespace {

// Removes the entry `name` of the folder `dir`: a folder with what it holds
// when `tree`, an empty one otherwise; a link is removed itself. True when
// it was there.
bool remove_at(int dir, const char* name, const std::filesystem::path& shown, bool tree) {
    if (::unlinkat(dir, name, 0) == 0) return true;
    if (errno == ENOENT) return false;
    if (errno != EISDIR && errno != EPERM) throw SysError("erase", shown, errno);
    if (tree) {
        int fd;
        do fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) throw SysError("erase", shown, errno);
        DIR* d = ::fdopendir(fd);
        if (!d) {
            const int err = errno;
            ::close(fd);
            throw SysError("erase", shown, err);
        }
        std::vector<std::string> entries;
        while (dirent* e = ::readdir(d)) {
            const std::string_view entry = e->d_name;
            if (entry != "." && entry != "..") entries.emplace_back(entry);
        }
        try {
            for (const std::string& e : entries) remove_at(::dirfd(d), e.c_str(), shown / e, true);
        } catch (...) {
            ::closedir(d);
            throw;
        }
        ::closedir(d);
    }
    if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) return true;
    if (errno == ENOENT) return false;
    throw SysError("erase", shown, errno);
}

}  // namespace

bool remove_file(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    if (held.missing()) return false;
    return remove_at(held.dir(), held.name(), held.path(), false);
}

bool remove_file(const std::filesystem::path& path, std::error_code& ec) noexcept {
    ec.clear();
    try {
        return remove_file(path);
    } catch (const SysError& e) {
        ec.assign(e.error_number(), std::generic_category());
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::io_error);
    }
    return false;
}

void remove_tree(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    if (!held.missing()) remove_at(held.dir(), held.name(), held.path(), true);
}

void remove_tree(const std::filesystem::path& path, std::error_code& ec) noexcept {
    ec.clear();
    try {
        remove_tree(path);
    } catch (const SysError& e) {
        ec.assign(e.error_number(), std::generic_category());
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::io_error);
    }
}

bool name_matches(std::string_view name, std::string_view pattern) {
    pattern = without_trailing_dots(pattern);
    if (pattern == "*.*") return true;
    name = without_trailing_dots(name);
    // Greedy match with one back-track point: the last "*" seen.
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool file_exists(const std::filesystem::path& path) { return file_info(path).has_value(); }

std::optional<FileInfo> file_info(const std::filesystem::path& path) {
    std::filesystem::path actual = resolve_path(path);
    struct stat st;
    if (::stat(actual.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw SysError("stat", actual, errno);
    }
    return info_of(st);
}

std::vector<DirEntry> list_files(const std::filesystem::path& dir, std::string_view pattern, Entries which) {
    const HeldName held = hold_folder(dir);
    std::vector<DirEntry> out;
    if (held.missing()) return out;
    int fd;
    do fd = ::openat(held.dir(), held.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (err == ENOENT || err == ENOTDIR) return out;
        throw SysError("list", held.path(), err);
    }
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !name_matches(name, pattern)) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;  // erased meanwhile, or a dangling link
        DirEntry entry{std::string(name), info_of(st)};
        if (which == Entries::Files && entry.info.directory) continue;
        if (which == Entries::Directories && !entry.info.directory) continue;
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

void set_read_only(const std::filesystem::path& path, bool read_only) {
    const HeldName held = hold_parent(path);
    const std::filesystem::path& actual = held.path();
    // Through a descriptor of the file itself: a link under the name is
    // refused, and its target keeps its permissions.
    int fd = -1;
    errno = held.missing();
    if (!held.missing()) do fd = ::openat(held.dir(), held.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    if (fd < 0) throw SysError("change the attributes of", actual, errno);
    struct stat st;
    int rc = ::fstat(fd, &st);
    int err = errno;
    if (rc == 0 && !S_ISREG(st.st_mode)) rc = -1, err = EINVAL;
    if (rc == 0) {
        mode_t mode = st.st_mode & 07777;
        mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
        rc = ::fchmod(fd, mode);
        err = errno;
    }
    ::close(fd);
    if (rc != 0) throw SysError("change the attributes of", actual, err);
}

std::optional<std::timespec> modification_time(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    if (held.missing()) return std::nullopt;
    struct stat st;
    if (::fstatat(held.dir(), held.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw SysError("stat", held.path(), errno);
    }
    return st.st_mtim;
}

void set_modification_time(const std::filesystem::path& path, const std::timespec& time) {
    const HeldName held = hold_parent(path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    if (held.missing()) throw SysError("set the time of", held.path(), held.missing());
    if (::utimensat(held.dir(), held.name(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw SysError("set the time of", held.path(), errno);
}

DiskSpace disk_space(const std::filesystem::path& path) {
    std::filesystem::path actual = resolve_path(path);
    struct statvfs vfs;
    if (::statvfs(actual.empty() ? "." : actual.c_str(), &vfs) != 0)
        throw SysError("read the free space of", actual, errno);
    return {static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize,
            static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize};
}

void use_group_umask() { ::umask(007); }

bool stays_below(const std::filesystem::path& relative) {
    if (relative.has_root_path()) return false;
    int depth = 0;
    for (const auto& part : relative) {
        const std::string s = part.string();
        if (s == "..") {
            if (--depth < 0) return false;
        } else if (!s.empty() && s != ".") {
            ++depth;
        }
    }
    return true;
}

void make_directories(const std::filesystem::path& path) { hold_folder(path, true); }

std::optional<File> create_new(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    if (held.missing()) throw SysError("create", held.path(), held.missing());
    int fd;
    do {
        fd = ::openat(held.dir(), held.name(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        throw SysError("create", held.path(), errno);
    }
    return File(fd, held.path());
}

namespace {

// Flushes the folder held by `dir` so that a name given in it survives a
// power cut.
void flush_folder(int dir, const std::filesystem::path& target) {
    const std::filesystem::path shown = target.parent_path();
    fault_point("zapis", shown);
    int fd;
    do fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw SysError("open the directory", shown, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot flush a directory; the rename itself stands.
    if (rc != 0 && err != EINVAL && err != EROFS) throw SysError("flush the directory", shown, err);
}

// The folder of a name held for its rename; its absence is the rename's error.
HeldName held_for_rename(const std::filesystem::path& path, const std::filesystem::path& source,
                         const std::filesystem::path& target) {
    HeldName held = hold_parent(path);
    if (held.missing()) throw SysError("rename " + source.string() + " to", target, held.missing());
    return held;
}

}  // namespace

void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const HeldName source = held_for_rename(from, from, to);
    const HeldName target = held_for_rename(to, source.path(), to);
    fault_point("zapis", target.path());
    if (::renameat(source.dir(), source.name(), target.dir(), target.name()) != 0)
        throw SysError("rename " + source.path().string() + " to", target.path(), errno);
    flush_folder(target.dir(), target.path());
}

void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) noexcept {
    ec.clear();
    try {
        rename_replace(from, to);
    } catch (const SysError& e) {
        ec.assign(e.error_number() ? e.error_number() : EIO, std::generic_category());
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::io_error);
    }
}

namespace {

constexpr mode_t kTreeMode = 0660;

// Opens a file of the tree: never through a link under its name.
int open_retrying(const HeldName& held, int flags, mode_t mode = 0) {
    if (held.missing()) {
        errno = held.missing();
        return -1;
    }
    int fd;
    do fd = ::openat(held.dir(), held.name(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all bytes at the descriptor's position; a failure (a short write
// included: the disk is full) is a SysError naming `named`. `written` counts
// what went out, for the caller's clean-up.
void write_all(int fd, const std::filesystem::path& named, std::string_view bytes, std::size_t& written) {
    fault_point("zapis", named);
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SysError("write", named, errno);
        }
        if (n == 0) throw SysError("write", named, ENOSPC);
        written += static_cast<std::size_t>(n);
    }
}

void close_checked(int fd, const std::filesystem::path& named) {
    // The descriptor is gone whatever close says; an error is a write lost.
    if (::close(fd) != 0 && errno != EINTR) throw SysError("close", named, errno);
}

}  // namespace

namespace {

// The one way a file of the tree is replaced whole: `fill` writes the new
// content into a fresh file beside the target (created O_EXCL|O_NOFOLLOW,
// so a name planted meanwhile is passed over), which takes the target's
// permissions and group (or 0660), is flushed when `flush` asks it, and
// then takes the name by a rename. The rename replaces whatever entry has
// the name and never writes through it. Fault points "<what>:before_rename"
// and "<what>:renamed", with the target.
void replace_whole(const std::filesystem::path& path, bool group_only, Flush flush, std::string_view what,
                   const std::function<void(int fd, const std::filesystem::path& target)>& fill) {
    const HeldName held = hold_parent(path);
    const std::filesystem::path& target = held.path();
    if (held.missing()) throw SysError("create a file beside", target, held.missing());
    struct stat st;
    bool had_old = ::fstatat(held.dir(), held.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (had_old && S_ISLNK(st.st_mode)) throw SysError("write", target, ELOOP);
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The new file is made and renamed in the folder held: nothing swapped
    // in on the way meanwhile can take it elsewhere.
    std::string scratch;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        scratch = "." + std::string(held.name()) + ".";
        for (int i = 0; i < 8; ++i) scratch += kLetters[random() % (sizeof kLetters - 1)];
        do fd = ::openat(held.dir(), scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kTreeMode);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) throw SysError("create a file beside", target, errno);
    }
    try {
        try {
            fill(fd, target);
            if (group_only) {
                if (::fchmod(fd, kTreeMode) != 0) throw SysError("set the permissions of", target, errno);
            } else if (had_old) {
                if (::fchmod(fd, st.st_mode & 07777) != 0) throw SysError("set the permissions of", target, errno);
                if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                    // Only a member of the group may give it; the mode stands.
                }
            }
            if (flush == Flush::Durable) {
                fault_point("zapis", target);
                if (::fsync(fd) != 0) throw SysError("write", target, errno);
            }
        } catch (...) {
            ::close(fd);
            throw;
        }
        close_checked(fd, target);
        const std::string point(what);
        fault_point(point + ":before_rename", target);
        fault_point("zapis", target);
        if (::renameat(held.dir(), scratch.c_str(), held.dir(), held.name()) != 0)
            throw SysError("rename " + (target.parent_path() / scratch).string() + " to", target, errno);
        if (flush == Flush::Durable) flush_folder(held.dir(), target);
        fault_point(point + ":renamed", target);
    } catch (...) {
        ::unlinkat(held.dir(), scratch.c_str(), 0);
        throw;
    }
}

}  // namespace

namespace {

void replace_with_bytes(const std::filesystem::path& path, std::string_view bytes, bool group_only, Flush flush) {
    replace_whole(path, group_only, flush, "write_whole", [&](int fd, const std::filesystem::path& target) {
        std::size_t written = 0;
        write_all(fd, target, bytes, written);
    });
}

}  // namespace

void write_whole(const std::filesystem::path& path, std::string_view bytes, bool group_only) {
    replace_with_bytes(path, bytes, group_only, Flush::Durable);
}

void write_whole(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    replace_with_bytes(path, bytes, false, flush);
}

void append_file(const std::filesystem::path& path, std::string_view bytes, bool to_disk) {
    // A log that is there, spelled as on disk, opens in one call; else the
    // walk finds it in any case or makes it.
    std::string prefix, joined;
    HeldName held;
    std::filesystem::path target;
    int fd = beneath_root(path, prefix, joined) ? open_at_once(joined, O_WRONLY | O_APPEND, 0) : -1;
    if (fd >= 0) {
        target = prefix + joined;
    } else {
        held = hold_parent(path);
        target = held.path();
        fd = open_retrying(held, O_WRONLY | O_CREAT | O_APPEND, kTreeMode);
    }
    if (fd < 0) throw SysError("open", target, errno);
    std::size_t written = 0;
    try {
        struct stat before;
        if (::fstat(fd, &before) != 0) throw SysError("stat", target, errno);
        try {
            write_all(fd, target, bytes, written);
        } catch (...) {
            // A record cut short is taken back unless another station has
            // added after it meanwhile.
            struct stat now;
            if (written > 0 && ::fstat(fd, &now) == 0 &&
                now.st_size == before.st_size + static_cast<off_t>(written) && ::ftruncate(fd, before.st_size) != 0) {
                // The short record stays; the error below says why.
            }
            throw;
        }
        if (to_disk) {
            fault_point("zapis", target);
            if (::fsync(fd) != 0) throw SysError("write", target, errno);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    close_checked(fd, target);
}

bool append_log(const std::filesystem::path& path, std::string_view bytes) {
    try {
        append_file(path, bytes);
        return true;
    } catch (const SysError& e) {
        const std::string text = std::string(e.what()) + "\n";
        ssize_t n = ::write(2, text.data(), text.size());
        (void)n;
        return false;
    }
}

void write_to_device(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path target = resolve_path(path);
    int fd;
    do fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kTreeMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw SysError("open", target, errno);
    std::size_t written = 0;
    try {
        write_all(fd, target, bytes, written);
    } catch (...) {
        ::close(fd);
        throw;
    }
    close_checked(fd, target);
}

int open_in_place(const std::filesystem::path& path, bool read_too, bool create) {
    const int flags = (read_too ? O_RDWR : O_WRONLY) | (create ? O_CREAT | O_TRUNC : 0);
    return open_in_tree(path, flags, kTreeMode);
}

int open_beneath(const std::filesystem::path& relative, int flags, unsigned mode) {
    std::vector<std::string> names;
    for (const auto& part : relative) {
        const std::string s = part.string();
        if (s.empty() || s == ".") continue;
        if (s == ".." || s == "/") {
            errno = EXDEV;
            return -1;
        }
        names.push_back(s);
    }
    if (relative.has_root_path()) {
        errno = EXDEV;
        return -1;
    }
    flags |= O_NOFOLLOW | O_CLOEXEC;
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : "/") + n;
    if (text.empty()) text = ".";
    // The kernel's own walk, where it has one: beneath the working directory,
    // no link anywhere.
    static std::atomic<bool> no_openat2{false};
    if (!no_openat2.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (;;) {
            const long fd = ::syscall(SYS_openat2, AT_FDCWD, text.c_str(), &how, sizeof how);
            if (fd >= 0) return static_cast<int>(fd);
            if (errno == EINTR || errno == EAGAIN) continue;
            if (errno == ENOTDIR && !names.empty()) {
                // A folder asked for where a link stands at the last name:
                // told as the link it is.
                std::filesystem::path parent;
                for (std::size_t i = 0; i + 1 < names.size(); ++i) parent /= names[i];
                const int dir = open_beneath(parent, O_RDONLY | O_DIRECTORY);
                if (dir < 0) return -1;
                struct stat st;
                const bool link = ::fstatat(dir, names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
                ::close(dir);
                errno = link ? ELOOP : ENOTDIR;
                return -1;
            }
            if (errno != ENOSYS && errno != EPERM) return -1;
            break;
        }
        if (errno == ENOSYS) no_openat2.store(true, std::memory_order_relaxed);
    }
    // Else a walk of its own: each folder opened in the one held before it,
    // never through a link.
    int dir = AT_FDCWD;
    auto done = [&](int fd) {
        const int e = errno;
        if (dir != AT_FDCWD) ::close(dir);
        errno = e;
        return fd;
    };
    if (names.empty()) {
        int fd;
        do fd = ::openat(AT_FDCWD, ".", flags | O_NOFOLLOW, static_cast<mode_t>(mode));
        while (fd < 0 && errno == EINTR);
        return done(fd);
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        int fd;
        do fd = ::openat(dir, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            struct stat st;
            if (errno == ENOTDIR && ::fstatat(dir, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                errno = ELOOP;
            return done(-1);
        }
        if (dir != AT_FDCWD) ::close(dir);
        dir = fd;
    }
    int fd;
    do fd = ::openat(dir, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOTDIR) {
        struct stat st;
        if (::fstatat(dir, names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    }
    return done(fd);
}

bool device_ready(const std::filesystem::path& path) {
    int fd;
    do fd = ::open(resolve_path(path).c_str(), O_WRONLY | O_NONBLOCK | O_APPEND | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<std::string> read_plain_start(const std::filesystem::path& path, std::size_t limit) {
    int fd = -1;
    try {
        fd = open_retrying(hold_parent(path), O_RDONLY | O_NONBLOCK);
    } catch (const SysError&) {
        return std::nullopt;  // a folder on the way that is a link
    }
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, out.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return out;
}

std::optional<std::string> read_own_file(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    const std::filesystem::path& target = held.path();
    int fd = open_retrying(held, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw SysError("open", target, errno);
    }
    std::string out;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw SysError("read", target, err);
        }
        if (n == 0) break;
        out.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

FileWriter::FileWriter(std::filesystem::path path, WriteMode mode)
    : std::ostream(nullptr), path_(std::move(path)), mode_(mode) {
    rdbuf(&buffer_);
}

FileWriter::~FileWriter() = default;

void FileWriter::finish() {
    const std::string bytes = std::move(buffer_).str();
    buffer_.str({});
    switch (mode_) {
        case WriteMode::Replace: write_whole(path_, bytes); break;
        case WriteMode::Append: append_file(path_, bytes); break;
        case WriteMode::Device: write_to_device(path_, bytes); break;
    }
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const HeldName source = held_for_rename(from, from, to);
    const HeldName target = held_for_rename(to, source.path(), to);
    const std::string action = "rename " + source.path().string() + " to";
    fault_point("zapis", target.path());
    if (::renameat2(source.dir(), source.name(), target.dir(), target.name(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw SysError(action, target.path(), errno);
    // A file system without the no-replace rename: a hard link refuses an
    // existing target just the same.
    if (::linkat(source.dir(), source.name(), target.dir(), target.name(), 0) != 0) {
        if (errno == EEXIST) return false;
        throw SysError(action, target.path(), errno);
    }
    if (::unlinkat(source.dir(), source.name(), 0) != 0)
        throw SysError("rename (removing the old name)", source.path(), errno);
    return true;
}

bool link_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const HeldName source = hold_parent(from);
    const HeldName target = hold_parent(to);
    const std::string action = "give " + source.path().string() + " the name";
    if (source.missing()) throw SysError(action, target.path(), source.missing());
    if (target.missing()) throw SysError(action, target.path(), target.missing());
    fault_point("zapis", target.path());
    if (::linkat(source.dir(), source.name(), target.dir(), target.name(), 0) == 0) return true;
    if (errno == EEXIST) return false;
    throw SysError(action, target.path(), errno);
}

void copy_replace(const std::filesystem::path& from, const std::filesystem::path& to, Flush flush) {
    const std::filesystem::path source = resolve_path(from);
    // The source is only read: one the operator or a tool names may be a link.
    int in;
    do in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    while (in < 0 && errno == EINTR);
    if (in < 0) throw SysError("open", source, errno);
    try {
        replace_whole(to, false, flush, "copy_replace", [&](int fd, const std::filesystem::path& target) {
            std::vector<char> block(1 << 20);
            for (;;) {
                ssize_t n = ::read(in, block.data(), block.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw SysError("read", source, errno);
                }
                if (n == 0) break;
                std::size_t written = 0;
                write_all(fd, target, std::string_view(block.data(), static_cast<std::size_t>(n)), written);
            }
        });
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
}

// Neither follows a link standing under `to` (fchmodat refuses one).
void copy_mode_and_group(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return;
    const HeldName target = hold_parent(to);
    if (target.missing()) return;
    if (::fchmodat(target.dir(), target.name(), st.st_mode & 07777, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (::fchownat(target.dir(), target.name(), static_cast<uid_t>(-1), st.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a member of the group may give it; the mode stands.
    }
}

void set_group_only(const std::filesystem::path& path) {
    const HeldName held = hold_parent(path);
    if (!held.missing()) ::fchmodat(held.dir(), held.name(), kTreeMode, AT_SYMLINK_NOFOLLOW);
}

File create_unique(const std::filesystem::path& dir, const std::function<std::string()>& next_name) {
    constexpr int kTries = 100;
    int tries = 0;
    // In a folder spelled as on disk, each name is tried in one call.
    std::string prefix, joined;
    if (beneath_root(dir, prefix, joined)) {
        for (; tries < kTries; ++tries) {
            const std::string name = next_name();
            const int fd = open_at_once(joined + "/" + name, O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) return File(fd, prefix + joined + "/" + name);
            if (errno != EEXIST) break;  // the walk below finds out why
        }
    }
    const HeldName held = hold_folder(dir.empty() ? std::filesystem::path(".") : dir);
    const std::filesystem::path where = held.path().empty() ? std::filesystem::path(".") : held.path();
    for (; tries < kTries; ++tries) {
        const std::string name = next_name();
        const std::filesystem::path p = where / name;
        if (held.missing()) throw SysError("create", p, held.missing());
        int fd;
        do {
            fd = ::openat(held.dir(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return File(fd, p);
        if (errno != EEXIST && errno != ELOOP) throw SysError("create", p, errno);
    }
    throw SysError("create (no free scratch name)", where, EEXIST);
}

File create_unique(const std::filesystem::path& dir, std::string_view prefix, int letters, std::string_view suffix) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32)};
    return create_unique(dir, [&] {
        std::string name(prefix);
        for (int i = 0; i < letters; ++i) name += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        return name += suffix;
    });
}

}  // namespace torva::sys
