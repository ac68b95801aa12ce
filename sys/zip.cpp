/*
 * Packs files into a new ZIP archive with libzip and reads archives back: listing them, unpacking
 * them under bounds, and checking them without writing anything. pack writes into a scratch file
 * beside the target, feeds each file to libzip through FileSource callbacks that report progress,
 * then flushes the scratch and renames it over the target. Unpacking opens the archive with
 * consistency checks and collects its members through members_of. It maps every name through
 * flat_name or kept_path and checks the bounds and free space, and only then writes any file.
 * check_with reads every member whole, and check retries it with the password as written when the
 * upper-case form gives no verdict.
 */
#include "sys/zip.h"

#include "sys/error.h"
#include "sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace torva::sys::zip {

namespace {

// Only the ASCII letters a to z are changed, byte by byte; bytes of 128 and above pass through as
// they are, so each byte of a multibyte UTF-8 letter is kept.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Reads the last error recorded on the handle, so it must be called before the handle is
// discarded.
std::string libzip_error(zip_t* za) {
    zip_error_t* e = zip_get_error(za);
    return e ? zip_error_strerror(e) : "unknown error";
}

// zip_open reports its failure only as an integer code, so a temporary zip_error_t is built from
// that code to get the message, then finalized.
std::string open_error(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

// A file on disk as the source of one member, reporting the bytes read.
struct FileSource {
    // The resolved file, opened afresh at each ZIP_SOURCE_OPEN.
    std::filesystem::path path;
    std::string name;
    std::size_t index = 0;
    // Set by pack to the caller's Progress or to a shared empty one, never null, so the callback
    // tests only whether the function is empty.
    const Progress* progress = nullptr;
    // Size and time come from the stat made in pack and are what ZIP_SOURCE_STAT reports.
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    // Bytes read since the last OPEN, reset there so a reopened source reports from zero.
    std::uint64_t done = 0;
    int fd = -1;
    // Holds the reason for the last -1 returned, handed to libzip on ZIP_SOURCE_ERROR; pack
    // initializes it before the source is created.
    zip_error_t error;

    // libzip drives the source through this one function. From zip_source_function_create on,
    // libzip owns the FileSource and releases it through ZIP_SOURCE_FREE. Every failure returns -1
    // with its reason in error.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* s = static_cast<FileSource*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->fd = ::open(s->path.c_str(), O_RDONLY | O_CLOEXEC);
            if (s->fd < 0) {
                zip_error_set(&s->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            s->done = 0;
            // Start-of-member report, with done 0 and the stat size as total.
            if (*s->progress) (*s->progress)(s->index, s->name, 0, s->size);
            return 0;
        case ZIP_SOURCE_READ: {
            ssize_t n;
            // A read interrupted by a signal is retried; any other error is recorded with errno.
            do n = ::read(s->fd, data, len);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                zip_error_set(&s->error, ZIP_ER_READ, errno);
                return -1;
            }
            s->done += static_cast<std::uint64_t>(n);
            // A zero-byte read is end of file and reports nothing more, so a 10-byte file gives 0
            // of 10 at open, then 10 of 10.
            if (n > 0 && *s->progress) (*s->progress)(s->index, s->name, s->done, s->size);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            if (s->fd >= 0) ::close(s->fd);
            // Reset to -1 so that FREE does not close the same descriptor again.
            s->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->size;
            st->mtime = static_cast<time_t>(s->modified);
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            // STAT answers with the size of the structure it filled.
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            // FREE is the last command: it closes any descriptor still open, finalizes the error
            // and deletes the state, so nothing may touch the FileSource afterwards.
            if (s->fd >= 0) ::close(s->fd);
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Commands outside this list, such as seeking, are not sent; any that still arrives
            // reaches default and fails with ZIP_ER_OPNOTSUPP. The -1 ends the list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

struct ArchiveCloser {
    void operator()(zip_t* za) const {
        // zip_discard drops the handle without writing, so an Archive going out of scope leaves
        // the file on disk as it was; writing happens only through an explicit zip_close.
        if (za) zip_discard(za);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The 22 bytes of an archive without members (libzip erases such an archive
// at close instead of writing it).
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Forces the scratch file's bytes to disk through a read-only descriptor before the rename makes
// them the archive. errno is saved before close can change it, and EINVAL, a file system that
// cannot sync, counts as success.
void flush_file(const std::filesystem::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw SysError("open", p, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) throw SysError("flush", p, err);
}

}  // namespace

// Refuses a letter followed by ':' first, then splits at '/' and '\\' and refuses a ".." anywhere,
// keeping the last part. So "a\\b/c.txt" gives "c.txt", "a/../b" is refused, "dir/" gives "", and
// "" is refused because its only part is empty.
std::optional<std::string> flat_name(std::string_view stored) {
    if (stored.size() >= 2 && stored[1] == ':' &&
        ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z')))
        return std::nullopt;
    std::string last;
    std::size_t start = 0;
    // i runs up to size itself so that the text after the last separator is taken as a part too.
    for (std::size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || stored[i] == '/' || stored[i] == '\\') {
            std::string_view part = stored.substr(start, i - start);
            if (part == "..") return std::nullopt;
            last = std::string(part);
            start = i + 1;
        }
    }
    // Tested after the loop, so "../" is refused rather than passed as a folder.
    bool folder = !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
    if (folder) return std::string();
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
}

// Stricter than flat_name: any character followed by ':' and any leading separator are refused,
// and every part must be non-empty and neither "." nor "..", so "a//b" and "./a" are refused and
// "a\\b/c" gives "a/b/c". A trailing separator returns "" before any part is looked at; "" itself
// is refused.
std::optional<std::string> kept_path(std::string_view stored) {
    if (stored.size() >= 2 && stored[1] == ':') return std::nullopt;
    if (!stored.empty() && (stored.front() == '/' || stored.front() == '\\')) return std::nullopt;
    if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\')) return std::string();
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || stored[i] == '/' || stored[i] == '\\') {
            std::string_view part = stored.substr(start, i - start);
            if (part.empty() || part == "." || part == "..") return std::nullopt;
            if (!out.empty()) out += '/';
            out += part;
            start = i + 1;
        }
    }
    return out;
}

void pack(const std::filesystem::path& archive, const std::vector<PackItem>& items, std::string_view password,
          const Progress& progress) {
    std::filesystem::path target = resolve_path(archive);
    std::filesystem::path dir = target.parent_path();
    std::filesystem::path scratch;
    try {
        // The scratch file lies in the target's own folder, with "." used for a bare name such as
        // "out.zip", so the final rename stays within one directory.
        File reserved = create_unique(dir.empty() ? std::filesystem::path(".") : dir,
                                      "." + target.filename().string() + ".", 8, "");
        scratch = reserved.path();
    } catch (const SysError& e) {
        throw ZipError(Failure::Create, e.what());
    }
    auto drop_scratch = [&] {
        std::error_code ec;
        remove_file(scratch, ec);
    };

    // libzip writes nothing for an archive with no members, so the empty archive's bytes are
    // written directly.
    if (items.empty()) {
        try {
            write_whole(scratch, std::string_view(kEmptyArchive, sizeof kEmptyArchive));
            rename_replace(scratch, target);
        } catch (const SysError& e) {
            drop_scratch();
            throw ZipError(Failure::Create, e.what());
        }
        return;
    }

    int code = 0;
    // The scratch file already exists from create_unique, so ZIP_TRUNCATE makes libzip start from
    // an empty archive in it.
    Archive za(zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za) {
        drop_scratch();
        throw ZipError(Failure::Create, "create " + target.string() + ": " + open_error(code));
    }
    // Upper-cased, as unpack and check's first try take it.
    std::string pw = upper(password);
    // Static so that the pointer each FileSource keeps stays valid until zip_close has read every
    // source.
    static const Progress kNone;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackItem& item = items[i];
        // Discards the archive unwritten before the scratch file is removed; it throws, so the
        // steps after a fail call run only on success.
        auto fail = [&](const std::string& why) {
            za.reset();
            drop_scratch();
            throw ZipError(Failure::Pack, "pack " + item.source.string() + " into " + target.string() + ": " + why);
        };
        std::filesystem::path src = resolve_path(item.source);
        struct stat st;
        // The stat both keeps anything but a regular file out of the archive and supplies the size
        // and time that STAT reports.
        if (::stat(src.c_str(), &st) != 0) fail(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) fail("not a file");
        // Allocated with new because libzip deletes it on FREE; if the source cannot be created it
        // was never handed over, so it is freed just below.
        auto* state = new FileSource;
        state->path = src;
        state->name = item.name;
        state->index = i;
        state->progress = progress ? &progress : &kNone;
        state->size = static_cast<std::uint64_t>(st.st_size);
        state->modified = st.st_mtime;
        zip_error_init(&state->error);
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* source = zip_source_function_create(&FileSource::callback, state, &err);
        if (!source) {
            zip_error_fini(&state->error);
            delete state;
            std::string why = zip_error_strerror(&err);
            zip_error_fini(&err);
            fail(why);
        }
        zip_error_fini(&err);
        // ZIP_FL_OVERWRITE makes a later item with the same name replace the earlier member, so
        // only the last file of a name is stored.
        zip_int64_t idx = zip_file_add(za.get(), item.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (idx < 0) {
            // A source that was not added still belongs to the caller; freeing it sends FREE,
            // which deletes the FileSource.
            zip_source_free(source);
            fail(libzip_error(za.get()));
        }
        // Encryption is set per member after it is added; no file is read or encrypted before
        // zip_close.
        if (!pw.empty() &&
            zip_file_set_encryption(za.get(), static_cast<zip_uint64_t>(idx), ZIP_EM_TRAD_PKWARE, pw.c_str()) != 0)
            fail(libzip_error(za.get()));
    }
    // zip_close is where every source is opened, read and compressed and progress is reported. On
    // failure the handle stays open, so its message is read before reset discards it.
    if (zip_close(za.get()) != 0) {
        std::string why = libzip_error(za.get());
        za.reset();
        drop_scratch();
        throw ZipError(Failure::Pack, "write " + target.string() + ": " + why);
    }
    // A successful zip_close has already freed the handle; release keeps ArchiveCloser from
    // discarding it a second time.
    za.release();
    try {
        flush_file(scratch);
        rename_replace(scratch, target);
    } catch (const SysError& e) {
        drop_scratch();
        throw ZipError(Failure::Pack, e.what());
    }
}

namespace {

Archive open_archive(const std::filesystem::path& archive) {
    std::filesystem::path p = resolve_path(archive);
    int code = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency at open, so an inconsistent archive
    // fails here as Open.
    Archive za(zip_open(p.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) throw ZipError(Failure::Open, "open " + p.string() + ": " + open_error(code));
    return za;
}

std::vector<Member> members_of(zip_t* za, const std::filesystem::path& archive) {
    std::vector<Member> out;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // ZIP_FL_ENC_RAW returns names as their stored bytes, unconverted; fields libzip does not
        // mark valid are read as 0.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
            throw ZipError(Failure::Open, "read " + archive.string() + ": " + libzip_error(za));
        Member m;
        m.name = st.name ? st.name : "";
        m.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        m.packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        m.modified = (st.valid & ZIP_STAT_MTIME) ? static_cast<std::int64_t>(st.mtime) : 0;
        m.folder = !m.name.empty() && (m.name.back() == '/' || m.name.back() == '\\');
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

std::vector<Member> list(const std::filesystem::path& archive) {
    Archive za = open_archive(archive);
    return members_of(za.get(), archive);
}

namespace {

// Only a whole positive decimal is taken: "512" gives 512, while an unset or empty variable, "0"
// or "12MB" gives the fallback.
std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return end && *end == '\0' && n > 0 ? static_cast<std::uint64_t>(n) : fallback;
}

constexpr std::uint64_t kMB = 1024 * 1024;

// The members' sizes against the bounds and the target's free space.
void check_bounds(const std::vector<Member>& members, const std::filesystem::path& archive,
                  const std::filesystem::path& folder) {
    // Read afresh at each call, so a changed variable applies to the next unpack.
    const Bounds b = bounds();
    std::uint64_t total = 0;
    for (const Member& m : members) {
        if (m.folder) continue;
        auto refuse = [&](const std::string& why) {
            throw ZipError(Failure::TooLarge, "refused member \"" + m.name + "\": " + why + ", in " + archive.string());
        };
        if (m.size > b.member_limit)
            refuse(std::to_string(m.size) + " bytes, above the limit of " + std::to_string(b.member_limit));
        // The ratio applies only above 1 MB, and a packed size of 0 counts as 1. Example: 2097152
        // bytes from 5120 packed gives 409 in integer division, above the default 200, so the
        // member is refused.
        if (m.size > kMB && m.size / std::max<std::uint64_t>(m.packed, 1) > b.ratio)
            refuse(std::to_string(m.size) + " bytes from " + std::to_string(m.packed) + ", above the ratio " +
                   std::to_string(b.ratio) + ":1");
        total += m.size;
    }
    // Every member's full size is counted against the free space, even one that will replace a
    // file already there.
    const DiskSpace d = disk_space(folder);
    if (total > d.free)
        throw ZipError(Failure::TooLarge, "refused: the members need " + std::to_string(total) + " bytes, " +
                                              std::to_string(d.free) + " free, in " + archive.string());
}

}  // namespace

bool wanted(std::string_view name, const std::vector<std::string>& list) {
    if (list.empty()) return true;
    const std::string n(name);
    for (const std::string& w : list) {
        // Entries with '*' or '?' are matched as patterns, the others compared as names; the first
        // entry that fits ends the search.
        const bool pattern = w.find_first_of("*?") != std::string::npos;
        if (pattern ? name_matches(n, w) : same_name(w, n)) return true;
    }
    return false;
}

Bounds bounds() {
    // The limit is read in megabytes and multiplied out, so TORVA_ZIP_LIMIT_MB=10 gives 10485760
    // bytes; the ratio is taken as given.
    return {setting("TORVA_ZIP_LIMIT_MB", 256) * kMB, setting("TORVA_ZIP_PROPORCJA", 200)};
}

namespace {

std::vector<std::string> unpack_members(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                        std::string_view password, const Progress& progress, bool keep_folders,
                                        bool password_upper) {
    Archive za = open_archive(archive);
    std::vector<Member> members = members_of(za.get(), archive);
    std::vector<std::string> names;
    for (const Member& m : members) {
        // Folder entries map to "" but are kept in names, so names[i] stays aligned with
        // members[i]. Any refused name throws here, before a single file is written.
        std::optional<std::string> flat = keep_folders ? kept_path(m.name) : flat_name(m.name);
        if (!flat) throw ZipError(Failure::BadMember, "refused member \"" + m.name + "\" of " + archive.string());
        names.push_back(*flat);
    }
    std::filesystem::path dir = resolve_path(folder);
    check_bounds(members, archive, dir);
    // The only difference between unpack and unpack_as_written in how the password is used.
    std::string pw = password_upper ? upper(password) : std::string(password);
    // The default password applies to every member opened later.
    if (!pw.empty()) zip_set_default_password(za.get(), pw.c_str());
    std::vector<std::string> written;
    std::vector<char> buffer(1 << 16);
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].folder) continue;
        const std::string& name = names[i];
        auto fail = [&](const std::string& why) {
            throw ZipError(Failure::Unpack, "unpack \"" + members[i].name + "\": " + why + ", in " + archive.string());
        };
        zip_file_t* zf = zip_fopen_index(za.get(), i, 0);
        if (!zf) fail(libzip_error(za.get()));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
        std::filesystem::path out = dir / name;
        // Directories are made only when the kept path has folders of its own.
        if (keep_folders && out.parent_path() != dir) make_directories(out.parent_path());
        // A name already there (in any case) is replaced; a link is never followed.
        std::filesystem::path existing = resolve_path(out);
        std::error_code ec;
        // A link found at the name is removed, so the open below creates a regular file.
        if (std::filesystem::is_symlink(existing, ec)) remove_file(existing, ec);
        int fd = open_in_tree(existing, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) fail(std::string("create ") + existing.string() + ": " + std::strerror(errno));
        std::uint64_t done = 0;
        if (progress) progress(i, name, 0, members[i].size);
        for (;;) {
            zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                std::string why = zip_file_strerror(zf);
                ::close(fd);
                fail(why);
            }
            if (n == 0) break;
            // Checked before writing the chunk: a member declaring 10 bytes that yields 11 fails
            // at the chunk that would cross the declared size.
            if (done + static_cast<std::uint64_t>(n) > members[i].size) {
                ::close(fd);
                fail("more bytes than its declared " + std::to_string(members[i].size));
            }
            const char* p = buffer.data();
            std::size_t left = static_cast<std::size_t>(n);
            // Loops over short writes and writes interrupted by a signal until the whole chunk is
            // out.
            while (left > 0) {
                ssize_t w = ::write(fd, p, left);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    std::string why = std::strerror(errno);
                    ::close(fd);
                    fail(why);
                }
                p += w;
                left -= static_cast<std::size_t>(w);
            }
            done += static_cast<std::uint64_t>(n);
            if (progress) progress(i, name, done, members[i].size);
        }
        // A failing close is reported, since it can carry an earlier write error.
        if (::close(fd) != 0) fail(std::strerror(errno));
        // A time of 0 means the archive gave none, and the file keeps the time it was written.
        if (members[i].modified > 0) {
            try {
                set_modification_time(existing, std::timespec{static_cast<std::time_t>(members[i].modified), 0});
            } catch (const SysError&) {
                // The member's time is a courtesy; its bytes are written.
            }
        }
        // A name appears once for each member written under it, so a replaced name appears twice.
        written.push_back(name);
    }
    return written;
}

}  // namespace

namespace {

// The libzip errors that show the archive itself wrong, not the reader.
bool shows_damage(int code) {
    // Only these codes count as the archive's own fault; every other code, such as
    // ZIP_ER_WRONGPASSWD or an open or memory error, means nothing is shown.
    switch (code) {
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_EOF:
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
        case ZIP_ER_COMPRESSED_DATA:
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_MULTIDISK:
            return true;
        default:
            return false;
    }
}

// Every member read to its end with one form of the password. A member's
// data that the archive shows wrong without the password (its structure,
// sizes, names, a member stored in the clear) is damage. An encrypted
// member's decryption that fails, or gives data that do not inflate or do
// not match their CRC-32, is damage only when the password is shown right by
// another encrypted member that decrypts and matches its CRC-32: a wrong
// password that passes the archive's one-byte check yields the same
// garbage, and then nothing is shown of the archive.
SoundnessCheck check_with(const std::filesystem::path& p, const std::string& pw) {
    int code = 0;
    // Opened directly instead of through open_archive, so a failed open becomes a verdict rather
    // than an exception.
    Archive za(zip_open(p.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) return {shows_damage(code) ? Soundness::Damaged : Soundness::Unknown, open_error(code)};
    std::vector<Member> members;
    try {
        members = members_of(za.get(), p);
    } catch (const ZipError& e) {
        return {Soundness::Damaged, e.what()};
    }
    if (!pw.empty()) zip_set_default_password(za.get(), pw.c_str());
    std::vector<char> buffer(1 << 16);
    bool password_right = false;
    std::optional<SoundnessCheck> encrypted_failure;
    for (zip_uint64_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        // Names are always judged by the flat rule here, and one refused name makes the whole
        // archive Damaged.
        if (!flat_name(m.name)) return {Soundness::Damaged, "refused member \"" + m.name + "\""};
        if (m.folder) continue;
        zip_stat_t st;
        // A member whose stat fails counts as unencrypted.
        const bool encrypted = zip_stat_index(za.get(), i, ZIP_FL_ENC_RAW, &st) == 0 &&
                               (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        auto failed = [&](int err, const std::string& why) {
            // A password refused by its check is, for an encrypted member,
            // as much a sign of a wrong password as garbage behind it.
            const bool doubt = encrypted && err == ZIP_ER_WRONGPASSWD;
            return SoundnessCheck{shows_damage(err) || doubt ? Soundness::Damaged : Soundness::Unknown,
                                  "member \"" + m.name + "\": " + why};
        };
        std::optional<SoundnessCheck> failure;
        zip_file_t* zf = zip_fopen_index(za.get(), i, 0);
        if (!zf) {
            failure = failed(zip_error_code_zip(zip_get_error(za.get())), libzip_error(za.get()));
        } else {
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
            std::uint64_t done = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
                if (n < 0) {
                    failure = failed(zip_error_code_zip(zip_file_get_error(zf)), zip_file_strerror(zf));
                    break;
                }
                if (n == 0) break;
                done += static_cast<std::uint64_t>(n);
            }
            // A read that ends early or runs past the declared size is damage, with either
            // password.
            if (!failure && done != m.size)
                failure = SoundnessCheck{Soundness::Damaged, "member \"" + m.name + "\": " + std::to_string(done) +
                                                                 " bytes, declared " + std::to_string(m.size)};
        }
        if (!failure) {
            if (encrypted) password_right = true;
            continue;
        }
        // An unencrypted member's failure does not depend on the password, so it decides the
        // result at once.
        if (!encrypted) return *failure;
        // The reader's own failure weighs more: nothing is shown then.
        if (!encrypted_failure || failure->state == Soundness::Unknown) encrypted_failure = failure;
    }
    // Example: with two encrypted members, one failing its CRC-32 while the other reads whole
    // makes the archive Damaged; if both fail, the result is PasswordInDoubt.
    if (!encrypted_failure) return {Soundness::Sound, {}};
    if (encrypted_failure->state == Soundness::Unknown) return *encrypted_failure;
    if (password_right) return *encrypted_failure;  // the password decrypts the others: damaged
    return {Soundness::PasswordInDoubt, encrypted_failure->why + " (no member decrypts to its CRC-32 with this password)"};
}

}  // namespace

SoundnessCheck check(const std::filesystem::path& archive, std::string_view password) {
    const std::filesystem::path p = resolve_path(archive);
    SoundnessCheck w = check_with(p, upper(password));
    // The second try happens only when the first gave Unknown or PasswordInDoubt and the password
    // has lower-case letters, since otherwise both forms are the same. Example: PasswordInDoubt
    // first and Unknown as written keeps PasswordInDoubt.
    if (w.state != Soundness::Sound && w.state != Soundness::Damaged && upper(password) != password) {
        SoundnessCheck as_written = check_with(p, std::string(password));
        // Read whole one way, it is sound; damage shown either way stands;
        // a doubt of the password weighs more than a look that failed.
        if (as_written.state == Soundness::Sound || as_written.state == Soundness::Damaged ||
            w.state == Soundness::Unknown)
            w = as_written;
    }
    return w;
}

std::vector<std::string> unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                std::string_view password, const Progress& progress, bool keep_folders) {
    // Progress and kept folders pass through unchanged, and the password is upper-cased.
    return unpack_members(archive, folder, password, progress, keep_folders, true);
}

std::vector<std::string> unpack_as_written(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                           std::string_view password) {
    // No progress, flat names only, and the password as given.
    return unpack_members(archive, folder, password, {}, false, false);
}

}  // namespace torva::sys::zip
