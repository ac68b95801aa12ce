#include "xbase/table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <exception>
#include <utility>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/range_lock.h"
#include "xbase/cdx_file.h"
#include "xbase/dbf_format.h"
#include "xbase/engine_log.h"
#include "xbase/field_codec.h"
#include "xbase/table_error.h"
#include "xbase/table_keys.h"
#include "xbase/unit_guard.h"

namespace torva::xbase {

namespace {

using Kind = TableError::Kind;

std::atomic<bool> g_hide_deleted{false};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        // Letters of ASCII differ only in their case bit; two other bytes of
        // ASCII differ; the rest as the C library folds them.
        const unsigned char l = x | 0x20;
        if ((x ^ y) == 0x20 && l >= 'a' && l <= 'z') continue;
        if (x < 0x80 && y < 0x80) return false;
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

// The exact value of an N field's text times 10^decimals; blanks, "*" and
// other junk read as 0. More fraction digits than decimals (a file of another
// engine) round half away from zero.
std::int64_t parse_scaled(std::string_view s, unsigned decimals) {
    // One pass from the left; trailing blanks are passed over at the end
    // (a blank inside the number stops it, and the text then reads as 0).
    const char* p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    // The leading blanks of a right-aligned number a word at a time.
    if constexpr (std::endian::native == std::endian::little) {
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (const std::uint64_t x = w ^ 0x2020202020202020u) {
                i += std::size_t(std::countr_zero(x)) / 8;
                break;
            }
            i += 8;
        }
        if (n - i >= 4) {
            std::uint32_t w;
            std::memcpy(&w, p + i, 4);
            const std::uint32_t x = w ^ 0x20202020u;
            i += x ? std::size_t(std::countr_zero(x)) / 8 : 4;
        }
    }
    while (i < n && p[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
    const std::size_t first = i;
    std::int64_t whole = 0;
    for (unsigned d; i < n && (d = unsigned(p[i]) - '0') <= 9; ++i) whole = whole * 10 + d;
    bool any = i > first;
    std::int64_t frac = 0;
    unsigned taken = 0;
    bool round_up = false;
    if (i < n && p[i] == '.') {
        const std::size_t from = ++i;
        for (unsigned d; i < n && (d = unsigned(p[i]) - '0') <= 9; ++i) {
            if (taken < decimals) {
                frac = frac * 10 + d;
                ++taken;
            } else if (taken == decimals) {
                round_up = d >= 5;
                ++taken;
            }
        }
        any = any || i > from;
    }
    while (i < n && p[i] == ' ') ++i;
    if (!any || i != n) return 0;
    for (; taken < decimals; ++taken) frac *= 10;
    std::int64_t v = whole * kPow10[std::min(decimals, 18u)] + frac + (round_up ? 1 : 0);
    return negative ? -v : v;
}

// The N field text of value / 10^decimals in width bytes; false when it does not fit.
bool format_scaled(std::int64_t value, unsigned width, unsigned decimals, char* out) {
    char digits[32];
    bool negative = value < 0;
    std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
        if (n == int(decimals)) digits[n++] = '.';
    } while (v || n <= int(decimals));
    if (decimals && digits[n - 1] == '.') digits[n++] = '0';
    if (negative && !(value == 0)) digits[n++] = '-';
    if (unsigned(n) > width) return false;
    std::memset(out, ' ', width);
    for (int k = 0; k < n; ++k) out[width - 1 - k] = digits[k];
    return true;
}

}  // namespace

void Table::set_hide_deleted_default(bool hide) { g_hide_deleted.store(hide); }

Table::Table(std::unique_ptr<DbfFile> dbf, const TableOptions& options)
    : dbf_(std::move(dbf)),
      options_(options),
      hide_deleted_(g_hide_deleted.load()),
      keys_(std::make_unique<TableKeys>(*this)) {
    record_.assign(dbf_->header().record_length, ' ');
    on_file_ = record_;
}

namespace {
// The watch of a table's directory, after its first look.
std::shared_ptr<GuardedDirectory> watched(const std::filesystem::path& path) {
    auto w = watch_directory(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    if (w) w->check_locked();
    return w;
}
}  // namespace

Table::Opened Table::open(const std::filesystem::path& path, const TableOptions& options) {
    auto guard = watched(path);
    auto r = DbfFile::open(path, options.shared, options.read_only, options.repeated_field_names);
    if (r.status != sys::OpenStatus::Ok) return {r.status, nullptr};
    std::unique_ptr<Table> t(new Table(std::move(r.file), options));
    t->guard_ = std::move(guard);
    if (t->guard_) t->guard_seen_ = t->guard_->changes();
    if (t->flagged_index() && sys::file_exists(t->production_path())) {
        if (options.open_index) {
            t->open_production(false);
            t->enter_writers();
        } else
            t->index_left_closed_ = true;
    }
    t->go_top();
    return {sys::OpenStatus::Ok, std::move(t)};
}

Table::Opened Table::create(const std::filesystem::path& path, const std::vector<FieldSpec>& fields) {
    auto guard = watched(path);
    auto r = DbfFile::create(path, fields);
    if (r.status != sys::OpenStatus::Ok) return {r.status, nullptr};
    TableOptions o;
    o.shared = false;
    std::unique_ptr<Table> t(new Table(std::move(r.file), o));
    t->guard_ = std::move(guard);
    if (t->guard_) t->guard_seen_ = t->guard_->changes();
    t->go_top();
    return {sys::OpenStatus::Ok, std::move(t)};
}

Table::~Table() {
    if (!dbf_) return;
    const std::string name = dbf_->name();
    try {
        close();
    } catch (const std::exception& e) {
        log_line(name + ": " + e.what() + " (while the table was closed)");
    } catch (...) {
        log_line(name + ": an error while the table was closed");
    }
}

void Table::close() {
    if (!dbf_) return;
    std::exception_ptr err;
    // A unit that failed gives the files their bytes back before anything
    // of its tables is written or let go.
    if (cover_) {
        try {
            cover_->closing(*this, false);
        } catch (...) {
            err = std::current_exception();
        }
    }
    if (!abandoned_ && !err) {
        try {
            write_back();
            // The held changes reach the files while the file lock still
            // guards them (closing the file lets it go).
            if (file_locked_) hold(false);
            if (production_) production_->flush();
            flush_header();
        } catch (...) {
            err = std::current_exception();
            if (cover_) {
                try {
                    cover_->closing(*this, true);
                } catch (const std::exception& e) {
                    log_line(dbf_->name() + ": " + e.what());
                }
            }
            // Whatever was left to write goes unwritten.
            abandon();
        }
    }
    try {
        let_go();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    if (TableCover* c = std::exchange(cover_, nullptr)) c->closed(*this);
    if (err) std::rethrow_exception(err);
}

void Table::let_go() {
    std::exception_ptr err;
    cursor_.reset();
    orders_.clear();
    try {
        if (temporary_) temporary_->close();
    } catch (...) {
        err = std::current_exception();
    }
    temporary_.reset();
    try {
        close_production();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    production_.reset();
    // Closing the file releases its byte-range locks with it.
    locks_.clear();
    kept_.clear();
    file_locked_ = false;
    dbf_.reset();
    if (err) std::rethrow_exception(err);
}

void Table::abandon() {
    if (!dbf_) return;
    dirty_ = false;
    appended_ = false;
    cursor_synced_ = false;
    dbf_->reload_whole();
    if (!eof_ && recno_ > dbf_->count()) go_phantom();
    if (production_) production_->abandon();
    if (temporary_) temporary_->abandon();
    abandoned_ = true;
}

void Table::resume() {
    if (!dbf_) return;
    dbf_->reload_whole();
    if (production_) production_->abandon();
    if (temporary_) temporary_->abandon();
    abandoned_ = false;
    dirty_ = false;
    appended_ = false;
    cursor_synced_ = false;
    found_ = false;
    if (!eof_ && recno_ >= 1 && recno_ <= dbf_->count())
        load(recno_);
    else
        go_phantom();
}

const std::filesystem::path& Table::path() const { return dbf_->path(); }
bool Table::shared() const { return dbf_->shared(); }
bool Table::read_only() const { return dbf_->read_only(); }
int Table::field_count() const { return int(dbf_->header().fields.size()); }
const DbfHeader& Table::header() const { return dbf_->header(); }
std::vector<FieldSpec> Table::structure() const { return field_specs(dbf_->header()); }

int Table::field_index(std::string_view name) const {
    const auto& f = fields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (same_name(f[i].name, name)) return int(i);
    return -1;
}

int Table::field_or_throw(std::string_view name) const {
    int i = field_index(name);
    if (i < 0) throw TableError(Kind::Usage, dbf_->name(), "no field " + std::string(name));
    return i;
}

void Table::no_field(int field) const {
    throw TableError(Kind::Usage, dbf_->name(), "no field number " + std::to_string(field + 1));
}

char* Table::field_ptr(int field) { return record_.data() + field_info(field).offset; }

std::uint32_t Table::record_count() {
    look();
    return dbf_->refresh_count();
}

TableLockLayout Table::layout() const {
    const DbfHeader& h = dbf_->header();
    return {lock_scheme(), (h.flags & dbf::kFlagProductionIndex) != 0, h.header_length, h.record_length};
}

// --- position -----------------------------------------------------------

void Table::load(std::uint32_t n) {
    dbf_->read(n, record_.data());
    recno_ = n;
    eof_ = false;
    dirty_ = false;
    appended_ = false;
}

void Table::go_phantom() {
    recno_ = dbf_->count() + 1;
    std::fill(record_.begin(), record_.end(), ' ');
    eof_ = true;
    dirty_ = false;
    appended_ = false;
    cursor_synced_ = false;
}

bool Table::visible() const {
    if (eof_) return false;
    if (hide_deleted_ && record_[0] == dbf::kDeleted) return false;
    return !filter_ || filter_(*this);
}

void Table::go(std::uint32_t n) {
    write_back();
    look();
    found_ = false;
    cursor_synced_ = false;
    if (n >= 1 && n > dbf_->count()) dbf_->refresh_count();
    if (n >= 1 && n <= dbf_->count())
        load(n);
    else
        go_phantom();
    bof_ = dbf_->count() == 0;
}

// From the current record, moves to the nearest visible one in the direction
// given (+1 or -1), or to the end.
void Table::settle(int direction) {
    while (!eof_ && !visible()) {
        if (direction > 0) {
            std::uint32_t next = recno_ + 1;
            if (next > dbf_->count()) dbf_->refresh_count();
            if (next > dbf_->count()) {
                go_phantom();
                return;
            }
            load(next);
        } else {
            if (recno_ <= 1) {
                go_phantom();
                return;
            }
            load(recno_ - 1);
        }
    }
}

// Moves to the first (top) or last visible record, in the active order if there is one.
void Table::go_edge(bool top) {
    write_back();
    look();
    found_ = false;
    dbf_->refresh_count();
    if (order_) {
        ordered_edge(top);
        bof_ = eof_;
        return;
    }
    if (dbf_->count() == 0) {
        go_phantom();
    } else {
        load(top ? 1 : dbf_->count());
        settle(top ? +1 : -1);
    }
    bof_ = eof_;
}

void Table::go_top() { go_edge(true); }

void Table::go_bottom() { go_edge(false); }

void Table::skip(std::int64_t n) {
    write_pending();
    look();
    if (n == 0) {
        reread();
        return;
    }
    bof_ = false;
    found_ = false;
    if (order_) {
        for (; n > 0; --n)
            if (!ordered_step(+1)) return;
        for (; n < 0; ++n)
            if (!ordered_step(-1)) return;
        return;
    }
    for (; n > 0; --n) {
        if (eof_) return;
        std::uint32_t next = recno_ + 1;
        if (next > dbf_->count()) dbf_->refresh_count();
        if (next > dbf_->count()) {
            go_phantom();
            return;
        }
        load(next);
        settle(+1);
    }
    for (; n < 0; ++n) {
        std::uint32_t here = recno_;
        bool was_eof = eof_;
        if (was_eof) {
            dbf_->refresh_count();
            if (dbf_->count() == 0) {
                bof_ = true;
                return;
            }
            load(dbf_->count());
        } else if (recno_ > 1) {
            load(recno_ - 1);
        } else {
            bof_ = true;
            return;
        }
        settle(-1);
        if (eof_) {
            // Nothing visible before: stay on the first visible record, at BOF.
            if (was_eof) {
                bof_ = true;
                return;
            }
            load(here);
            bof_ = true;
            return;
        }
    }
}

void Table::reread() {
    if (eof_) return;
    if (recno_ > dbf_->count()) dbf_->refresh_count();
    load(recno_);
}

// --- fields --------------------------------------------------------------

double Table::number(int field) const { return decode_numeric(raw(field)); }

std::int64_t Table::scaled(int field) const {
    const FieldInfo& f = field_info(field);
    return parse_scaled(std::string_view(record_.data() + f.offset, f.length), f.decimals);
}

std::int32_t Table::date(int field) const { return decode_date(raw(field)); }

bool Table::logical(int field) const { return decode_logical(raw(field)); }

bool Table::flagged_index() const { return (dbf_->header().flags & dbf::kFlagProductionIndex) != 0; }

// An index file that is there but was left closed would go stale. (One that
// is missing is made again from the records by the next indexing.)
void Table::refuse_stale_index(const char* what) const {
    if (!index_left_closed_ || production_ || options_.write_without_index) return;
    throw TableError(Kind::Usage, dbf_->name(),
                     std::string(what) + ": the table's production index is not open (it would go stale)", recno_);
}

void Table::ensure_writable(const char* what) const {
    if (abandoned_)
        throw TableError(Kind::Usage, dbf_->name(), std::string(what) + ": the table's unit of work failed", recno_);
    if (dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), std::string(what) + ": table opened read-only", recno_);
    refuse_stale_index(what);
    if (eof_) throw TableError(Kind::Usage, dbf_->name(), std::string(what) + ": no current record", recno_);
    if (dbf_->shared() && !file_locked_ && !locks_.count(recno_) && !kept_.count(recno_))
        throw TableError(Kind::Usage, dbf_->name(), std::string(what) + ": record not locked", recno_);
}

// The record as the file holds it is kept aside only from its first change
// on (the keys it had are needed when it is written back): moving to a record
// copies it once, not twice.
void Table::will_change() {
    if (!dirty_) on_file_ = record_;
}

void Table::set_raw(int field, std::string_view bytes) {
    ensure_writable("write");
    will_change();
    const FieldInfo& f = field_info(field);
    char* p = record_.data() + f.offset;
    std::size_t n = std::min<std::size_t>(bytes.size(), f.length);
    std::memcpy(p, bytes.data(), n);
    std::memset(p + n, ' ', f.length - n);
    dirty_ = true;
}

void Table::set_text(int field, std::string_view value) { set_raw(field, value); }

void Table::set_number(int field, double value) {
    ensure_writable("write");
    will_change();
    const FieldInfo& f = field_info(field);
    char buf[64];
    if (f.length > sizeof buf || !encode_numeric(value, int(f.length), int(f.decimals), buf))
        throw TableError(Kind::Usage, dbf_->name(),
                         "value " + std::to_string(value) + " does not fit field " + f.name, recno_);
    std::memcpy(field_ptr(field), buf, f.length);
    dirty_ = true;
}

void Table::set_scaled(int field, std::int64_t value) {
    ensure_writable("write");
    will_change();
    const FieldInfo& f = field_info(field);
    char buf[64];
    if (f.length > sizeof buf || !format_scaled(value, f.length, f.decimals, buf))
        throw TableError(Kind::Usage, dbf_->name(),
                         "value " + std::to_string(value) + " (scaled) does not fit field " + f.name, recno_);
    std::memcpy(field_ptr(field), buf, f.length);
    dirty_ = true;
}

void Table::set_date(int field, std::int32_t jdn) {
    ensure_writable("write");
    will_change();
    const FieldInfo& f = field_info(field);
    if (f.length != kDateWidth)
        throw TableError(Kind::Usage, dbf_->name(), "field " + f.name + " is not a date", recno_);
    encode_date(jdn, field_ptr(field));
    dirty_ = true;
}

void Table::set_logical(int field, bool value) {
    ensure_writable("write");
    will_change();
    *field_ptr(field) = encode_logical(value);
    dirty_ = true;
}

void Table::delete_record() {
    ensure_writable("delete");
    will_change();
    record_[0] = dbf::kDeleted;
    dirty_ = true;
}

void Table::recall() {
    ensure_writable("recall");
    will_change();
    record_[0] = dbf::kLive;
    dirty_ = true;
}

// --- writing -------------------------------------------------------------

void Table::check_cover() {
    if (cover_ && !abandoned_ && cover_->failed()) abandon();
}

void Table::write_back() {
    check_cover();
    if (eof_ || (!dirty_ && !appended_)) return;
    // The record first, then its keys: both before any lock is let go. The
    // cursor still stands on the record unless its key in the controlling
    // order changed (a rewritten quantity leaves the walk where it is).
    if (dirty_) {
        note_record(recno_);
        dbf_->write(recno_, record_.data());
        sys::fault_point("table:record_written", dbf_->path());
    }
    if (update_tags()) cursor_synced_ = false;
    dirty_ = false;
    appended_ = false;
    // Under the file lock the records reach the file later: their notes
    // stay until the commit that writes them and their keys.
    if (production_ && !file_locked_) production_->clear_noted();
}

void Table::commit() {
    write_back();
    // Shared use writes through (appends rewrite the header themselves),
    // and under the file lock the records and keys gathered since the last
    // commit reach the files now; exclusive use writes what it held back.
    if (dbf_->shared()) {
        if (file_locked_) {
            dbf_->write_held();
            if (production_) {
                production_->flush();
                production_->clear_noted();
            }
        }
        return;
    }
    flush_header();
    if (production_) production_->flush();
    if (temporary_) temporary_->flush();
}

void Table::commit_all() {
    commit();
    flush_header();
}

void Table::flush() {
    commit_all();
    dbf_->sync();
}

// The header's count and date. In shared use they are rewritten under the
// append lock, as every append writes them: a rewrite from outside it could
// put back a count that another process's appends have already passed.
void Table::flush_header() {
    check_cover();
    if (!dbf_->header_dirty() || dbf_->read_only()) return;
    if (!dbf_->shared()) {
        dbf_->flush_header();
        return;
    }
    LockRange a = layout().append();
    sys::lock_range_wait(dbf_->fd(), a.offset, a.length, sys::LockKind::Exclusive);
    try {
        dbf_->flush_header();
    } catch (...) {
        sys::unlock_range(dbf_->fd(), a.offset, a.length);
        throw;
    }
    sys::unlock_range(dbf_->fd(), a.offset, a.length);
}

LockStatus Table::append_blank() {
    write_back();
    if (abandoned_) throw TableError(Kind::Usage, dbf_->name(), "append: the table's unit of work failed");
    if (dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "append: table opened read-only");
    refuse_stale_index("append");
    const std::size_t length = dbf_->header().record_length;
    std::uint32_t n;
    bool dirty_after_append = false;
    if (dbf_->shared() && !file_locked_) {
        TableLockLayout l = layout();
        LockRange a = l.append();
        sys::lock_range_wait(dbf_->fd(), a.offset, a.length, sys::LockKind::Exclusive);
        try {
            guard_locked();
        } catch (...) {
            sys::unlock_range(dbf_->fd(), a.offset, a.length);
            throw;
        }
        std::uint32_t next = dbf_->refresh_count() + 1;  // the count append() goes on from
        LockRange r = l.record(next);
        if (!sys::try_lock_range(dbf_->fd(), r.offset, r.length, sys::LockKind::Exclusive)) {
            sys::unlock_range(dbf_->fd(), a.offset, a.length);
            return LockStatus::Busy;
        }
        for (std::uint32_t held : locks_) {
            LockRange h = l.record(held);
            sys::unlock_range(dbf_->fd(), h.offset, h.length);
        }
        locks_.clear();
        try {
            note_record(next);
            const std::string blank(length, ' ');
            n = dbf_->append(blank.data());
        } catch (...) {
            sys::unlock_range(dbf_->fd(), r.offset, r.length);
            sys::unlock_range(dbf_->fd(), a.offset, a.length);
            throw;
        }
        sys::unlock_range(dbf_->fd(), a.offset, a.length);
        locks_.insert(n);
    } else {
        // Exclusive: the record reaches the file with its values at write-back.
        n = dbf_->reserve();
        dirty_after_append = true;
    }
    // In place: the buffers keep their memory from record to record.
    record_.assign(length, ' ');
    on_file_.assign(length, ' ');
    recno_ = n;
    eof_ = bof_ = false;
    dirty_ = dirty_after_append;
    appended_ = true;
    cursor_synced_ = false;
    found_ = false;
    return LockStatus::Ok;
}

// --- locks ---------------------------------------------------------------

bool Table::record_locked(std::uint32_t n) const {
    return file_locked_ || locks_.count(n) > 0 || kept_.count(n) > 0;
}

std::vector<std::uint32_t> Table::locked_records() const { return {locks_.begin(), locks_.end()}; }

LockStatus Table::lock_record() {
    write_back();
    if (!dbf_->shared() || file_locked_) return LockStatus::Ok;
    TableLockLayout l = layout();
    for (auto it = locks_.begin(); it != locks_.end();) {
        if (*it == recno_) {
            ++it;
            continue;
        }
        LockRange h = l.record(*it);
        sys::unlock_range(dbf_->fd(), h.offset, h.length);
        it = locks_.erase(it);
    }
    if (eof_) return LockStatus::Busy;
    return lock_record(recno_);
}

LockStatus Table::lock_record(std::uint32_t n) {
    if (!dbf_->shared() || file_locked_) return LockStatus::Ok;
    if (locks_.count(n) || kept_.count(n)) {
        if (n == recno_ && !eof_ && !dirty_ && kept_.count(n)) reread();
        return LockStatus::Ok;
    }
    LockRange r = layout().record(n);
    if (!sys::try_lock_range(dbf_->fd(), r.offset, r.length, sys::LockKind::Exclusive)) return LockStatus::Busy;
    locks_.insert(n);
    guard_locked();
    // What another process wrote before we had the lock.
    if (n == recno_ && !eof_ && !dirty_) reread();
    return LockStatus::Ok;
}

LockStatus Table::lock_file() {
    write_back();
    if (!dbf_->shared() || file_locked_) return LockStatus::Ok;
    TableLockLayout l = layout();
    for (std::uint32_t held : locks_) {
        LockRange h = l.record(held);
        sys::unlock_range(dbf_->fd(), h.offset, h.length);
    }
    locks_.clear();
    LockRange f = l.file();
    if (!sys::try_lock_range(dbf_->fd(), f.offset, f.length, sys::LockKind::Exclusive)) return LockStatus::Busy;
    try {
        guard_locked();
    } catch (...) {
        sys::unlock_range(dbf_->fd(), f.offset, f.length);
        throw;
    }
    file_locked_ = true;
    hold(true);
    if (!eof_) reread();
    return LockStatus::Ok;
}

// Under the whole-file lock no other process writes the table or its index:
// the count needs no look at the file and the index changes gather in
// memory. Letting go writes them before the lock goes.
struct CdxFileReadBatch {
    explicit CdxFileReadBatch(CdxFile& f) : batch(f) {}
    CdxFile::ReadBatch batch;
};

Table::ReadBatch::ReadBatch(Table& table) {
    // A pending record's keys go in first: nothing is written under the batch.
    table.write_back();
    if (table.production_) batch_ = std::make_unique<CdxFileReadBatch>(*table.production_);
}
Table::ReadBatch::~ReadBatch() = default;

void Table::guard_locked() {
    if (guard_) refresh_view(guard_->check_locked());
}

void Table::refresh_view(bool undone) {
    const std::uint64_t c = guard_->changes();
    if (!undone && c == guard_seen_) return;
    guard_seen_ = c;
    dbf_->reload();
    if (production_) production_->forget();
    cursor_synced_ = false;
    if (!eof_ && recno_ > dbf_->count()) go_phantom();
}

void Table::hold(bool on) {
    if (!on) check_cover();
    dbf_->set_held(on);
    if (production_) production_->hold_writes(on);
}

LockStatus Table::keep_record_lock(std::uint32_t n) {
    if (!dbf_->shared()) return LockStatus::Ok;
    if (kept_.count(n)) return LockStatus::Ok;
    if (locks_.count(n)) {
        locks_.erase(n);
        kept_.insert(n);
        return LockStatus::Ok;
    }
    LockRange r = layout().record(n);
    // Under the file lock the byte is ours already; it stays ours when the
    // file lock goes (unlock_file_range leaves kept records out).
    if (!file_locked_ && !sys::try_lock_range(dbf_->fd(), r.offset, r.length, sys::LockKind::Exclusive))
        return LockStatus::Busy;
    kept_.insert(n);
    if (!file_locked_) guard_locked();
    return LockStatus::Ok;
}

void Table::release_kept_lock(std::uint32_t n) {
    if (!kept_.count(n)) return;
    if (n == recno_) write_back();
    kept_.erase(n);
    if (file_locked_) return;  // the file lock's release takes the byte with it
    LockRange r = layout().record(n);
    sys::unlock_range(dbf_->fd(), r.offset, r.length);
}

// The file lock's range goes, less the bytes of the kept record locks that
// lie inside it (a lock on the same file description covers them both).
void Table::unlock_file_range() {
    TableLockLayout l = layout();
    LockRange f = l.file();
    std::uint64_t from = f.offset;
    const std::uint64_t end = f.offset + f.length;
    std::vector<std::uint64_t> bytes;
    for (std::uint32_t k : kept_) {
        LockRange r = l.record(k);
        if (r.offset >= f.offset && r.offset < end) bytes.push_back(r.offset);
    }
    std::sort(bytes.begin(), bytes.end());
    for (std::uint64_t b : bytes) {
        if (b > from) sys::unlock_range(dbf_->fd(), from, b - from);
        from = b + 1;
    }
    if (end > from) sys::unlock_range(dbf_->fd(), from, end - from);
}

void Table::unlock_record(std::uint32_t n) {
    if (n == recno_) write_back();
    if (!locks_.count(n)) return;
    LockRange r = layout().record(n);
    sys::unlock_range(dbf_->fd(), r.offset, r.length);
    locks_.erase(n);
}

void Table::unlock_all_logged() noexcept {
    try {
        unlock_all();
    } catch (const std::exception& e) {
        log_line(dbf_->name() + ": " + e.what() + " (while its locks were let go)");
        // What could not be written is dropped; the locks go, and the
        // table's view is the files' again.
        try {
            abandon();
            unlock_all();
            resume();
        } catch (...) {
        }
    } catch (...) {
    }
}

void Table::unlock_all() {
    commit();
    if (!dbf_->shared()) return;
    TableLockLayout l = layout();
    for (std::uint32_t held : locks_) {
        LockRange h = l.record(held);
        sys::unlock_range(dbf_->fd(), h.offset, h.length);
    }
    locks_.clear();
    if (file_locked_) {
        hold(false);
        unlock_file_range();
        file_locked_ = false;
    }
}

// --- whole table ---------------------------------------------------------

void Table::zap() {
    if (dbf_->shared() || dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "ZAP needs the table opened exclusive");
    refuse_stale_index("ZAP");
    write_back();
    dbf_->truncate(0);
    rebuild_orders();
    go_top();
}

void Table::pack() {
    if (dbf_->shared() || dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "PACK needs the table opened exclusive");
    refuse_stale_index("PACK");
    write_back();
    std::uint32_t count = dbf_->count(), kept = 0;
    std::string buf(dbf_->header().record_length, ' ');
    for (std::uint32_t i = 1; i <= count; ++i) {
        dbf_->read(i, buf.data());
        if (buf[0] == dbf::kDeleted) continue;
        ++kept;
        if (kept != i) dbf_->write(kept, buf.data());
    }
    dbf_->truncate(kept);
    rebuild_orders();
    go_top();
}

}  // namespace torva::xbase
