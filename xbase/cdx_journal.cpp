/*
 * Keeps a side file next to a .cdx index that holds a before-image journal for one commit and a
 * table of writer slots, shared between processes through a mapping of its first kMapped bytes.
 * open finds the side file, or builds it afresh when its magic, device or inode do not match the
 * index, then reserves and maps that region. begin stores the pre-commit images of the listed
 * pages with the old size and counter under a check sum and then raises the in-use mark; end
 * lowers it, and read_left checks and returns the images. A writing process claims a slot under a
 * byte-range lock and lists the record numbers given to note; take_dead gathers the lists of slots
 * whose lock nobody holds, and settle_dead writes back what is still owed and releases those
 * slots.
 */
#include "xbase/cdx_journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/error.h"
#include "sys/files.h"
#include "sys/range_lock.h"
#include "sys/share.h"
#include "xbase/engine_log.h"

namespace torva::xbase {

namespace {

// Layout of the side file (numbers in the machine's byte order: the file
// never leaves the machine that holds the tree).
//   0    8 bytes  magic
//   8    u64      device of the index file
//   16   u64      inode of the index file
//   24   u32      journal in use (1) or not (0)
//   28   u32      pages in the journal
//   32   u64      check sum of the journal
//   40   u64      index file size before the commit
//   48   u32      index change counter before the commit
//   512  slots: kSlots entries of 16 bytes: u32 records listed, u32 flags, u32 process id
//   2048 slot lists: kListRoom record numbers (u32) per slot
//   kJournal  journal pages: u32 offset, u32 length, 512 bytes
constexpr char kMagic[8] = {'T', 'V', 'C', 'D', 'X', 'J', '0', '1'};
// Header offsets; every 4-byte field sits on a multiple of 4, which the atomic load32/store32
// below need.
constexpr std::size_t kDev = 8, kIno = 16, kActive = 24, kPages = 28, kCheck = 32, kSizeBefore = 40,
                      kCounterBefore = 48;
// Slot i's 16-byte entry is at kSlotTable + 16i and its list at kLists + 4 * kListRoom * i, so
// slot 1's list starts at 2048 + 512 = 2560.
constexpr std::size_t kSlotTable = 512;
constexpr std::size_t kSlots = 64;
constexpr std::size_t kSlotEntry = 16;
constexpr std::size_t kLists = 2048;
constexpr std::size_t kListRoom = 128;
// The journal starts just past the last slot's list.
constexpr std::size_t kJournal = kLists + kSlots * kListRoom * 4;  // 0x9000
constexpr std::size_t kPageBytes = 512;
// Each journal entry takes 520 bytes: page offset, valid length, then the page image padded to 512
// bytes.
constexpr std::size_t kEntry = 8 + kPageBytes;
// The part of the file every opener maps: the header, the slots and room
// for the journal of an ordinary commit. Bigger journals go past it with
// pwrite and are read back with pread.
constexpr std::size_t kMapped = 0x11000;
// Entries that fit in the mapped part; entry i past this count is at kJournal + i * kEntry in the
// file, reached only by pwrite and pread.
constexpr std::size_t kMappedEntries = (kMapped - kJournal) / kEntry;

// kFlagAll means the slot's list could not hold every noted number, so the list alone is
// incomplete; kFlagHolding makes take_dead back off while a live slot owner has it set.
constexpr std::uint32_t kFlagAll = 1;
constexpr std::uint32_t kFlagHolding = 2;

// Slot locks sit far past anything the file holds.
constexpr std::uint64_t kSlotLockBase = 0x7FFF0000u;

// Atomic acquire loads and release stores on the shared mapping, so a process that sees a count or
// mark also sees the stores made before it.
std::uint32_t load32(const unsigned char* p) {
    return __atomic_load_n(reinterpret_cast<const std::uint32_t*>(p), __ATOMIC_ACQUIRE);
}
void store32(unsigned char* p, std::uint32_t v) {
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(p), v, __ATOMIC_RELEASE);
}
// Native-order copies with no alignment need and no atomicity, used for fields that are published
// by a later store32.
std::uint64_t get64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void put64(unsigned char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
std::uint32_t get32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void put32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// A 64-bit check sum, eight bytes a step.
struct Check {
    // Fixed starting value; add feeds whole 8-byte words, then the zero-padded tail mixed with the
    // length in the top byte, so inputs of different lengths differ. For 20 bytes: two word steps,
    // then bytes 16..19 XOR (20 << 56). A length that is a multiple of 8 still takes this last
    // step, with a zero tail.
    std::uint64_t h = 0x6A09E667F3BCC909ull;
    void add(const unsigned char* p, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) step(get64(p + i));
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, n - i);
        step(tail ^ (std::uint64_t(n) << 56));
    }
    void step(std::uint64_t w) {
        // XOR in the word, multiply by an odd constant, then fold the high bits down.
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
};

// Through the engine's one write path: a full disk is a SysError naming the file.
bool full_write(int fd, const void* buf, std::size_t n, std::uint64_t offset, const std::string& path) {
    // Failures come back as the exception thrown by sys::write_fully; whenever this returns, the
    // result is true.
    sys::write_fully(fd, buf, n, offset, path);
    return true;
}

// Retries on EINTR and loops over short reads; false on any other error, or on end of file before
// n bytes.
bool full_read(int fd, void* buf, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;
        done += std::size_t(r);
    }
    return true;
}

}  // namespace

std::string CdxJournal::side_path(const std::string& index_path) {
    // The extension is cut only when the last dot follows the last slash: "/d/Sales.cdx" gives
    // "/d/Sales.cdj", "/d/SALES.CDX" gives "/d/SALES.CDJ", and "/a.b/idx" gives "/a.b/idx.CDJ".
    const std::size_t slash = index_path.find_last_of('/');
    const std::size_t dot = index_path.find_last_of('.');
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? index_path.substr(0, dot)
                           : index_path;
    const bool lower = dot != std::string::npos && dot + 1 < index_path.size() && index_path[dot + 1] >= 'a' &&
                       index_path[dot + 1] <= 'z';
    return base + (lower ? ".cdj" : ".CDJ");
}

// Takes ownership of fd, which the destructor closes; the mapping is attached later by open.
CdxJournal::CdxJournal(std::string path, int fd, bool writable)
    : path_(std::move(path)), fd_(fd), writable_(writable) {}

CdxJournal::~CdxJournal() {
    // A slot with notes still counted keeps its count and flags after the lock is released, so
    // another process's take_dead finds it as a dead writer's slot.
    if (slot_ >= 0 && map_) {
        // A clean end: nothing of ours is left to put right.
        if (noted_ == 0) {
            unsigned char* e = at(kSlotTable + std::size_t(slot_) * kSlotEntry);
            store32(e + 4, 0);
            store32(e + 8, 0);
        }
        // Unlock errors are logged rather than thrown because this runs in a destructor.
        try {
            sys::unlock_range(fd_, kSlotLockBase + std::uint64_t(slot_), 1);
        } catch (const std::exception& e) {
            log_line(path_ + ": " + e.what());
        }
    }
    if (map_) ::munmap(map_, map_length_);
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<CdxJournal> CdxJournal::open(const std::string& index_path, int index_fd, bool create,
                                             const std::function<void()>& lock_index,
                                             const std::function<void()>& unlock_index) {
    const std::string path = side_path(index_path);
    int fd = sys::open_in_tree(path, O_RDWR | (create ? O_CREAT : 0), 0666);
    // Read-write first; a read-only open is tried only for an existing file refused with EACCES or
    // EROFS, and such a journal cannot begin, claim or take slots.
    bool writable = fd >= 0;
    if (fd < 0 && !create && (errno == EACCES || errno == EROFS)) fd = sys::open_in_tree(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        if (create) log_line(path + ": " + std::strerror(errno) + " (a killed writer cannot be put right)");
        return nullptr;
    }
    std::unique_ptr<CdxJournal> j(new CdxJournal(path, fd, writable));
    struct stat ist {};
    if (::fstat(index_fd, &ist) != 0) return nullptr;
    // Belongs only if the file is at least kMapped long, starts with the magic and names the
    // device and inode of this index, so a side file left by another file of the same name is
    // rejected.
    auto belongs = [&] {
        struct stat st {};
        unsigned char h[24];
        if (::fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < kMapped) return false;
        if (!full_read(fd, h, sizeof h, 0)) return false;
        return std::memcmp(h, kMagic, 8) == 0 && get64(h + kDev) == std::uint64_t(ist.st_dev) &&
               get64(h + kIno) == std::uint64_t(ist.st_ino);
    };
    if (!belongs()) {
        // Without create, a missing or foreign side file is not rebuilt and no journal is
        // returned.
        if (!create) return nullptr;
        // New, or left by another file of that name: made afresh under the
        // index lock, so that two openers do not both do it.
        lock_index();
        try {
            if (!belongs()) {
                // Zeroing the header, slots and lists also clears the magic, and the real header
                // is written last; a failure in between leaves belongs() false, so the next opener
                // builds it again.
                std::vector<unsigned char> blank(kJournal, 0);
                if (!full_write(fd, blank.data(), blank.size(), 0, path) || ::ftruncate(fd, kMapped) != 0)
                    throw std::runtime_error(path + ": " + std::strerror(errno));
                unsigned char h[24];
                std::memcpy(h, kMagic, 8);
                put64(h + kDev, std::uint64_t(ist.st_dev));
                put64(h + kIno, std::uint64_t(ist.st_ino));
                if (!full_write(fd, h, sizeof h, 0, path)) throw std::runtime_error(path + ": " + std::strerror(errno));
            }
        } catch (const std::exception& e) {
            // The index lock is released before the failure is logged and null is returned.
            unlock_index();
            log_line(std::string(e.what()) + " (a killed writer cannot be put right)");
            return nullptr;
        }
        unlock_index();
    }
    // Its blocks are reserved before it is mapped: a store into a page the
    // file system cannot back would kill the process (SIGBUS) instead of
    // reporting a full disk.
    if (writable) {
        // posix_fallocate returns its error instead of setting errno; only full disk, quota and
        // I/O errors are thrown, and other codes let the mapping go ahead.
        const int e = ::posix_fallocate(fd, 0, kMapped);
        if (e == ENOSPC || e == EDQUOT || e == EIO) throw sys::SysError("reserve room in", path, e);
    }
    // A shared mapping, so stores into the slot table reach every other process mapping the same
    // file.
    void* m = ::mmap(nullptr, kMapped, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) {
        log_line(path + ": " + std::strerror(errno));
        return nullptr;
    }
    j->map_ = static_cast<unsigned char*>(m);
    j->map_length_ = kMapped;
    return j;
}

// --- before-images -----------------------------------------------------------

bool CdxJournal::left() const { return load32(at(kActive)) != 0; }

void CdxJournal::begin(std::uint64_t size_before, std::uint32_t counter_before,
                       const std::vector<std::uint32_t>& pages,
                       const std::function<std::size_t(std::uint32_t, unsigned char*)>& read_page) {
    // Each page image is read through read_page, which returns how many bytes it filled; the rest
    // is zeroed so the check sum covers defined bytes.
    if (!writable_) throw std::runtime_error(path_ + ": journal is read-only");
    Check check;
    std::vector<unsigned char> spill;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        unsigned char* e;
        if (i < kMappedEntries) {
            e = at(kJournal + i * kEntry);
        } else {
            // Entries past the mapped part are built in memory and written in one pwrite after the
            // loop.
            if (spill.empty()) spill.resize((pages.size() - kMappedEntries) * kEntry);
            e = spill.data() + (i - kMappedEntries) * kEntry;
        }
        const std::size_t n = read_page(pages[i], e + 8);
        if (n < kPageBytes) std::memset(e + 8 + n, 0, kPageBytes - n);
        put32(e, pages[i]);
        put32(e + 4, std::uint32_t(n));
        check.add(e, kEntry);
    }
    if (!spill.empty() && !full_write(fd_, spill.data(), spill.size(), kJournal + kMappedEntries * kEntry, path_))
        throw std::runtime_error(path_ + ": journal: " + std::strerror(errno));
    // The check sum covers every entry in order and then size, counter, page count and a zero
    // word, the same 20 bytes read_left rebuilds.
    unsigned char meta[20];
    put64(meta, size_before);
    put32(meta + 8, counter_before);
    put32(meta + 12, std::uint32_t(pages.size()));
    put32(meta + 16, 0);
    check.add(meta, sizeof meta);
    put64(at(kSizeBefore), size_before);
    put32(at(kCounterBefore), counter_before);
    put32(at(kPages), std::uint32_t(pages.size()));
    put64(at(kCheck), check.h);
    // Everything above is in place before the mark says so.
    store32(at(kActive), 1);
}

// The images stay in the file but count as no journal once the mark is 0.
void CdxJournal::end() { store32(at(kActive), 0); }

bool CdxJournal::read_left(std::uint32_t counter_now, std::vector<Image>& images, std::uint64_t& size_before,
                           std::string& why) {
    images.clear();
    size_before = get64(at(kSizeBefore));
    const std::uint32_t counter_before = get32(at(kCounterBefore));
    const std::uint32_t n = get32(at(kPages));
    // The counter may still be counter_before, or one more if the bump landed before the writer
    // died; anything else means the index changed since. Unsigned arithmetic makes 0xFFFFFFFF
    // accept 0.
    if (counter_now != counter_before && counter_now != counter_before + 1) {
        why = "it was written for another state of the index (counter " + std::to_string(counter_before) +
              ", now " + std::to_string(counter_now) + ")";
        return false;
    }
    // A cap of 1 << 24 pages keeps a damaged count from driving a huge allocation and read.
    if (n > (std::uint64_t{1} << 24)) {
        why = "its page count is out of range";
        return false;
    }
    Check check;
    std::vector<unsigned char> spill;
    if (n > kMappedEntries) {
        spill.resize((n - kMappedEntries) * kEntry);
        if (!full_read(fd_, spill.data(), spill.size(), kJournal + kMappedEntries * kEntry)) {
            why = "it is shorter than it says";
            return false;
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* e = i < kMappedEntries ? at(kJournal + i * kEntry) : spill.data() + (i - kMappedEntries) * kEntry;
        check.add(e, kEntry);
        const std::uint32_t len = get32(e + 4);
        // A length above 512 would read past the entry's page bytes, so the journal is refused.
        if (len > kPageBytes) {
            why = "a page length is out of range";
            return false;
        }
        images.push_back({get32(e), std::string(reinterpret_cast<const char*>(e + 8), len)});
    }
    unsigned char meta[20];
    put64(meta, size_before);
    put32(meta + 8, counter_before);
    put32(meta + 12, n);
    put32(meta + 16, 0);
    check.add(meta, sizeof meta);
    // Any damaged entry or header field gives a different sum, and nothing is returned as usable.
    if (check.h != get64(at(kCheck))) {
        why = "its check sum does not match";
        return false;
    }
    return true;
}

// --- slots ---------------------------------------------------------------------

bool CdxJournal::claim() {
    // The slot is claimed at most once per object, and a failed search is remembered so later
    // notes do not scan again.
    if (slot_ >= 0) return true;
    if (!writable_ || claim_failed_) return false;
    for (std::size_t i = 0; i < kSlots; ++i) {
        unsigned char* e = at(kSlotTable + i * kSlotEntry);
        // A slot with a count or flags belongs to a live writer or to a dead one awaiting repair,
        // so only fully zero slots are taken.
        if (load32(e) != 0 || load32(e + 4) != 0) continue;  // in use, or a dead writer's, left for a repair
        if (!sys::try_lock_range(fd_, kSlotLockBase + i, 1, sys::LockKind::Exclusive)) continue;
        // Checked again under the lock: between the first look and the lock, another process may
        // have claimed the slot, noted into it and died.
        if (load32(e) != 0 || load32(e + 4) != 0) {
            sys::unlock_range(fd_, kSlotLockBase + i, 1);
            continue;
        }
        // The slot lock is kept until the destructor; its release on process death is what marks
        // the slot as a dead writer's.
        store32(e + 8, std::uint32_t(::getpid()));
        slot_ = int(i);
        return true;
    }
    claim_failed_ = true;
    log_line(path_ + ": no free writer slot; what this process leaves half written waits for an exclusive open");
    return false;
}

void CdxJournal::note(std::uint32_t recno) {
    // Only an immediate repeat of the same number is skipped; a number noted again later is stored
    // twice.
    if (noted_ > 0 && last_noted_ == recno) return;
    if (!claim()) return;
    unsigned char* e = at(kSlotTable + std::size_t(slot_) * kSlotEntry);
    // The number is stored before the count is published with a release store, so a reader never
    // counts an unwritten entry. From the 129th number on, only kFlagAll is raised.
    if (noted_ < kListRoom) {
        put32(at(kLists + (std::size_t(slot_) * kListRoom + noted_) * 4), recno);
        store32(e, ++noted_);
    } else {
        store32(e + 4, load32(e + 4) | kFlagAll);
    }
    last_noted_ = recno;
}

void CdxJournal::clear_notes() {
    if (noted_ == 0 || slot_ < 0) return;
    unsigned char* e = at(kSlotTable + std::size_t(slot_) * kSlotEntry);
    // The flag is cleared before the count; kFlagHolding is left as it is.
    store32(e + 4, load32(e + 4) & ~kFlagAll);
    store32(e, 0);
    noted_ = 0;
}

bool CdxJournal::has_notes() const { return noted_ > 0; }

void CdxJournal::set_holding(bool on) {
    // A read-modify-write of this slot's flags; without a slot the call does nothing.
    if (!claim()) return;
    unsigned char* e = at(kSlotTable + std::size_t(slot_) * kSlotEntry);
    const std::uint32_t f = load32(e + 4);
    store32(e + 4, on ? f | kFlagHolding : f & ~kFlagHolding);
}

// --- dead writers ----------------------------------------------------------------

bool CdxJournal::others_busy() const {
    // Counts any other non-empty slot, live or dead, without testing its lock.
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (int(i) == slot_) continue;
        const unsigned char* e = at(kSlotTable + i * kSlotEntry);
        if (load32(e) != 0 || load32(e + 4) != 0) return true;
    }
    return false;
}

// Locks stay held for every slot listed in taken_ until settle_dead releases them.
bool CdxJournal::take_dead(CdxDeadRecords& out) {
    out = {};
    taken_.clear();
    if (!writable_) return false;
    bool holding = false;
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (int(i) == slot_) continue;
        const unsigned char* e = at(kSlotTable + i * kSlotEntry);
        const std::uint32_t count = load32(e), flags = load32(e + 4);
        if (count == 0 && flags == 0) continue;
        // Getting the exclusive lock means no live process holds the slot.
        if (!sys::try_lock_range(fd_, kSlotLockBase + i, 1, sys::LockKind::Exclusive)) {
            // Alive (or being claimed or put right by someone this moment).
            if (flags & kFlagHolding) holding = true;
            continue;
        }
        taken_.push_back(i);
    }
    // A live writer with kFlagHolding set stops the whole take: every lock just gained is released
    // and nothing is returned.
    if (holding) {
        for (std::size_t i : taken_) sys::unlock_range(fd_, kSlotLockBase + i, 1);
        taken_.clear();
        return false;
    }
    for (std::size_t i : taken_) {
        const unsigned char* e = at(kSlotTable + i * kSlotEntry);
        // The count is capped at kListRoom so a damaged count cannot read into the next slot's
        // list.
        const std::uint32_t count = std::min<std::uint32_t>(load32(e), kListRoom);
        if (load32(e + 4) & kFlagAll) out.all = true;
        for (std::uint32_t k = 0; k < count; ++k) out.recnos.push_back(get32(at(kLists + (i * kListRoom + k) * 4)));
    }
    // Lists from several dead slots may overlap, so numbers are sorted and duplicates dropped.
    std::sort(out.recnos.begin(), out.recnos.end());
    out.recnos.erase(std::unique(out.recnos.begin(), out.recnos.end()), out.recnos.end());
    return !taken_.empty();
}

void CdxJournal::write_list(std::size_t slot, const CdxDeadRecords& records) {
    unsigned char* e = at(kSlotTable + slot * kSlotEntry);
    // The count drops to 0 first and is set again last, so an unlocked reader such as others_busy
    // never pairs the new list with the old count.
    store32(e, 0);
    // More than 128 numbers cannot be listed, so only kFlagAll is stored.
    const bool all = records.all || records.recnos.size() > kListRoom;
    std::uint32_t n = 0;
    if (!all)
        for (std::uint32_t r : records.recnos) put32(at(kLists + (slot * kListRoom + n++) * 4), r);
    store32(e + 4, all ? kFlagAll : 0);
    store32(e, n);
}

// What is still owed goes into the first taken slot only and the rest are emptied, making them
// claimable. Slots 3 and 7 with {5, 9} left: slot 3 gets count 2 and that list, and slot 7 ends
// with count and flags 0.
void CdxJournal::settle_dead(const CdxDeadRecords& left) {
    bool first = true;
    for (std::size_t i : taken_) {
        write_list(i, first ? left : CdxDeadRecords{});
        first = false;
        try {
            sys::unlock_range(fd_, kSlotLockBase + i, 1);
        } catch (const std::exception& e) {
            log_line(path_ + ": " + e.what());
        }
    }
    taken_.clear();
}

}  // namespace torva::xbase
