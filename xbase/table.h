// An open table: one DBF file with a current record, its locks and (when
// asked) its production index.
//
// Field values are read from and written to a buffer of the current record.
// A changed record goes to the file, and every open tag is brought up to
// date, when the table leaves the record (a move, an append), on commit(),
// when a lock is released and on close: the write is on disk before the
// lock that guards it is released. In exclusive use the index pages, and
// new records at the end of the table, are held in memory and reach the
// files together on commit(), flush() and close.
//
// In shared use every write needs a lock: the record's own (lock_record),
// the whole table's (lock_file), or the lock that append_blank() leaves on
// the new record. Lock attempts report a status; they never throw for a
// conflict.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sys/share.h"
#include "xbase/dbf_file.h"
#include "xbase/dbf_format.h"
#include "xbase/lock_scheme.h"
#include "xbase/unit_guard.h"

namespace torva::xbase {

// 10^n for n from 0 to 18: the scales of N fields' exact values (scaled()).
inline constexpr std::int64_t kPow10[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};

struct TableOptions {
    bool shared = true;
    bool read_only = false;
    // Opens the production index (same base name, ".CDX") with the table
    // when the header says the table has one; its tags are kept right on
    // every write. The order stays natural.
    bool open_index = true;
    // Writes to a table whose production index is there (the header says so
    // and the file exists) but was left closed (open_index off) are refused,
    // since they would leave the index stale. This lets them through: only
    // for a table that is about to be reindexed.
    bool write_without_index = false;
    // The repair of a table whose field list names a field twice: it opens
    // (every field is there by its number; a name finds the first field of
    // that name) so that its records can be copied into a sound structure.
    // Every other open refuses such a table as damaged.
    bool repeated_field_names = false;
};

// How a new tag is built.
struct TagOptions {
    std::string condition{};  // FOR expression; empty = every record
    bool unique = false;
    bool descending = false;
    // Called with the number of records read, every progress_every records.
    std::uint64_t progress_every = 0;
    std::function<void(std::uint64_t)> progress{};
};

// An order of the table, as listed by orders().
struct OrderInfo {
    std::string name;
    std::string key;
    std::string condition;
    bool unique = false;
    bool descending = false;
    bool temporary = false;
};

struct Value;
struct CdxDeadRecords;
class CdxFile;
struct CdxFileReadBatch;
class CdxCursor;
struct TableOrder;
class TableKeys;

enum class LockStatus { Ok, Busy };

class Table;

// The unit of work that covers a table (core/unit_of_work.h): it hears of
// the table's close before the table writes what it holds or lets go of
// anything, so that a unit that failed is undone while its tables still
// hold their locks, and nothing they held reaches the files after the undo.
class TableCover {
public:
    virtual ~TableCover() = default;
    // The table is about to be closed (`failed`: the writes of its close
    // just failed). A unit that failed, now or before, is undone here whole:
    // every table it covers abandoned first (Table::abandon), then the
    // files given their bytes back. Throws when the undo cannot be done.
    virtual void closing(Table& t, bool failed) = 0;
    // The table is closed: no longer the unit's.
    virtual void closed(Table& t) noexcept = 0;
    // True once the unit has failed and until it is undone: the table then
    // writes nothing more (it abandons what it holds at its next write),
    // so that no routine putting things back on the error's way (a
    // destructor restoring an order, a release of locks) throws again.
    virtual bool failed() const noexcept = 0;
};

class Table {
 public:
    struct Opened {
        sys::OpenStatus status = sys::OpenStatus::NotFound;
        std::unique_ptr<Table> table;
    };

    // Opens an existing table; Busy when another holder's share mode denies
    // ours, NotFound when the file is missing. A damaged file throws
    // TableError(Corrupt).
    static Opened open(const std::filesystem::path& path, const TableOptions& options = {});
    // Creates (replacing) a table with the fields given and opens it
    // exclusive; a bad structure throws TableError(Usage).
    static Opened create(const std::filesystem::path& path, const std::vector<FieldSpec>& fields);

    // Closes; an error is logged (xbase/engine_log.h), never thrown.
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes what is pending, releases the locks and closes the files. A
    // covering unit that failed is undone first, and then nothing is
    // written; a write that fails drops what was left to write. The files
    // are closed whatever happens, and the first error is thrown after.
    void close();

    // The unit of work covering the table (nullptr: none).
    void set_cover(TableCover* cover) { cover_ = cover; }
    TableCover* cover() const { return cover_; }
    // Its unit of work failed: what the table holds unwritten (a changed or
    // appended record, records and index pages gathered under the file lock
    // or in exclusive use, the header's count) is dropped, never written,
    // and the count is taken from the file.
    // Until resume() it writes nothing: a change or an append is refused
    // (TableError(Usage)) and its close only lets go of its locks and files
    // (and of its count among the index's writers).
    void abandon();
    bool abandoned() const { return abandoned_; }
    // After the unit gave the files their bytes back: the table takes its
    // view from them again (count, mapping, index pages, the current
    // record) and can be written again, its locks kept.
    void resume();

    const std::filesystem::path& path() const;
    bool shared() const;
    bool read_only() const;

    // --- structure --------------------------------------------------------
    const std::vector<FieldInfo>& fields() const { return dbf_->header().fields; }
    int field_count() const;
    // 0-based field number of a name (any letter case), or -1.
    int field_index(std::string_view name) const;
    std::vector<FieldSpec> structure() const;
    const DbfHeader& header() const;

    // --- position ---------------------------------------------------------
    // Live count: in shared use it follows other processes' appends.
    std::uint32_t record_count();
    std::uint32_t recno() const { return recno_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    // Goes to record n exactly (hidden deleted records too); a number outside
    // the table goes to the end (eof, a blank record).
    void go(std::uint32_t n);
    void go_top();
    void go_bottom();
    void skip(std::int64_t n = 1);
    // Reads the current record from the file again (after another process
    // may have changed it), dropping nothing pending: call commit() first.
    void reread();

    // Deleted records are passed over by go_top, go_bottom and skip while
    // this is on (default: the run-wide setting).
    void set_hide_deleted(bool hide) { hide_deleted_ = hide; }
    bool hide_deleted() const { return hide_deleted_; }
    static void set_hide_deleted_default(bool hide);

    // A record filter in the table's own terms: nav passes over records it
    // rejects. Empty to clear. The work-area layer builds it from text.
    using Filter = std::function<bool(const Table&)>;
    void set_filter(Filter filter) { filter_ = std::move(filter); }
    bool has_filter() const { return bool(filter_); }

    // --- field values (0-based field numbers) -----------------------------
    // The field's bytes as stored (a string of the field's width).
    std::string_view raw(int field) const {
        const FieldInfo& f = field_info(field);
        return std::string_view(record_.data() + f.offset, f.length);
    }
    std::string text(int field) const { return std::string(raw(field)); }
    double number(int field) const;
    // The value times 10^decimals, exact (N fields).
    std::int64_t scaled(int field) const;
    std::int32_t date(int field) const;  // Julian day number, 0 = empty
    bool logical(int field) const;

    // Setters cut or pad text to the width. A number that does not fit
    // throws TableError(Usage) and leaves the field as it was.
    void set_text(int field, std::string_view value);
    void set_number(int field, double value);
    void set_scaled(int field, std::int64_t value);
    void set_date(int field, std::int32_t jdn);
    void set_logical(int field, bool value);
    void set_raw(int field, std::string_view bytes);

    // The same by name; an unknown name throws TableError(Usage).
    int field_or_throw(std::string_view name) const;

    // The whole record buffer (delete flag first) and its bytes on the file.
    std::string_view record_bytes() const { return record_; }

    bool deleted() const { return record_[0] == dbf::kDeleted; }
    void delete_record();
    void recall();

    // Appends a blank record and makes it current. In shared use the new
    // record stays locked (other record locks are released, unless the
    // table is locked as a whole); Busy when the new record's lock could not
    // be had (nothing appended).
    LockStatus append_blank();

    // Writes the pending record (and its keys) now; under the file lock also
    // the keys of the records written since the last commit.
    void commit();
    // commit() and, in shared use under the file lock too, the header's
    // count and date: everything the table holds is in its files.
    void commit_all();
    // commit_all() and then the files reach the disk.
    void flush();

    // --- locks ------------------------------------------------------------
    // Locks the current record, releasing this table's other record locks.
    LockStatus lock_record();
    // Adds record n to the locked records.
    LockStatus lock_record(std::uint32_t n);
    // Locks the whole table (record locks are released first). While it is
    // held no other process can write the table or its index: the record
    // count is not asked of the file, reading the index takes no index lock,
    // and its changes, and the records rewritten inside the file, gather in
    // memory until commit() (or the lock is let go: unlock_all, close),
    // which writes them, the keys under one index lock.
    LockStatus lock_file();
    // Commits and releases every lock of this table.
    void unlock_all();
    // The same where an error is already being told (a destructor): a
    // failure is logged (engine_log.h), never thrown; the locks go anyway.
    void unlock_all_logged() noexcept;
    void unlock_record(std::uint32_t n);
    bool file_locked() const { return file_locked_; }
    bool record_locked(std::uint32_t n) const;
    std::vector<std::uint32_t> locked_records() const;
    // A record lock kept apart from the others, for a holder that must keep
    // a record from other stations while it locks, writes and releases the
    // table's records as usual: lock_record(), append_blank(), lock_file(),
    // unlock_record() and unlock_all() leave it held; only
    // release_kept_lock() and close() let it go. The record can be written
    // under it. Busy when another holder has the record.
    LockStatus keep_record_lock(std::uint32_t n);
    void release_kept_lock(std::uint32_t n);
    bool lock_kept(std::uint32_t n) const { return kept_.count(n) > 0; }

    // --- orders -----------------------------------------------------------
    // The tags of the open index files in their order (production first,
    // then the temporary order); order numbers count from 1.
    std::vector<OrderInfo> orders() const;
    int order() const { return order_; }  // 0 = natural order
    std::string order_name() const;
    // Sets the controlling order (0 = natural); a number out of range throws
    // TableError(Usage). The record stays where it is.
    void set_order(int n);
    // By tag name, any letter case; false (order unchanged) when none.
    bool set_order(std::string_view name);
    bool has_production_index() const { return production_ != nullptr; }

    // Holds the production index's read lock while it lives: the seeks and
    // skips under it share one lock and one look at the change counter
    // instead of taking one each. Other processes' writes to the index wait
    // until it goes, so it is for a short walk; nothing may be written to
    // the table under it. A table without a production index holds nothing.
    class ReadBatch {
    public:
        explicit ReadBatch(Table& table);
        ~ReadBatch();
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        std::unique_ptr<CdxFileReadBatch> batch_;
    };
    // Opens the production index file even where the header does not name
    // it (nothing when it is open): TableError(NotFound) when there is no
    // such file, CdxError when it is damaged.
    void open_production_index();

    // Creates (or replaces) a tag in the production index, which is made
    // when missing (the header then says the table has one), builds it from
    // the records and makes it the controlling order. An empty name is the
    // table's own name (a table with a single unnamed order). Exclusive use.
    void create_tag(std::string_view name, std::string_view key, const TagOptions& options = {});
    // Rebuilds every tag of the production index from the records.
    void reindex(const TagOptions& progress_only = {});
    // Builds a one-off order in a temporary index file beside the table
    // (erased when the table closes or the order is dropped) and makes it
    // the controlling order.
    void create_temporary_order(std::string_view key, const TagOptions& options = {});
    void drop_temporary_order();

    // A new production index, built beside the table under a scratch name
    // and put in place whole, so that a run stopped half way leaves the
    // table with the index it had (or none), never with a part of one.
    // begin_index_rebuild() closes the production index and starts an empty
    // one; create_tag() builds into it (and writes keep it right);
    // finish_index_rebuild() puts it in place of the table's index file and
    // opens it as the production index. Closing the table before the finish
    // drops the new one. Exclusive use; the order becomes natural.
    void begin_index_rebuild();
    void finish_index_rebuild();
    bool index_rebuild_running() const { return rebuilding_; }

    // SEEK in the controlling order. A character value shorter than the key
    // matches as a prefix unless exact is set (then it is padded with
    // blanks); numbers and dates are compared as values. On a miss, soft
    // leaves the table on the record that follows in the order (eof at the
    // end), otherwise at eof. Returns found().
    bool seek(const Value& value, bool soft = false, bool exact = false);
    bool seek(std::string_view text, bool soft = false, bool exact = false);
    bool found() const { return found_; }

    // The entries of tag `tag` whose keys lie from `from` to `to` (prefixes,
    // as seek takes them; an empty `to`: to the last key), in the tag's
    // order, each told to `entry` with its record number: the keys alone,
    // no record is read. The index's read lock is held a stretch of entries
    // at a time, not across the whole range. False (nothing told) when the
    // table has no such tag.
    bool scan_keys(std::string_view tag, std::string_view from, std::string_view to,
                   const std::function<void(std::string_view key, std::uint32_t recno)>& entry);

    // Scopes of the controlling order: the first and the last key (each a
    // prefix for character keys) that navigation may reach. Cleared by a
    // change of order.
    void set_scope(const std::optional<Value>& top, const std::optional<Value>& bottom);
    void clear_scope();
    // The scope as key bytes, to be put back after a routine set its own
    // (valid for the order that was controlling when it was taken).
    struct ScopeKeys {
        std::optional<std::string> top, bottom;
    };
    ScopeKeys scope() const { return {scope_top_, scope_bottom_}; }
    void restore_scope(const ScopeKeys& keys) {
        scope_top_ = keys.top;
        scope_bottom_ = keys.bottom;
    }

    // The key of the current record in the controlling order (bytes as the
    // index stores them); empty in natural order.
    std::string current_key() const;

    // --- whole-table work (exclusive use) ---------------------------------
    void zap();
    // Drops deleted records; the tags are rebuilt.
    void pack();

 private:
    friend class TableKeys;
    void open_production(bool create);
    std::filesystem::path production_path() const;
    bool flagged_index() const;
    void refuse_stale_index(const char* what) const;
    // True when the record's entry in the controlling order changed.
    bool update_tags();
    void build_tags(CdxFile& bag, const std::vector<TableOrder*>& which, const TagOptions& progress);
    bool ordered_step(int direction);
    bool ordered_edge(bool top);
    void go_edge(bool top);
    bool land_on_cursor(int direction);
    bool in_scope(std::string_view key) const;
    bool sync_cursor();
    std::string key_for(const Value& value, bool exact) const;
    void rebuild_orders();
    void close_production();
    void enter_writers();
    // The keys of records another process died writing, put right from the
    // records as they stand (see cdx_journal.h); returns those left for later.
    CdxDeadRecords repair_keys(const CdxDeadRecords& dead);
    void repair_key_run(const std::vector<std::uint32_t>& recnos);
    // Before a record's bytes (or an append) reach the file in shared use.
    void note_record(std::uint32_t n);
    void set_tag_flag(bool on);
    Table(std::unique_ptr<DbfFile> dbf, const TableOptions& options);
    void load(std::uint32_t n);
    void go_phantom();
    bool visible() const;
    void settle(int direction);
    void write_back();
    // write_back() where it has work: one test while nothing is pending and
    // no unit of work covers the table (the step to the next record).
    void write_pending() {
        if (cover_ || (!eof_ && (dirty_ || appended_))) write_back();
    }
    void flush_header();
    // Before anything is written: a table whose unit failed abandons what
    // it holds instead.
    void check_cover();
    void ensure_writable(const char* what) const;
    void touch();
    TableLockLayout layout() const;
    void hold(bool on);
    void unlock_file_range();
    // The field's place in the record (the header's checks keep every field
    // inside it); a number outside the table's fields throws.
    const FieldInfo& field_info(int field) const {
        const auto& f = fields();
        if (field < 0 || std::size_t(field) >= f.size()) no_field(field);
        return f[std::size_t(field)];
    }
    [[noreturn]] void no_field(int field) const;
    char* field_ptr(int field);
    void will_change();
    // After a write lock was taken: a dead unit of work covering the
    // table's directory is undone first (unit_guard.h).
    void guard_locked();
    // The same in shared use before the view of the table is taken from the
    // files again (a seek, a go, a skip, the count); one read of memory
    // while nothing changed.
    void look() {
        if (!guard_ || file_locked_ || !dbf_->shared()) return;
        if (guard_->quiet() && guard_->changes() == guard_seen_) return;
        refresh_view(guard_->check());
    }
    // After a look: the view is taken from the files again when the look
    // undid something or the directory's units changed since the last one.
    void refresh_view(bool undone);

    // Closes the files and lets go of the locks, writing nothing of the
    // table's but its count among the index's writers.
    void let_go();

    std::unique_ptr<DbfFile> dbf_;
    std::shared_ptr<GuardedDirectory> guard_;  // the watch of the table's directory
    std::uint64_t guard_seen_ = 0;             // its changes() when the view was taken
    TableCover* cover_ = nullptr;
    bool abandoned_ = false;
    TableOptions options_;
    std::string record_;    // current record, delete flag first
    std::string on_file_;   // the record as the file holds it, while dirty_ (or appended_)
    std::uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool dirty_ = false;
    bool appended_ = false;  // the current record was appended and its keys are not yet in
    bool hide_deleted_;
    Filter filter_;
    std::set<std::uint32_t> locks_;
    std::set<std::uint32_t> kept_;  // keep_record_lock(): apart from locks_
    bool file_locked_ = false;

    std::unique_ptr<TableKeys> keys_;
    std::unique_ptr<CdxFile> production_;
    std::unique_ptr<CdxFile> temporary_;
    std::vector<std::unique_ptr<TableOrder>> orders_;
    int order_ = 0;
    std::unique_ptr<CdxCursor> cursor_;
    std::optional<std::string> scope_top_, scope_bottom_;
    bool found_ = false;
    bool cursor_synced_ = false;  // the cursor stands on the current record
    bool index_left_closed_ = false;  // a production index is there but was not opened
    bool rebuilding_ = false;         // production_ is a new index under a scratch name
    bool counted_ = false;            // counted among the production index's writers
};

}  // namespace torva::xbase
