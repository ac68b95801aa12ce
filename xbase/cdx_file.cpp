#include "xbase/cdx_file.h"

#include "xbase/lock_scheme.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/range_lock.h"
#include "sys/share.h"
#include "sys/write_watch.h"
#include "xbase/cdx_page.h"
#include "xbase/engine_log.h"

namespace torva::xbase {

using namespace cdx;

namespace {

// Clean pages kept in memory before the cache is emptied at the start of an
// operation.
constexpr std::size_t kCacheLimit = 1u << 15;

// Changed pages a hold gathers before it writes them (2 MiB of pages).
constexpr std::size_t kHeldPages = 4096;

// Room mapped beyond the end of the file, so that a growing file is not
// mapped again at every new page. Only bytes inside the file are read.
constexpr std::uint64_t kMapSlack = std::uint64_t{64} << 20;

std::string hex_offset(std::uint32_t off) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", off);
    return buf;
}

std::string describe(const std::string& file, const std::string& tag, std::uint32_t page,
                     const std::string& what) {
    std::string m = file;
    if (!tag.empty()) m += ": tag " + tag;
    if (page != kNoPage) m += ": page " + hex_offset(page);
    return m + ": " + what;
}

// The index lock byte of the run's lock scheme, waiting for it
// (open-file-description locks, so two opens in one process exclude each
// other like two processes do). Under COMIX a reader takes one byte of a
// pool, chosen per process, and a writer the whole pool.
void index_lock(int fd, bool exclusive) {
    const LockScheme scheme = lock_scheme();
    const std::uint32_t slot = scheme == LockScheme::Comix && !exclusive ? std::uint32_t(::getpid()) : 0;
    LockRange r = lock_range_of_index(scheme, exclusive, slot);
    sys::lock_range_wait(fd, r.offset, r.length, exclusive ? sys::LockKind::Exclusive : sys::LockKind::Shared);
}

// Releases whatever the descriptor holds where this scheme's index locks go.
void index_unlock(int fd) {
    LockRange r = lock_range_of_index(lock_scheme(), true);
    sys::unlock_range(fd, r.offset, r.length);
}

// Local filesystems that overwrite a file's pages in place: a store into a
// mapped page there needs no new space and cannot fail after the fact.
// Elsewhere (network, copy-on-write) pages are written with pwrite.
bool overwrites_in_place(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2/3/4
        case 0x58465342:  // xfs
        case 0x01021994:  // tmpfs
            return true;
        default:
            return false;
    }
}

bool valid_tag_name(std::string_view name) {
    if (name.empty() || name.size() > kTagNameLength) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string upper_ascii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace

CdxError::CdxError(Kind kind, std::string file, std::string tag, std::uint32_t page, const std::string& what)
    : std::runtime_error(describe(file, tag, page, what)),
      kind_(kind),
      file_(std::move(file)),
      tag_(std::move(tag)),
      page_(page) {}

// ------------------------------------------------------------------ guard

CdxFile::Guard::Guard(CdxFile& f, bool write) : f_(f), write_(write) {
    f.require_open();
    if (write && f.options_.read_only) f.fail(CdxError::Kind::Usage, "", kNoPage, "index is open read-only");
    if (f.lock_depth_ > 0) {
        if (write && !f.write_locked_ && !f.options_.exclusive && !f.held_)
            f.fail(CdxError::Kind::Usage, "", kNoPage, "write inside a read operation");
        ++f.lock_depth_;
        return;
    }
    outer_ = true;
    // Held: nobody else changes the file, so what memory holds is right.
    locked_ = !f.options_.exclusive && !f.held_;
    if (locked_) {
        try {
            index_lock(f.fd_, write);
        } catch (const std::exception& e) {
            f.fail(CdxError::Kind::Io, "", kNoPage, e.what());
        }
        f.write_locked_ = write;
    }
    ++f.lock_depth_;
    try {
        // A reader opened before any writer made the side file finds it
        // once the file has been written since.
        if (locked_ && !f.journal_) f.look_for_journal();
        // Under the lock a journal in use is a dead writer's: undone first.
        for (int tries = 0; locked_ && f.journal_ && f.journal_->left() && tries < 3; ++tries)
            f.undo_left_write(write);
        if (locked_) f.reload_if_changed();
        f.trim_cache();
        if (!f.loaded_) f.load();
        if (write && locked_ && f.repair_ && f.journal_ && f.journal_->others_busy()) f.repair_dead_writers();
    } catch (...) {
        --f.lock_depth_;
        if (locked_) {
            f.write_locked_ = false;
            try {
                index_unlock(f.fd_);
            } catch (const std::exception& e) {
                log_line(f.path_ + ": unlock: " + e.what());
            }
        }
        throw;
    }
    start_generation_ = f.generation_;
}

void CdxFile::Guard::commit() {
    committed_ = true;
    if (!outer_ || !write_ || f_.options_.exclusive || !f_.changed_) return;
    if (f_.held_) {
        if (f_.dirty_.size() + f_.freed_.size() >= kHeldPages) f_.write_held();
        return;
    }
    f_.write_dirty();
    f_.changed_ = false;
}

CdxFile::Guard::~Guard() {
    --f_.lock_depth_;
    if (!outer_) return;
    if (write_ && !committed_ && f_.generation_ != start_generation_) {
        // The operation failed half way: forget what it changed in memory
        // and read the file again. With exclusive use, or under a hold, this
        // also drops the changes not yet written; the tags then need a
        // reindex.
        if (f_.held_ && f_.changed_)
            log_line(f_.path_ + ": an index change failed under a file lock; the changes gathered since the "
                                "last write are lost and the tags need a reindex");
        f_.drop_cache();
        f_.loaded_ = false;
        f_.changed_ = false;
        f_.header_dirty_ = false;
    }
    if (locked_) {
        f_.write_locked_ = false;
        try {
            index_unlock(f_.fd_);
        } catch (const std::exception& e) {
            log_line(f_.path_ + ": unlock: " + e.what());
        }
    }
}

// ------------------------------------------------------------------- file

CdxFile::CdxFile(std::string path, int fd, CdxOpenOptions options)
    : path_(std::move(path)), fd_(fd), options_(std::move(options)), fault_path_(path_) {
    map_writes_ = !options_.exclusive && !options_.read_only && overwrites_in_place(fd_);
}

CdxFile::~CdxFile() {
    try {
        close();
    } catch (const std::exception& e) {
        log_line(std::string(e.what()) + " (while the index was closed)");
    }
}

void CdxFile::fail(CdxError::Kind kind, const std::string& tag, std::uint32_t page,
                   const std::string& what) const {
    throw CdxError(kind, path_, tag, page, what);
}

void CdxFile::require_open() const {
    if (fd_ < 0) fail(CdxError::Kind::Usage, "", kNoPage, "index is closed");
}

std::unique_ptr<CdxFile> CdxFile::create(const std::string& path, CdxOpenOptions options) {
    if (options.read_only) throw CdxError(CdxError::Kind::Usage, path, "", kNoPage, "cannot create read-only");
    const int fd = sys::open_in_tree(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw CdxError(CdxError::Kind::Io, path, "", kNoPage, std::strerror(errno));
    // A side file left by an earlier file of this name says nothing about this one.
    sys::remove_file(CdxJournal::side_path(path));
    std::unique_ptr<CdxFile> f(new CdxFile(path, fd, std::move(options)));
    f->write_new();
    if (!f->options_.exclusive) f->open_journal(true);
    return f;
}

std::unique_ptr<CdxFile> CdxFile::create_scratch(const std::string& dir, CdxOpenOptions o) {
    sys::File made;
    try {
        made = sys::create_unique(dir, "TMP", 5, ".CDX");
    } catch (const std::exception& e) {
        throw CdxError(CdxError::Kind::Io, dir, "", kNoPage, e.what());
    }
    o.exclusive = true;
    o.read_only = false;
    const std::string path = made.path().string();
    const int fd = ::dup(made.fd());
    if (fd < 0) {
        const int err = errno;
        std::error_code ignored;
        sys::remove_file(path, ignored);
        throw CdxError(CdxError::Kind::Io, path, "", kNoPage, std::strerror(err));
    }
    made.close();
    std::unique_ptr<CdxFile> f(new CdxFile(path, fd, std::move(o)));
    try {
        f->write_new();
    } catch (...) {
        f->temporary_ = true;  // the half-made file goes with it
        throw;
    }
    return f;
}

std::unique_ptr<CdxFile> CdxFile::create_temporary(const std::string& dir) {
    auto f = create_scratch(dir);
    f->temporary_ = true;
    return f;
}

std::uint32_t CdxFile::add_writers(int delta) {
    // The count is the file's, changed under the index lock even while a
    // hold lets the other operations go without it.
    struct Resume {
        CdxFile& f;
        bool was;
        ~Resume() { f.held_ = was; }
    } resume{*this, held_};
    if (held_ && delta != 0) {
        if (changed_) write_held();
        held_ = false;
    }
    Guard g(*this, delta != 0);
    unsigned char b[4];
    read_at(b, 4, kHdrWriters, "index header");
    const std::int64_t n = std::max<std::int64_t>(0, std::int64_t(cdx_get32(b)) + delta);
    if (delta != 0) {
        cdx_put32(b, static_cast<std::uint32_t>(n));
        // The count is the writers', never a unit of work's (none gives it
        // back): a test of the units' writes passes it over here.
        sys::fault_point("cdx:writers", fault_path_);
        write_at(b, 4, kHdrWriters);
    }
    g.commit();
    return static_cast<std::uint32_t>(n);
}

void CdxFile::abandon() {
    if (fd_ < 0) return;
    drop_cache();
    loaded_ = false;
    changed_ = false;
    header_dirty_ = false;
    if (journal_ && journal_->writable()) {
        journal_->clear_notes();
        // Only this process commits while it holds the table whole: a mark
        // left in use is its own failed commit, whose pages the unit gives
        // back with the rest.
        if (journal_->left()) journal_->end();
    }
}

void CdxFile::sync() {
    flush();
    if (fd_ < 0) return;
    try {
        sys::fault_point("zapis", fault_path_);
        if (::fsync(fd_) != 0) throw sys::SysError("fsync", path_, errno);
    } catch (const sys::SysError& e) {
        sys::write_failed(fd_, e.error_number());
        throw;
    }
}

std::unique_ptr<CdxFile> CdxFile::open(const std::string& path, CdxOpenOptions options) {
    const int fd = sys::open_in_tree(path, options.read_only ? O_RDONLY : O_RDWR);
    if (fd < 0) throw CdxError(CdxError::Kind::Io, path, "", kNoPage, std::strerror(errno));
    std::unique_ptr<CdxFile> f(new CdxFile(path, fd, std::move(options)));
    f->open_journal(!f->options_.exclusive && !f->options_.read_only);
    // Opened exclusively nobody else can have undone it.
    if (f->options_.exclusive && f->journal_ && f->journal_->left()) f->undo_left_write(true);
    Guard g(*f, false);
    return f;
}

void CdxFile::open_journal(bool create) {
    journal_ = CdxJournal::open(
        path_, fd_, create, [this] { index_lock(fd_, true); }, [this] { index_unlock(fd_); });
}

void CdxFile::look_for_journal() {
    if (!loaded_) {
        open_journal(false);
        return;
    }
    unsigned char h[8];
    read_at(h, 8, kHdrFreeList, "index header");
    if (cdx_get32(h) != free_head_ || cdx_get32be(h + 4) != counter_) open_journal(false);
}

void CdxFile::undo_left_write(bool exclusive_held) {
    const bool relock = !exclusive_held && !options_.exclusive;
    int wfd = fd_;
    if (options_.read_only || !journal_->writable()) {
        wfd = journal_->writable() ? sys::open_in_tree(path_, O_RDWR) : -1;
        if (wfd < 0)
            fail(CdxError::Kind::Corrupt, "", kNoPage,
                 "a process that ended left a write to the index unfinished, and this station cannot undo it");
    }
    struct CloseOwn {
        int fd, own;
        ~CloseOwn() {
            if (fd != own) ::close(fd);
        }
    } close_own{wfd, fd_};
    auto swap_locks = [&](int from, int to, bool to_exclusive) {
        index_unlock(from);
        index_lock(to, to_exclusive);
    };
    if (relock) swap_locks(fd_, wfd, true);
    std::uint64_t size_before = 0;
    try {
        if (journal_->left()) {
            unsigned char h[12];
            if (::pread(wfd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h))
                fail(CdxError::Kind::Io, "", 0, "index header: cannot be read");
            std::vector<CdxJournal::Image> images;
            std::string why;
            if (journal_->read_left(cdx_get32be(h + kHdrCounter), images, size_before, why)) {
                for (const auto& im : images) {
                    std::size_t done = 0;
                    while (done < im.bytes.size()) {
                        const ssize_t r = ::pwrite(wfd, im.bytes.data() + done, im.bytes.size() - done,
                                                   static_cast<off_t>(im.offset + done));
                        if (r < 0 && errno == EINTR) continue;
                        if (r < 0) fail(CdxError::Kind::Io, "", im.offset, std::strerror(errno));
                        done += static_cast<std::size_t>(r);
                    }
                }
                log_line(path_ + ": a process that ended in the middle of a write left it unfinished; the index "
                                 "is put back as it was before that write");
            } else {
                log_line(path_ + ": a process that ended left a write unfinished, but the journal of it is not "
                                 "applied: " + why);
                size_before = 0;
            }
            journal_->end();
            drop_cache();
            loaded_ = false;
            changed_ = false;
            header_dirty_ = false;
            // What the dead writer added at the end is nobody's now.
            if (size_before > 0 && !options_.read_only) {
                load();
                const std::uint64_t from = std::max<std::uint64_t>(
                    (size_before + kPageSize - 1) / kPageSize * kPageSize, kHeaderSize + kPageSize);
                for (std::uint64_t p = from; p + kPageSize <= file_end_; p += kPageSize)
                    free_page(static_cast<std::uint32_t>(p));
                if (changed_) write_dirty();
                changed_ = false;
            }
        }
    } catch (...) {
        if (relock) {
            try {
                swap_locks(wfd, fd_, false);
            } catch (const std::exception& e) {
                log_line(path_ + ": relock: " + e.what());
            }
        }
        throw;
    }
    if (relock) swap_locks(wfd, fd_, false);
}

void CdxFile::repair_dead_writers() {
    CdxDeadRecords dead;
    if (!journal_->take_dead(dead)) return;
    CdxDeadRecords left;
    try {
        left = repair_(dead);
        if (changed_) write_dirty();
        changed_ = false;
    } catch (const std::exception& e) {
        // Kept for another try; this operation goes on with the file as it is.
        log_line(path_ + ": the keys of records a process that ended left unfinished could not be put right: " +
                 e.what());
        journal_->settle_dead(dead);
        drop_cache();
        loaded_ = false;
        changed_ = false;
        header_dirty_ = false;
        load();
        return;
    }
    journal_->settle_dead(left);
    log_line(path_ + ": the keys of " + (dead.all ? std::string("every record") : std::to_string(dead.recnos.size()) + " record(s)") +
             " a process that ended left unfinished were put right");
}

void CdxFile::write_new() {
    unsigned char buf[kHeaderSize + kPageSize] = {};
    unsigned char* h = buf;
    cdx_put32(h + kHdrRoot, kHeaderSize);
    cdx_put16(h + kHdrKeyLength, kTagNameLength);
    h[kHdrOptions] = kOptCompact | kOptCompound | kOptStructural;
    h[kHdrSignature] = kSignature;
    cdx_put16(h + kHdrForOffset, 1);
    cdx_put16(h + kHdrForLength, 1);
    cdx_put16(h + kHdrKeyOffset, 0);
    cdx_put16(h + kHdrKeyExprLength, 1);
    CdxNode root;
    root.key_length = kTagNameLength;
    root.root = true;
    cdx_encode_node(root, buf + kHeaderSize);
    write_at(buf, sizeof buf, 0);
    file_end_ = sizeof buf;
    free_head_ = 0;
    counter_ = 0;
    CdxTagSpec dir;
    dir.key_length = kTagNameLength;
    directory_.reset(new CdxTag(*this, 0, dir, kHeaderSize));
    loaded_ = true;
}

// Bytes [offset, offset + n) of the file through its mapping, or null when
// they are not inside the file as last seen (or the file cannot be mapped).
unsigned char* CdxFile::mapped(std::uint64_t offset, std::size_t n) {
    const std::uint64_t end = offset + n;
    if (end > disk_size_) return nullptr;
    if (end > map_length_) {
        unmap();
        const int prot = map_writes_ ? PROT_READ | PROT_WRITE : PROT_READ;
        void* p = ::mmap(nullptr, disk_size_ + kMapSlack, prot, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED) return nullptr;
        map_ = static_cast<unsigned char*>(p);
        map_length_ = disk_size_ + kMapSlack;
    }
    return map_ + offset;
}

void CdxFile::unmap() {
    if (map_) ::munmap(map_, map_length_);
    map_ = nullptr;
    map_length_ = 0;
}

void CdxFile::read_at(void* buf, std::size_t n, std::uint64_t offset, const std::string& what) {
    if (const unsigned char* m = mapped(offset, n)) {
        std::memcpy(buf, m, n);
        return;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done,
                                  static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(CdxError::Kind::Io, "", static_cast<std::uint32_t>(offset), what + ": " + std::strerror(errno));
        }
        if (r == 0) fail(CdxError::Kind::Corrupt, "", static_cast<std::uint32_t>(offset), what + ": file too short");
        done += static_cast<std::size_t>(r);
    }
}

void CdxFile::write_at(const void* buf, std::size_t n, std::uint64_t offset) {
    sys::before_write(fd_, offset, n);
    // A shared commit changes a few scattered pages and the counter: stores
    // into the mapping save a system call each. They are in the file (the
    // page cache other processes read) as soon as they are made, before the
    // lock is released. New pages extend the file with pwrite.
    if (map_writes_) {
        if (unsigned char* m = mapped(offset, n)) {
            std::memcpy(m, buf, n);
            return;
        }
    }
    sys::write_fully(fd_, buf, n, offset, path());
    disk_size_ = std::max(disk_size_, offset + n);
}

// Another process that changed the file moved the counter (or the free
// list) before unlocking; then everything held in memory is stale.
void CdxFile::reload_if_changed() {
    unsigned char h[8];
    // Through the mapping this costs no system call: the common case of a
    // file nobody else changed stays cheap.
    read_at(h, 8, kHdrFreeList, "index header");
    const std::uint32_t free_head = cdx_get32(h);
    const std::uint32_t counter = cdx_get32be(h + 4);
    if (loaded_ && free_head == free_head_ && counter == counter_) return;
    drop_cache();
    load();
}

void CdxFile::load() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) fail(CdxError::Kind::Io, "", kNoPage, std::strerror(errno));
    disk_size_ = static_cast<std::uint64_t>(st.st_size);
    committed_size_ = disk_size_;
    file_end_ = (static_cast<std::uint64_t>(st.st_size) + kPageSize - 1) / kPageSize * kPageSize;
    if (file_end_ < kHeaderSize + kPageSize) fail(CdxError::Kind::Corrupt, "", kNoPage, "file too short for an index");
    unsigned char h[kHeaderSize];
    read_at(h, sizeof h, 0, "index header");
    free_head_ = cdx_get32(h + kHdrFreeList);
    counter_ = cdx_get32be(h + kHdrCounter);
    if (cdx_get16(h + kHdrKeyLength) != kTagNameLength)
        fail(CdxError::Kind::Corrupt, "", 0, "tag directory has key length " +
                                                 std::to_string(cdx_get16(h + kHdrKeyLength)));
    CdxTagSpec dir;
    dir.key_length = kTagNameLength;
    if (!directory_) directory_.reset(new CdxTag(*this, 0, dir, 0));
    directory_->root_ = cdx_get32(h + kHdrRoot);
    directory_->root_dirty_ = false;
    loaded_ = true;
    try {
        // Directory entries: tag name -> header offset.
        std::vector<std::pair<std::uint32_t, std::string>> entries;
        for (CdxTag::Position p = directory_->phys_first(); p.valid; p = directory_->phys_next(p)) {
            CdxNode& n = directory_->node(p.leaf);
            std::string name(n.key(p.index));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            entries.emplace_back(n.recnos[p.index], name);
            if (entries.size() > file_end_ / kHeaderSize) fail(CdxError::Kind::Corrupt, "", 0, "too many tags");
        }
        std::sort(entries.begin(), entries.end());
        std::vector<std::unique_ptr<CdxTag>> tags;
        for (const auto& entry : entries) {
            const std::uint32_t header = entry.first;
            auto t = read_tag(header, entry.second);
            // The same tag as before keeps its object (callers hold it) and
            // its key type; anything else is a new tag.
            auto old = std::find_if(tags_.begin(), tags_.end(), [&](const auto& o) {
                if (!o || o->header_ != header) return false;
                const CdxTagSpec& a = o->spec_;
                const CdxTagSpec& b = t->spec_;
                return a.name == b.name && a.key_expr == b.key_expr && a.for_expr == b.for_expr &&
                       a.key_length == b.key_length && a.unique == b.unique && a.descending == b.descending;
            });
            if (old != tags_.end()) {
                (*old)->root_ = t->root_;
                (*old)->root_dirty_ = false;
                tags.push_back(std::move(*old));
            } else {
                if (options_.key_type_of) t->spec_.key_type = options_.key_type_of(t->spec_);
                tags.push_back(std::move(t));
            }
        }
        for (auto& o : tags_) {
            if (!o) continue;
            o->dropped_ = true;
            dropped_.push_back(std::move(o));
        }
        tags_ = std::move(tags);
    } catch (...) {
        loaded_ = false;
        throw;
    }
}

std::unique_ptr<CdxTag> CdxFile::read_tag(std::uint32_t header, std::string name) {
    if (header % kPageSize != 0 || header < kHeaderSize || header + kHeaderSize > file_end_)
        fail(CdxError::Kind::Corrupt, name, header, "tag header outside the file");
    unsigned char h[kHeaderSize];
    read_at(h, sizeof h, header, "tag header");
    CdxTagSpec spec;
    spec.name = name;
    spec.key_length = cdx_get16(h + kHdrKeyLength);
    if (spec.key_length == 0 || spec.key_length > kMaxKeyLength)
        fail(CdxError::Kind::Corrupt, name, header, "bad key length " + std::to_string(spec.key_length));
    const std::uint8_t opt = h[kHdrOptions];
    spec.unique = (opt & kOptUnique) != 0;
    spec.descending = cdx_get16(h + kHdrDescending) != 0;
    auto text = [&](std::size_t off_field, std::size_t len_field) {
        const std::size_t off = cdx_get16(h + off_field), len = cdx_get16(h + len_field);
        if (off + len > kPoolSize) fail(CdxError::Kind::Corrupt, name, header, "expression outside the header");
        const char* p = reinterpret_cast<const char*>(h + kHdrPool + off);
        return std::string(p, strnlen(p, len));
    };
    spec.key_expr = text(kHdrKeyOffset, kHdrKeyExprLength);
    if (opt & kOptFor) spec.for_expr = text(kHdrForOffset, kHdrForLength);
    spec.key_type = KeyType::Character;  // the opener's key_type_of decides (load)
    const std::uint32_t root = cdx_get32(h + kHdrRoot);
    return std::unique_ptr<CdxTag>(new CdxTag(*this, header, std::move(spec), root));
}

void CdxFile::write_tag_header(const CdxTag& tag) {
    unsigned char h[kHeaderSize] = {};
    const CdxTagSpec& s = tag.spec_;
    cdx_put32(h + kHdrRoot, tag.root_);
    cdx_put16(h + kHdrKeyLength, s.key_length);
    h[kHdrOptions] = static_cast<unsigned char>(kOptCompact | kOptCompound | (s.unique ? kOptUnique : 0) |
                                                (s.for_expr.empty() ? 0 : kOptFor));
    h[kHdrSignature] = kSignature;
    cdx_put16(h + kHdrDescending, s.descending ? 1 : 0);
    const std::size_t klen = s.key_expr.size() + 1, flen = s.for_expr.size() + 1;
    std::memcpy(h + kHdrPool, s.key_expr.data(), s.key_expr.size());
    std::memcpy(h + kHdrPool + klen, s.for_expr.data(), s.for_expr.size());
    cdx_put16(h + kHdrKeyOffset, 0);
    cdx_put16(h + kHdrKeyExprLength, static_cast<std::uint16_t>(klen));
    cdx_put16(h + kHdrForOffset, static_cast<std::uint16_t>(klen));
    cdx_put16(h + kHdrForLength, static_cast<std::uint16_t>(flen));
    write_at(h, sizeof h, tag.header_);
}

void CdxFile::check_page_offset(const CdxTag& tag, std::uint32_t offset) {
    if (offset % kPageSize != 0 || offset < kHeaderSize || offset + std::uint64_t{kPageSize} > file_end_)
        fail(CdxError::Kind::Corrupt, tag.spec_.name, offset, "page pointer outside the file");
}

CdxNode& CdxFile::node(const CdxTag& tag, std::uint32_t offset) {
    if (CdxNode* found = cache_.find(offset)) {
        CdxNode& n = *found;
        if (n.key_length != tag.spec_.key_length || n.pad != key_pad_byte(tag.spec_.key_type))
            fail(CdxError::Kind::Corrupt, tag.spec_.name, offset, "page belongs to another tag");
        return n;
    }
    check_page_offset(tag, offset);
    unsigned char copy[kPageSize];
    const unsigned char* page = mapped(offset, kPageSize);
    if (!page) {
        read_at(copy, sizeof copy, offset, "index page");
        page = copy;
    }
    CdxNode& n = cache_.make(offset);
    try {
        cdx_decode_node(page, tag.spec_.key_length, key_pad_byte(tag.spec_.key_type), n);
    } catch (const CdxPageError& e) {
        cache_.erase(offset);
        fail(CdxError::Kind::Corrupt, tag.spec_.name, offset, e.what());
    }
    return n;
}

CdxNode& CdxFile::child(const CdxTag& tag, CdxNode& parent, std::size_t i) {
    const std::uint32_t off = parent.children[i];
    const std::uint64_t epoch = cache_.epoch();
    if (parent.child_epoch == epoch && i < parent.child_nodes.size()) {
        CdxNode* c = parent.child_nodes[i];
        if (c && c->offset == off) return *c;
    }
    // Finding or reading the child destroys no node: the parent stays.
    CdxNode& c = node(tag, off);
    if (parent.child_epoch != epoch) {
        parent.child_nodes.assign(parent.children.size(), nullptr);
        parent.child_epoch = epoch;
    } else if (parent.child_nodes.size() != parent.children.size()) {
        parent.child_nodes.resize(parent.children.size(), nullptr);
    }
    parent.child_nodes[i] = &c;
    return c;
}

CdxNode& CdxFile::new_node(const CdxTag& tag, bool leaf) {
    const std::uint32_t off = alloc_page();
    CdxNode& n = cache_.make(off);
    n.leaf = leaf;
    n.key_length = tag.spec_.key_length;
    n.pad = key_pad_byte(tag.spec_.key_type);
    mark_dirty(n);
    return n;
}

std::uint32_t CdxFile::alloc_page() {
    changed_ = true;
    ++generation_;
    if (free_head_ != 0 && free_head_ != kNoPage) {
        const std::uint32_t off = free_head_;
        if (off % kPageSize != 0 || off < kHeaderSize || off + std::uint64_t{kPageSize} > file_end_)
            fail(CdxError::Kind::Corrupt, "", off, "free-page chain points outside the file");
        std::uint32_t next;
        if (auto it = freed_.find(off); it != freed_.end()) {
            next = it->second;
            freed_.erase(it);
        } else {
            unsigned char b[4];
            read_at(b, 4, off, "free page");
            next = cdx_get32(b);
        }
        if (next == off) fail(CdxError::Kind::Corrupt, "", off, "free-page chain loops");
        // A page held in memory belongs to a tree (freed ones leave the cache).
        if (cache_.find(off)) fail(CdxError::Kind::Corrupt, "", off, "free-page chain points at a page in use");
        free_head_ = next;
        header_dirty_ = true;
        cache_.erase(off);
        return off;
    }
    if (file_end_ + kPageSize > 0xFFFFFE00u) fail(CdxError::Kind::Usage, "", kNoPage, "index file full");
    const auto off = static_cast<std::uint32_t>(file_end_);
    file_end_ += kPageSize;
    return off;
}

std::uint32_t CdxFile::alloc_header() {
    changed_ = true;
    ++generation_;
    if (file_end_ + kHeaderSize > 0xFFFFFE00u) fail(CdxError::Kind::Usage, "", kNoPage, "index file full");
    const auto off = static_cast<std::uint32_t>(file_end_);
    file_end_ += kHeaderSize;
    return off;
}

void CdxFile::free_page(std::uint32_t offset) {
    changed_ = true;
    ++generation_;
    cache_.erase(offset);
    freed_[offset] = free_head_;
    free_head_ = offset;
    header_dirty_ = true;
}

void CdxFile::drop_cache() {
    cache_.clear();
    dirty_.clear();
    freed_.clear();
    ++generation_;
}

void CdxFile::forget() {
    if (fd_ < 0 || options_.exclusive || held_ || !dirty_.empty() || header_dirty_ || changed_) return;
    drop_cache();
    // Under a lock held for a batch the next operation takes no new look.
    if (lock_depth_ > 0)
        load();
    else
        loaded_ = false;
}

void CdxFile::trim_cache() {
    // Changed pages stay until they are written; only clean ones count.
    if (cache_.size() <= kCacheLimit + dirty_.size()) return;
    cache_.drop_clean();
    ++generation_;
}

void CdxFile::write_pages(std::vector<std::pair<std::uint32_t, const unsigned char*>>& pages) {
    std::sort(pages.begin(), pages.end());
    std::vector<unsigned char> run;
    std::size_t i = 0;
    while (i < pages.size()) {
        std::size_t j = i;
        bool adjacent = true;  // also in memory: written from where they lie
        while (j < pages.size() && pages[j].first == pages[i].first + (j - i) * kPageSize) {
            adjacent = adjacent && pages[j].second == pages[i].second + (j - i) * kPageSize;
            ++j;
        }
        const std::size_t bytes = (j - i) * kPageSize;
        if (adjacent) {
            write_at(pages[i].second, bytes, pages[i].first);
        } else {
            run.resize(bytes);
            for (std::size_t p = i; p < j; ++p) std::memcpy(run.data() + (p - i) * kPageSize, pages[p].second, kPageSize);
            write_at(run.data(), bytes, pages[i].first);
        }
        sys::fault_point("cdx:pages_written", fault_path_);
        i = j;
    }
}

void CdxFile::write_dirty() {
    std::vector<std::pair<std::uint32_t, CdxNode*>> dirty;
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    for (std::uint32_t off : dirty_) {
        CdxNode* n = cache_.find(off);
        if (n && n->dirty) dirty.emplace_back(off, n);
    }
    // Every byte is written below: no need to clear it first.
    const std::unique_ptr<unsigned char[]> buf(new unsigned char[(dirty.size() + freed_.size()) * kPageSize]);
    std::vector<std::pair<std::uint32_t, const unsigned char*>> pages;
    std::size_t k = 0;
    for (auto& [off, n] : dirty) {
        unsigned char* p = buf.get() + k++ * kPageSize;
        try {
            cdx_encode_node(*n, p);
        } catch (const CdxPageError& e) {
            fail(CdxError::Kind::Usage, "", off, e.what());
        }
        pages.emplace_back(off, p);
    }
    for (auto& [off, next] : freed_) {
        unsigned char* p = buf.get() + k++ * kPageSize;
        std::memset(p, 0, kPageSize);
        cdx_put32(p, next);
        pages.emplace_back(off, p);
    }
    // Roots that moved, written into their tags' headers.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> roots;
    auto take_root = [&](CdxTag& t) {
        if (t.root_dirty_) roots.emplace_back(t.header_ + kHdrRoot, t.root_);
    };
    take_root(*directory_);
    for (auto& t : tags_) take_root(*t);
    const bool journaled = journal_ && !options_.exclusive;
    if (journaled) {
        // The pages this commit overwrites, as they are: the header page
        // (its counter always moves), the nodes and the tag headers.
        std::vector<std::uint32_t> touched{0};
        for (const auto& pg : pages)
            if (pg.first < committed_size_) touched.push_back(pg.first);
        for (const auto& r : roots)
            if (r.first < committed_size_) touched.push_back(r.first / kPageSize * kPageSize);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        try {
            journal_->begin(committed_size_, counter_, touched, [&](std::uint32_t off, unsigned char* out) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, committed_size_ - off));
                read_at(out, n, off, "index page");
                return n;
            });
        } catch (const CdxError&) {
            throw;
        } catch (const sys::SysError&) {
            throw;  // a full or failing disk, told as such
        } catch (const std::exception& e) {
            fail(CdxError::Kind::Io, "", kNoPage, e.what());
        }
    }
    write_pages(pages);
    for (auto& [off, n] : dirty) n->dirty = false;
    dirty_.clear();
    freed_.clear();
    for (const auto& [off, root] : roots) {
        unsigned char r[4];
        cdx_put32(r, root);
        write_at(r, 4, off);
    }
    directory_->root_dirty_ = false;
    for (auto& t : tags_) t->root_dirty_ = false;
    for (auto& t : dropped_) t->root_dirty_ = false;
    sys::fault_point("cdx:before_header", fault_path_);
    // The free list and the counter last: a reader that sees the counter
    // move finds every page of the change in place.
    ++counter_;
    unsigned char h[8];
    cdx_put32(h, free_head_);
    cdx_put32be(h + 4, counter_);
    write_at(h, 8, kHdrFreeList);
    header_dirty_ = false;
    if (journaled) journal_->end();
    committed_size_ = std::max(committed_size_, disk_size_);
}

void CdxFile::flush() {
    // Shared use writes at every change, unless held; exclusive use holds changes.
    if (fd_ < 0 || options_.read_only || !changed_) return;
    if (held_) {
        write_held();
        return;
    }
    Guard g(*this, true);
    if (options_.exclusive && changed_) {
        write_dirty();
        changed_ = false;
    }
    g.commit();
}

void CdxFile::hold_writes(bool on) {
    if (on == held_ || options_.exclusive || options_.read_only || fd_ < 0) return;
    if (on) {
        // Repairs of dead writers' records wait while this process holds
        // pages in memory; then what another process wrote before the hold
        // began is read first.
        if (journal_) journal_->set_holding(true);
        { Guard g(*this, false); }
        held_ = true;
        return;
    }
    // The gathered pages reach the file before the caller's file lock goes.
    if (changed_) write_held();
    held_ = false;
    if (journal_) journal_->set_holding(false);
}

void CdxFile::write_held() {
    if (!changed_) return;
    // No other process changed the file meanwhile, so nothing is read
    // again: the pages in memory are written as they are.
    try {
        index_lock(fd_, true);
    } catch (const std::exception& e) {
        fail(CdxError::Kind::Io, "", kNoPage, e.what());
    }
    try {
        // Only a write of this process that failed can have been left in
        // use (nobody else writes under the hold): undoing it drops what
        // was gathered, as the failure already said.
        if (journal_ && journal_->left()) undo_left_write(true);
        if (changed_) write_dirty();
        changed_ = false;
    } catch (...) {
        try {
            index_unlock(fd_);
        } catch (const std::exception& e) {
            log_line(path_ + ": unlock: " + e.what());
        }
        throw;
    }
    index_unlock(fd_);
}

void CdxFile::close() {
    if (fd_ < 0) return;
    std::exception_ptr err;
    try {
        flush();
    } catch (...) {
        err = std::current_exception();
    }
    journal_.reset();
    unmap();
    sys::before_close(fd_);
    ::close(fd_);
    fd_ = -1;
    if (temporary_) {
        std::error_code ignored;  // a scratch index left behind is only clutter
        sys::remove_file(path_, ignored);
    }
    for (auto& t : tags_) t->dropped_ = true;
    cache_.release();
    dirty_.clear();
    if (err) std::rethrow_exception(err);
}

std::vector<CdxTagSpec> CdxFile::tags() {
    Guard g(*this, false);
    std::vector<CdxTagSpec> out;
    for (auto& t : tags_) out.push_back(t->spec_);
    return out;
}

CdxTag* CdxFile::find_tag(std::string_view name) {
    Guard g(*this, false);
    const std::string up = upper_ascii(name);
    for (auto& t : tags_)
        if (t->spec_.name == up) return t.get();
    return nullptr;
}

CdxTag& CdxFile::tag(std::string_view name) {
    CdxTag* t = find_tag(name);
    if (!t) fail(CdxError::Kind::Usage, std::string(name), kNoPage, "no such tag");
    return *t;
}

CdxTag& CdxFile::add_tag(const CdxTagSpec& spec_in) {
    Guard g(*this, true);
    CdxTagSpec spec = spec_in;
    spec.name = upper_ascii(spec.name);
    if (!valid_tag_name(spec.name)) fail(CdxError::Kind::Usage, spec.name, kNoPage, "bad tag name");
    if (spec.key_length == 0 || spec.key_length > kMaxKeyLength)
        fail(CdxError::Kind::Usage, spec.name, kNoPage, "bad key length " + std::to_string(spec.key_length));
    if (spec.key_expr.size() + spec.for_expr.size() + 2 > kPoolSize)
        fail(CdxError::Kind::Usage, spec.name, kNoPage, "expressions too long");
    if ((spec.key_type == KeyType::Numeric || spec.key_type == KeyType::Date) && spec.key_length != 8)
        fail(CdxError::Kind::Usage, spec.name, kNoPage, "numeric and date keys are 8 bytes");
    for (auto& t : tags_)
        if (t->spec_.name == spec.name) fail(CdxError::Kind::Usage, spec.name, kNoPage, "tag exists");
    const std::uint32_t header = alloc_header();
    auto tag = std::unique_ptr<CdxTag>(new CdxTag(*this, header, spec, 0));
    CdxNode& root = new_node(*tag, true);
    root.root = true;
    tag->root_ = root.offset;
    write_tag_header(*tag);
    directory_->insert_locked(encode_char_key(spec.name, kTagNameLength), header);
    CdxTag& ref = *tag;
    tags_.push_back(std::move(tag));
    ++generation_;
    g.commit();
    return ref;
}

void CdxFile::drop_tag(std::string_view name) {
    Guard g(*this, true);
    const std::string up = upper_ascii(name);
    auto it = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) { return t->spec_.name == up; });
    if (it == tags_.end()) fail(CdxError::Kind::Usage, up, kNoPage, "no such tag");
    CdxTag& t = **it;
    directory_->remove_locked(encode_char_key(up, kTagNameLength), t.header_);
    t.free_tree();
    free_page(t.header_ + static_cast<std::uint32_t>(kPageSize));
    free_page(t.header_);
    t.dropped_ = true;
    t.root_dirty_ = false;
    dropped_.push_back(std::move(*it));
    tags_.erase(it);
    ++generation_;
    g.commit();
}

}  // namespace torva::xbase
