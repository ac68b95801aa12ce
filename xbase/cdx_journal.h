// The side file of a shared compound index: what lets the stations that go
// on working put right what a killed writer left half done.
//
// Why: a key change can touch several pages of a tree (a split writes the
// old page, the new one, its neighbour, the parent, maybe a new root and the
// header). A writer killed between those writes leaves a tree that is torn:
// another station reading it walks wrong links, and one writing into it
// spreads the damage. And a writer killed between writing a record and
// putting its keys in leaves a record the tags do not know (or know under
// its old key).
//
// Design (the side file sits beside the index, same name, extension ".CDJ"
// or ".cdj"; other engines never open it, and the index file itself keeps
// exactly the bytes it would have without it):
//
// 1. Before-images. Every commit of a shared writer happens under the
//    exclusive index lock. Before it writes a single page that already
//    exists in the file, it copies the pages it is about to overwrite (with
//    the header page, which always changes) into the journal area of the
//    side file, with the file's size and change counter as they were, seals
//    them with a check sum and only then marks the journal "in use". It
//    clears the mark once every page and the header are written. Only one
//    process holds the exclusive index lock at a time, so there is one
//    journal per index. Whoever takes the index lock (shared or exclusive)
//    and finds the mark set knows that its writer is gone, since the writer
//    would still hold the lock otherwise: it takes the exclusive lock, puts
//    the before-images back (the tree is then exactly what it was before
//    the unfinished commit), clears the mark, hands the pages the dead
//    writer added at the end of the file to the free list, and goes on. A
//    reader does the same with a writable descriptor of its own. The
//    journal is applied only when its check sum holds, when it was written
//    for this very file (device and inode) and when the index's change
//    counter is the one it saw or the one after it; a side file of another
//    file (a copy, an index built anew) is reset. Nothing is fsynced: the
//    page cache outlives a killed process, and a power cut is beyond what
//    the tables themselves promise without a sync.
//
// 2. Writer slots. Each process that writes the index through a table has a
//    slot of its own: a byte-range lock on the side file that it holds
//    while it lives (the kernel drops it when the process dies) and a list
//    of the record numbers it is writing whose keys are not yet in the tags
//    (an append in progress, a record rewritten, every record changed under
//    a file lock until its commit; past the list's room the slot says "every
//    record"). The list is noted before the record reaches the table file
//    and cleared once the keys are committed. A writer taking the index lock
//    for a change, and every shared opener, looks at the slots: a slot with
//    records whose lock can be had belongs to a dead writer. Its records are
//    put right there and then, under the exclusive index lock, by the
//    table's own key routine (cdx_file.h, set_record_repair): every entry of
//    those records that does not match the record as it stands goes, and
//    the keys it has go in. That touches only the dead writer's records (a
//    walk of each tag, never a rebuild), and is safe to repeat. A record
//    whose lock another live process holds is left for later (that process
//    is writing it and puts its keys in itself). No repair runs while a live
//    slot says its owner holds a table's whole-file lock: that owner writes
//    the index from pages held in memory when it lets go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torva::xbase {

// Records a dead writer left without their keys.
struct CdxDeadRecords {
    std::vector<std::uint32_t> recnos;  // ascending
    bool all = false;                   // every record of the table
};

class CdxJournal {
public:
    // The side file of the index at `index_path` (open as `index_fd`). With
    // `create` (a shared writer) it is made when missing and reset when it
    // belongs to another file; otherwise it is only opened when it is there
    // and belongs to this one (writable when the directory lets us, so that
    // a reader can undo a dead writer's journal). Null when there is none.
    // `lock_index` / `unlock_index` take and drop the exclusive index lock
    // (the reset happens under it).
    static std::unique_ptr<CdxJournal> open(const std::string& index_path, int index_fd, bool create,
                                            const std::function<void()>& lock_index,
                                            const std::function<void()>& unlock_index);
    ~CdxJournal();
    CdxJournal(const CdxJournal&) = delete;
    CdxJournal& operator=(const CdxJournal&) = delete;

    static std::string side_path(const std::string& index_path);
    bool writable() const { return writable_; }

    // --- before-images (under the exclusive index lock) -------------------
    // True when the journal is marked in use. Seen under the index lock,
    // its writer is gone.
    bool left() const;
    // Saves the pages at `pages` (offsets of pages inside the file, each
    // read by `read_page` into a 512-byte buffer, which returns how many
    // bytes it read) with the file's size and counter, and marks it in use.
    void begin(std::uint64_t size_before, std::uint32_t counter_before, const std::vector<std::uint32_t>& pages,
               const std::function<std::size_t(std::uint32_t, unsigned char*)>& read_page);
    void end();
    // A journal left in use, checked: its pages (offset, bytes) and the
    // size before. `counter_now` is the index header's counter. False (and
    // the reason in `why`) when it does not pass its checks.
    struct Image {
        std::uint32_t offset;
        std::string bytes;
    };
    bool read_left(std::uint32_t counter_now, std::vector<Image>& images, std::uint64_t& size_before,
                   std::string& why);

    // --- this process's slot ---------------------------------------------
    // Notes a record about to be written (claims a slot on first use).
    void note(std::uint32_t recno);
    // Clears the notes: the records' keys are committed.
    void clear_notes();
    bool has_notes() const;
    // Says that this process holds the table's whole-file lock.
    void set_holding(bool on);

    // --- dead writers (under the exclusive index lock) -------------------
    // True when some other slot has records or is holding: a look into the
    // shared memory only, no system call.
    bool others_busy() const;
    // Takes the slots of dead writers that have records, and tells whether
    // a live slot is holding (then nothing is taken). The records of every
    // slot taken are merged into `out`.
    bool take_dead(CdxDeadRecords& out);
    // Gives the taken slots back: `left` (records to be put right later)
    // stays in the first of them, the others are emptied.
    void settle_dead(const CdxDeadRecords& left);

private:
    CdxJournal(std::string path, int fd, bool writable);
    unsigned char* at(std::size_t offset) const { return map_ + offset; }
    bool claim();
    void write_list(std::size_t slot, const CdxDeadRecords& records);

    std::string path_;
    int fd_ = -1;
    bool writable_ = false;
    unsigned char* map_ = nullptr;
    std::size_t map_length_ = 0;
    int slot_ = -1;             // ours, -1 until claimed
    bool claim_failed_ = false;  // no free slot: said once
    std::uint32_t noted_ = 0;    // records in our list (mirrors the slot)
    std::uint32_t last_noted_ = 0;
    std::vector<std::size_t> taken_;  // dead slots held by take_dead()
};

}  // namespace torva::xbase
