// Files and directories of the shared tree.
//
// Names are found without regard to letter case: the tree holds upper-case
// 8.3 names, but trees copied from other systems come in any case and some
// code writes lower-case names. A trailing "." of a name ("POKAZUJ.") is
// ignored, and "\" written in data or settings is a path separator.
// Only the ASCII letters are folded. Every function here resolves its paths
// this way (resolve_path) and throws SysError on a failure of the system.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sys/share.h"

namespace torva::sys {

// "\" -> "/" and trailing dots of each name dropped; nothing is looked up.
std::filesystem::path normalize_path(std::string_view path);

// The path with each existing component spelled as it is on disk (an exact
// match first, else the first case-insensitive match in byte order); the
// components from the first missing one on are kept as given (normalized).
// The tree's root is the working directory: a folder below it (named by a
// relative path, or by an absolute one through the root) that is a symbolic
// link is refused with a SysError (ELOOP) naming it, and so is a link to a
// folder at the last name, so that no writer is led out of the tree.
std::filesystem::path resolve_path(const std::filesystem::path& path);

// A name in a folder held open by its descriptor: how every routine here
// that writes, makes, renames, removes or lists reaches its file, and how
// the table engine opens its tables and indexes. The folders from the
// tree's root down are opened one after the other, none through a link
// (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS in one call; where
// the kernel has no openat2, or a name differs in case, an openat of each
// with O_NOFOLLOW | O_DIRECTORY), and the last one is held by its
// descriptor. What is then opened, made, renamed or removed is named
// relative to that descriptor, never by a path walked again: a folder that
// another process swaps for a link meanwhile cannot lead the write out of
// the folder the walk found. A folder of the tree that is a link is refused
// with a SysError (ELOOP) naming it, and so is a file standing where a
// folder is expected when the caller asks for the folder itself.
//
// Outside the tree (an absolute path not under the working directory, or a
// relative one that climbs above it by "..") the folder is opened by its
// path as resolve_path gives it, the links on its way followed as the
// operator set them.
class HeldName {
 public:
    HeldName() = default;
    HeldName(HeldName&& other) noexcept;
    HeldName& operator=(HeldName&& other) noexcept;
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;
    ~HeldName();

    int dir() const { return dir_; }                            // the folder held (or AT_FDCWD)
    const char* name() const { return name_.c_str(); }          // the last name, relative to dir()
    const std::filesystem::path& path() const { return path_; } // the whole path, names as on disk
    // 0 when the folder was reached; else why not: ENOENT (a folder on the
    // way is missing) or ENOTDIR (a file stands there). name() then leads
    // nowhere and every use of it fails with that error.
    int missing() const { return missing_; }

 private:
    friend HeldName hold_parent(const std::filesystem::path& path);
    friend HeldName hold_folder(const std::filesystem::path& path, bool create);
    friend void hold_outside(HeldName& held, const std::filesystem::path& folder);
    int dir_ = -100;  // AT_FDCWD
    bool owned_ = false;
    int missing_ = 0;
    std::string name_;
    std::filesystem::path path_;
};

// The folder that holds the last name of `path`, and that name as spelled
// on disk (the first case-insensitive match when the exact one is missing;
// as given when there is none).
HeldName hold_parent(const std::filesystem::path& path);

// The folder `path` names itself, held (name() is "."); `create` makes the
// missing folders on the way, as make_directories.
HeldName hold_folder(const std::filesystem::path& path, bool create = false);

// Opens a file of the tree through hold_parent, close-on-exec. An open that
// may write (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC) gets O_NOFOLLOW too, so a
// link under the last name is refused (ELOOP) as one at a folder; one that
// only reads follows a link at the last name, as the opens of tables do.
// -1 with errno set when it cannot be opened; a folder missing on the way
// is ENOENT.
int open_in_tree(const std::filesystem::path& path, int flags, unsigned mode = 0);

// Removes a file (or an empty folder) of the tree, its folder reached as
// the writers reach theirs; a link under the name is removed itself, never
// followed. True when it was there, false when it was not. The second form
// puts a failure into `ec` instead of throwing (for a clean-up that goes on
// whatever happens); a name that is not there is no failure.
bool remove_file(const std::filesystem::path& path);
bool remove_file(const std::filesystem::path& path, std::error_code& ec) noexcept;

// Removes a folder with everything in it, the same way: a link in it is
// removed, never followed into. Nothing when it is not there.
void remove_tree(const std::filesystem::path& path);
void remove_tree(const std::filesystem::path& path, std::error_code& ec) noexcept;

// True when a path, taken by its names alone, stays in the directory it is
// relative to: it is not absolute and no ".." climbs above its start. For
// paths that come from tables and settings before they are joined to a root.
bool stays_below(const std::filesystem::path& relative);

// True when two names are equal ignoring ASCII case and trailing dots.
bool same_name(std::string_view a, std::string_view b);

// True when a name matches a pattern of "*" (any run) and "?" (one character),
// ignoring ASCII case; "*.*" matches every name, a dot or not.
bool name_matches(std::string_view name, std::string_view pattern);

struct FileInfo {
    std::uint64_t size = 0;
    std::time_t modified = 0;  // last modification, seconds since the epoch
    bool read_only = false;    // no write permission for the owner
    bool directory = false;
};

struct DirEntry {
    std::string name;  // as on disk
    FileInfo info;
};

enum class Entries { Files, Directories, Both };

// True when the file or directory exists.
bool file_exists(const std::filesystem::path& path);

// Size, time and attributes; nothing when the path does not exist.
std::optional<FileInfo> file_info(const std::filesystem::path& path);

// The entries of `dir` whose names match `pattern`, in byte order of their
// names ("." and ".." never); an empty list when `dir` does not exist.
std::vector<DirEntry> list_files(const std::filesystem::path& dir, std::string_view pattern,
                                 Entries which = Entries::Files);

// Sets or clears the read-only attribute (the write permission of everyone)
// of a regular file; a link under the name is refused (ELOOP) and its target
// left as it is.
void set_read_only(const std::filesystem::path& path, bool read_only);

// The time of a file's last change, to the nanosecond, and setting it back
// (a file rewritten whose time must not move); nothing when it is missing.
// A link under the name is not followed: its own time is read and set, its
// target's left alone.
std::optional<std::timespec> modification_time(const std::filesystem::path& path);
void set_modification_time(const std::filesystem::path& path, const std::timespec& time);

// Gives `to` the permission bits and the group of `from` (a table made anew
// in place of an old one keeps who may read it). Nothing when either is
// missing; a group that cannot be given is left as it is.
void copy_mode_and_group(const std::filesystem::path& from, const std::filesystem::path& to);

// Readable and writable by the owner and the group only (0660).
void set_group_only(const std::filesystem::path& path);

struct DiskSpace {
    std::uint64_t total = 0;  // bytes
    std::uint64_t free = 0;   // bytes available to this user
};
// Capacity and free space of the file system that holds `path`.
DiskSpace disk_space(const std::filesystem::path& path);

// The stations of one tree run as accounts of one group: every program calls
// this first, so that what it creates is read-write for the group and closed
// to others (umask 007), whatever umask the account logs in with.
void use_group_umask();

// Creates the directory and any missing parents; nothing when it exists.
void make_directories(const std::filesystem::path& path);

// Creates and opens (read-write, no share lock) a file that must not exist yet;
// nothing when a file of that name (in any case) is already there, so of two
// stations racing for one name exactly one gets it.
std::optional<File> create_new(const std::filesystem::path& path);

// Creates and opens (read-write, close-on-exec) a scratch file under a name
// nobody has in `dir`: `prefix`, `letters` random letters and digits, then
// `suffix` (for "TMP", 5, ".CDX": "TMPK3F9Q.CDX"). The name is created
// exclusively and a symlink is never followed: a name that is taken (a file,
// a planted link) is passed over and another one tried.
File create_unique(const std::filesystem::path& dir, std::string_view prefix, int letters, std::string_view suffix);
// The same with the candidate names given by `next_name` (tests).
File create_unique(const std::filesystem::path& dir, const std::function<std::string()>& next_name);

// Renames, atomically replacing an existing target, and flushes the target's
// directory so that the new name survives a power cut.
void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// The same with a failure put into `ec` instead of thrown.
void rename_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) noexcept;

// Writing the files of the tree.
//
// Every file the programs write into the tree goes through the routines
// below. None follows a symbolic link planted under the name: the write is
// refused with a SysError (ELOOP) naming the file, and whatever the link
// points at stays as it was. A file made anew gets the group's mode (0660,
// as the tables); a file replaced keeps the permissions and group of the old
// one. Every write, the flush and the close are checked: a full disk
// (ENOSPC, EDQUOT), an I/O error (EIO) or any other failure is a SysError
// with the file's name, which the programs show as "Brak miejsca na dysku"
// and the like. Before its bytes go out, before each flush to the disk and
// before each rename, each routine passes the fault point "zapis" with the
// file (sys/fault.h), where a test can make the disk full or failing.

// How a file replaced whole reaches the disk.
enum class Flush {
    Durable,  // flushed before it takes the name: a power cut leaves the old file or the new
    Cached,   // left to the system: a progress line, a marker or a scratch copy that
              // nobody needs after a power cut (a reader still sees the old or the new)
};

// Replaces a file's whole content in one step: the bytes go to a new file
// beside it (a fresh name, created O_EXCL|O_NOFOLLOW, flushed to disk),
// which then takes the name through rename_replace. A station or program
// reading the file meanwhile sees the old content or the new, never a part;
// a crash, a kill or a full disk at any moment leaves the old file whole (at
// worst a stray ".<name>.<random>" beside it after a kill). Fault points
// "write_whole:before_rename" and "write_whole:renamed", with the target.
// `group_only`: the file gets 0660 whatever the old one had (a password in it).
void write_whole(const std::filesystem::path& path, std::string_view bytes, bool group_only = false);
// The same, brought to disk or not as `flush` says (Flush::Cached for a
// progress line rewritten many times a run).
void write_whole(const std::filesystem::path& path, std::string_view bytes, Flush flush);

// Copies a file's content over `to` (made when missing) the way write_whole
// writes: into a new file beside `to`, renamed into place, so that a reader
// of `to` never sees a part, a link under the name is refused (ELOOP) and
// not followed, a full disk leaves the old `to` whole, and the copy never
// shares its data with `from`. Fault points "copy_replace:before_rename" and
// "copy_replace:renamed", with the target.
void copy_replace(const std::filesystem::path& from, const std::filesystem::path& to, Flush flush = Flush::Durable);

// Adds the bytes at the end of a file (made when missing) in one write with
// O_APPEND, so records of several stations never interleave: for logs. A
// write the disk cuts short is taken back when nothing was added after it.
// `to_disk`: flushed to the disk before it returns (a journal).
void append_file(const std::filesystem::path& path, std::string_view bytes, bool to_disk = false);

// append_file for a log that is itself where errors are told: a failure has
// nowhere else to go than the standard error, where it is written (with the
// file's name); false then.
bool append_log(const std::filesystem::path& path, std::string_view bytes);

// Adds the bytes at the end of a port or file that the operator names (a
// printer's device, a file standing for one): a link there is the
// operator's choice and is followed; a missing file is made.
void write_to_device(const std::filesystem::path& path, std::string_view bytes);

// True when the port or file the operator names opens for writing at once
// (nothing is written).
bool device_ready(const std::filesystem::path& path);

// The start of a plain file (at most `limit` bytes), as a small file another
// program or station left is read: nothing when it is missing, cannot be
// opened or is no plain file (a FIFO or a device is neither read nor waited
// on), or is a link.
std::optional<std::string> read_plain_start(const std::filesystem::path& path, std::size_t limit);

// Reads a whole file that the programs make themselves, without following a
// link under its name (SysError ELOOP); nothing when it is missing.
std::optional<std::string> read_own_file(const std::filesystem::path& path);

// Opens a file of the tree kept open to be written in place (a text file
// written line by line), never through a link under its name: read-write or
// write-only; `create` makes it anew, emptied when it is there. The
// descriptor is the caller's to close; -1 with errno set when it cannot be
// opened (ELOOP for a link).
int open_in_place(const std::filesystem::path& path, bool read_too, bool create);

// Opens a path of the tree, given relative to its root (the working
// directory), in one step that no other process can lead astray: no symbolic
// link is followed on the way or at the last name, and nothing outside the
// root is reached (an absolute path or a ".." is refused). `flags` as for
// open(2); O_NOFOLLOW and O_CLOEXEC are added. For an undo of what a file of
// the tree names. The descriptor is the caller's to close; -1 with errno set
// when it cannot be opened: ELOOP for a link on the way, EXDEV for a path
// that would leave the root, ENOENT for a name missing.
int open_beneath(const std::filesystem::path& relative, int flags, unsigned mode = 0);

enum class WriteMode {
    Replace,  // write_whole
    Append,   // append_file
    Device,   // write_to_device
};

// A stream for a file of the tree built piece by piece: what is put into it
// is held in memory and reaches the file only through finish(), by the
// routine of its mode. Dropped without finish() (an error on the way), it
// writes nothing.
class FileWriter : public std::ostream {
 public:
    FileWriter(std::filesystem::path path, WriteMode mode);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter() override;

    // Writes what was put in since the last finish(), and empties the
    // stream (for Replace: the file then holds just that); throws SysError.
    void finish();
    const std::filesystem::path& path() const { return path_; }
    std::string text() const { return buffer_.str(); }

 private:
    std::stringbuf buffer_;
    std::filesystem::path path_;
    WriteMode mode_;
};

// Renames unless the target exists (in any case); false then, nothing changed.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives a file a second name (a hard link) unless that name exists (in any
// case); false then, nothing changed. Both folders are reached as the
// writers reach theirs, and a link standing at `from` is never followed.
bool link_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace torva::sys
