// A compound index file (.cdx): a directory of tags, each a B+-tree of keys.
//
//     CdxOpenOptions o;
//     o.key_type_of = [&](const CdxTagSpec& s) { return type of s.key_expr; };
//     auto cdx = CdxFile::open("TOWARY.CDX", o);
//     CdxTag& t = cdx->tag("NAZWA");
//     t.insert(encode_char_key(name, t.key_length()), recno);
//     CdxCursor c(t);
//     for (bool ok = c.seek("MLEKO"); ok && c.key().starts_with("MLEKO"); ok = c.next()) ...
//
// Shared use (the default): every operation holds the index lock byte of the
// file (shared to read, exclusive to write) for its own duration; after
// locking it compares the header's change counter and drops its cached pages
// when another process changed the file; a writer writes its pages and bumps
// the counter before it unlocks. Exclusive use skips the locks, keeps pages
// in memory and writes them at flush() or close.
//
// A writer killed in the middle of its work never leaves a torn tree or
// records without their keys to the stations that go on working: see
// cdx_journal.h for how its side file puts them right.
//
// The header does not say what type a tag's keys are (numeric, date and
// logical keys pad with 0x00, character keys with spaces); the opener tells
// it through key_type_of, normally by evaluating the key expression on a
// blank record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <map>
#include <vector>

#include "xbase/cdx_journal.h"
#include "xbase/cdx_page.h"
#include "xbase/cdx_tag.h"

namespace torva::xbase {

class CdxError : public std::runtime_error {
public:
    enum class Kind { Corrupt, Io, Usage };
    CdxError(Kind kind, std::string file, std::string tag, std::uint32_t page, const std::string& what);
    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    const std::string& tag() const { return tag_; }
    // Offset of the page concerned, or 0xFFFFFFFF.
    std::uint32_t page() const { return page_; }

private:
    Kind kind_;
    std::string file_, tag_;
    std::uint32_t page_;
};

struct CdxOpenOptions {
    bool exclusive = false;  // no locks; pages kept in memory until flush()
    bool read_only = false;
    // Key type of each tag read from the file; Character when not given.
    std::function<KeyType(const CdxTagSpec&)> key_type_of;
};

struct CdxBuildOptions {
    // Memory for sorting keys; beyond it sorted runs go to temporary files.
    // 48 MB sorts a million 20-byte keys in one go (48 bytes each with the
    // record number and the sort's two 12-byte entries).
    std::size_t memory_limit = std::size_t{48} << 20;
    // Directory of the temporary runs; empty = the index file's directory.
    std::string temp_dir;
    // Called with the number of keys taken so far, every progress_every keys.
    std::uint64_t progress_every = 0;
    std::function<void(std::uint64_t)> progress;
};

class CdxTagBuilder;

// Receives the keys of a reindex: one call per (tag, record) that has a key.
class CdxReindexSink {
public:
    virtual ~CdxReindexSink() = default;
    // `tag` is the position of the tag in CdxFile::tags().
    virtual void add(std::size_t tag, std::string_view key, std::uint32_t recno) = 0;
};

class CdxFile {
public:
    // A new, empty file (replacing one that exists).
    static std::unique_ptr<CdxFile> create(const std::string& path, CdxOpenOptions options = {});
    static std::unique_ptr<CdxFile> open(const std::string& path, CdxOpenOptions options = {});
    // A new, empty exclusive file under a scratch name nobody has in `dir`
    // ("TMP" and five random letters, ".CDX"; made exclusively, never through
    // a symlink), kept on close: an index is built there and renamed in.
    static std::unique_ptr<CdxFile> create_scratch(const std::string& dir, CdxOpenOptions options = {});
    // The same, deleted on close: one-off orders.
    static std::unique_ptr<CdxFile> create_temporary(const std::string& dir);
    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const std::string& path() const { return path_; }
    bool exclusive() const { return options_.exclusive; }

    // Tags in creation order.
    std::vector<CdxTagSpec> tags();
    CdxTag* find_tag(std::string_view name);
    CdxTag& tag(std::string_view name);  // throws CdxError (Usage) when absent
    // Adds an empty tag; fill it with CdxTagBuilder or inserts.
    CdxTag& add_tag(const CdxTagSpec& spec);
    void drop_tag(std::string_view name);
    // Rebuilds every tag through the bulk path: `feed` passes every key of
    // every tag to the sink. Each old tree stays whole until its new one is.
    void reindex(const std::function<void(CdxReindexSink&)>& feed, const CdxBuildOptions& options = {});

    // Holds the read lock across several seeks and steps, which then share
    // one lock and one look at the change counter; a change under it is
    // refused (write inside a read operation).
    class ReadBatch;

    // Holds the write lock across several tag changes (a record's keys in
    // every tag), which then share one lock, one look at the change counter
    // and one write of the pages. Without commit() the changes made under it
    // are dropped from memory, as for a failed single change.
    class WriteBatch;

    // Writes every page held in memory (exclusive use). When a change fails
    // half way (a damaged file), what it did in memory is dropped and the
    // file read again; with exclusive use that includes changes not yet
    // flushed, so the tags then need a reindex.
    void flush();
    // The processes that have the file open for writing, as the file counts
    // them: adds delta (under the write lock; never below 0) and returns the
    // count. A count above 0 seen by the only holder of the file (exclusive
    // use) was left by a process that ended without closing it: its last
    // changes may be missing from the tags.
    std::uint32_t add_writers(int delta);

    // The table above holds its whole-file lock (shared use): no other
    // process can change this index until it is let go, since every writer
    // of a table needs a record lock or the file lock. While held, the
    // operations take no index lock and never look at the change counter,
    // and changed pages stay in memory; they reach the file together, under
    // one exclusive index lock with one move of the counter, on flush(),
    // when many of them have gathered, and when the hold ends (or on close).
    // Other processes read the index as it was before the batch until then.
    void hold_writes(bool on);
    bool holding_writes() const { return held_; }

    // Records whose keys are about to change (shared use): noted before the
    // record reaches the table file, cleared once its keys are committed,
    // so that if this process dies in between, the next writer or opener
    // puts the record's keys right.
    void note_record(std::uint32_t recno) {
        if (journal_) journal_->note(recno);
    }
    void clear_noted() {
        if (journal_) journal_->clear_notes();
    }
    // The table's routine that puts right the keys of records a dead writer
    // left (called under the write lock, where the tags can be walked and
    // changed); it returns the records it had to leave for later.
    using RecordRepair = std::function<CdxDeadRecords(const CdxDeadRecords&)>;
    void set_record_repair(RecordRepair repair) { repair_ = std::move(repair); }

    // Drops what memory holds of the file, which is read again by the next
    // operation: another process may have put older bytes back (an undone
    // unit of work) under the change counter it had. Nothing when changes
    // are pending here.
    void forget();

    // The unit of work that wrote the file failed and gives it its bytes
    // back: the pages held in memory, changed or not, are dropped unwritten
    // (with the records noted for a dead writer's repair and a commit of
    // this process left unfinished), and the file is read again at the next
    // operation.
    void abandon();

    // flush() and then the file reaches the disk.
    void sync();
    // Flushes and closes; a temporary file is deleted. The tags are gone.
    void close();

private:
    friend class CdxTag;
    friend class CdxCursor;
    friend class CdxTagBuilder;
    // Holds the index lock for one operation (none when exclusive). A writer
    // calls commit() at the end: its pages reach the file and the change
    // counter moves before the lock is released.
    class Guard {
    public:
        Guard(CdxFile& file, bool write);
        ~Guard();
        void commit();

    private:
        CdxFile& f_;
        bool write_;
        bool outer_ = false;
        bool locked_ = false;  // took the index lock
        bool committed_ = false;
        std::uint64_t start_generation_ = 0;
    };

public:
    class WriteBatch {
    public:
        explicit WriteBatch(CdxFile& file) : guard_(file, true) {}
        void commit() { guard_.commit(); }

    private:
        Guard guard_;
    };
    class ReadBatch {
    public:
        explicit ReadBatch(CdxFile& file) : guard_(file, false) {}

    private:
        Guard guard_;
    };

private:
    CdxFile(std::string path, int fd, CdxOpenOptions options);
    void write_new();
    void load();
    void reload_if_changed();
    void drop_cache();
    void trim_cache();
    CdxNode& node(const CdxTag& tag, std::uint32_t offset);
    // Child i of an interior node, through the pointer it keeps when that
    // is still good (no look-up in the cache's table).
    CdxNode& child(const CdxTag& tag, CdxNode& parent, std::size_t i);
    CdxNode& new_node(const CdxTag& tag, bool leaf);
    // Marks a page changed: it is written at the next commit or flush.
    void mark_dirty(CdxNode& n) {
        if (n.dirty) return;
        n.dirty = true;
        dirty_.push_back(n.offset);
    }
    std::uint32_t alloc_page();
    std::uint32_t alloc_header();
    void free_page(std::uint32_t offset);
    // Writes the changed pages, the roots and the header (free list and a
    // counter moved by one); in shared use under a journal of the pages it
    // overwrites.
    void write_dirty();
    void write_pages_journaled(std::vector<std::pair<std::uint32_t, const unsigned char*>>& pages,
                               const std::vector<std::uint32_t>& headers);
    void open_journal(bool create);
    void look_for_journal();
    // Under the index lock: a journal left in use is undone (see
    // cdx_journal.h). `exclusive_held` tells whether this process holds the
    // exclusive index lock; without it the shared one is let go, the
    // exclusive one taken for the repair and the shared one taken again.
    void undo_left_write(bool exclusive_held);
    // Under the exclusive index lock: the records of dead writers are put right.
    void repair_dead_writers();
    // Writes what a hold gathered, under the exclusive index lock.
    void write_held();
    void write_pages(std::vector<std::pair<std::uint32_t, const unsigned char*>>& pages);
    void read_at(void* buf, std::size_t n, std::uint64_t offset, const std::string& what);
    unsigned char* mapped(std::uint64_t offset, std::size_t n);
    void unmap();
    void write_at(const void* buf, std::size_t n, std::uint64_t offset);
    void check_page_offset(const CdxTag& tag, std::uint32_t offset);
    void write_tag_header(const CdxTag& tag);
    std::unique_ptr<CdxTag> read_tag(std::uint32_t header, std::string name);
    CdxTag& directory() { return *directory_; }
    [[noreturn]] void fail(CdxError::Kind kind, const std::string& tag, std::uint32_t page,
                           const std::string& what) const;
    void require_open() const;

    std::string path_;
    int fd_ = -1;
    CdxOpenOptions options_;
    bool temporary_ = false;
    std::uint32_t free_head_ = 0;
    std::uint32_t counter_ = 0;
    std::uint64_t file_end_ = 0;
    std::uint64_t disk_size_ = 0;  // bytes in the file as last seen or written
    // Reads go through a mapping of the file where they can; in shared use
    // on a local filesystem so do writes inside the file (write_at).
    unsigned char* map_ = nullptr;
    std::uint64_t map_length_ = 0;
    bool map_writes_ = false;
    bool loaded_ = false;
    bool header_dirty_ = false;
    bool changed_ = false;  // since the counter was last bumped
    CdxPageCache cache_;
    // Offsets of the changed pages (a page freed meanwhile may still be
    // listed, or listed twice after it was taken again).
    std::vector<std::uint32_t> dirty_;
    std::map<std::uint32_t, std::uint32_t> freed_;  // free pages not yet written
    std::unique_ptr<CdxTag> directory_;
    std::vector<std::unique_ptr<CdxTag>> tags_;       // by header offset
    std::vector<std::unique_ptr<CdxTag>> dropped_;    // kept for stale references
    std::uint64_t generation_ = 1;
    int lock_depth_ = 0;
    bool write_locked_ = false;
    bool held_ = false;  // see hold_writes()
    std::unique_ptr<CdxJournal> journal_;
    RecordRepair repair_;
    // Bytes of the file as the last commit (or load) left it: pages below
    // it are journaled before they are overwritten.
    std::uint64_t committed_size_ = 0;
    std::filesystem::path fault_path_;  // for the fault points
};

}  // namespace torva::xbase
