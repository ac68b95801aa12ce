// The table's orders: the production index opened with it, a temporary
// order, the tags kept right on every write, navigation and SEEK in an
// order, and scopes.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "sys/files.h"
#include "sys/range_lock.h"
#include "xbase/cdx_file.h"
#include "xbase/cdx_tag_build.h"
#include "xbase/dbf_format.h"
#include "xbase/engine_log.h"
#include "xbase/expr.h"
#include "xbase/index_key.h"
#include "xbase/table.h"
#include "xbase/table_error.h"
#include "xbase/table_keys.h"

namespace torva::xbase {

namespace {

using Kind = TableError::Kind;

constexpr std::size_t kMaxKeyLength = 240;
constexpr std::size_t kTagNameLength = 10;
constexpr std::uint32_t kReadChunk = 1 << 20;  // bytes per read while building

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

KeyType key_type_of(ValueType t) {
    switch (t) {
        case ValueType::Numeric: return KeyType::Numeric;
        case ValueType::Date: return KeyType::Date;
        case ValueType::Logical: return KeyType::Logical;
        case ValueType::Char: break;
    }
    return KeyType::Character;
}

ValueType value_type_of(char field_type) {
    switch (field_type) {
        case 'N':
        case 'F': return ValueType::Numeric;
        case 'D': return ValueType::Date;
        case 'L': return ValueType::Logical;
        default: return ValueType::Char;
    }
}

}  // namespace

// --- keys ------------------------------------------------------------------

class TableKeys::Resolver : public FieldResolver {
 public:
    explicit Resolver(const Table& t) : table_(t) {}
    std::optional<FieldRef> resolve(std::string_view alias, std::string_view name) const override {
        if (!alias.empty() && upper(alias) != upper(table_.path().stem().string())) return std::nullopt;
        int i = table_.field_index(name);
        if (i < 0) return std::nullopt;
        if (seen) seen->push_back(i);
        const FieldInfo& f = table_.fields()[i];
        return FieldRef{0, i, value_type_of(f.type), int(f.length), int(f.decimals)};
    }
    mutable std::vector<int>* seen = nullptr;  // collects the fields resolved

 private:
    const Table& table_;
};

class TableKeys::Access : public RecordAccess {
 public:
    explicit Access(const Table& t) : table_(t) {}
    std::string_view raw_field(const FieldRef& f) const override {
        const FieldInfo& info = table_.fields()[f.index];
        return record.substr(info.offset, info.length);
    }
    std::uint32_t recno(int) const override { return number; }
    bool deleted(int) const override { return !record.empty() && record[0] == dbf::kDeleted; }

    std::string_view record;
    std::uint32_t number = 0;

 private:
    const Table& table_;
};

TableKeys::TableKeys(const Table& table)
    : table_(table), resolver_(std::make_unique<Resolver>(table)), access_(std::make_unique<Access>(table)) {}

TableKeys::~TableKeys() = default;

Expression TableKeys::compile(std::string_view text) const { return Expression::compile(text, *resolver_); }

Expression TableKeys::compile(std::string_view text, std::vector<int>& fields) const {
    struct Reset {
        const Resolver& r;
        ~Reset() { r.seen = nullptr; }
    } reset{*resolver_};
    resolver_->seen = &fields;
    return Expression::compile(text, *resolver_);
}

void TableKeys::key(TableOrder& o, std::string_view record, std::uint32_t recno, std::string& out) const {
    access_->record = record;
    access_->number = recno;
    const CdxTagSpec& spec = o.tag->spec();
    switch (spec.key_type) {
        case KeyType::Character:
            o.key.evaluate_text(*access_, o.scratch);
            // encode_char_key in place, keeping out's buffer from key to key.
            out.assign(o.scratch, 0, std::min<std::size_t>(o.scratch.size(), spec.key_length));
            out.resize(spec.key_length, ' ');
            return;
        case KeyType::Numeric: out = encode_numeric_key(o.key.evaluate(*access_).number); return;
        case KeyType::Date: out = encode_date_key(o.key.evaluate(*access_).date); return;
        case KeyType::Logical: out = encode_logical_key(o.key.evaluate(*access_).logical); return;
    }
}

bool TableKeys::included(TableOrder& o, std::string_view record, std::uint32_t recno) const {
    if (!o.condition) return true;
    access_->record = record;
    access_->number = recno;
    return o.condition->evaluate_logical(*access_);
}

void TableKeys::key_shape(const Expression& key, KeyType& type, std::uint16_t& length) const {
    type = key_type_of(key.result_type());
    std::string blank(table_.header().record_length, ' ');
    access_->record = blank;
    access_->number = 0;
    switch (type) {
        case KeyType::Character: {
            std::string s;
            key.evaluate_text(*access_, s);
            if (s.empty() || s.size() > kMaxKeyLength)
                throw TableError(Kind::Usage, table_.path().string(),
                                 "key \"" + key.text() + "\" is " + std::to_string(s.size()) +
                                     " bytes long on a blank record (1 to 240 allowed)");
            length = std::uint16_t(s.size());
            return;
        }
        case KeyType::Numeric:
        case KeyType::Date: length = 8; return;
        case KeyType::Logical: length = 1; return;
    }
}

// --- opening -----------------------------------------------------------------

// The production index beside the table: ".CDX", or ".cdx" beside a table
// whose extension is lower case, as the directory spells it.
std::filesystem::path Table::production_path() const {
    std::filesystem::path dbf = dbf_->path();
    std::string ext = dbf.extension().string();
    bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
    return sys::resolve_path(std::filesystem::path(dbf).replace_extension(lower ? ".cdx" : ".CDX"));
}

void Table::open_production(bool create) {
    if (production_) return;
    std::filesystem::path cdx = production_path();
    CdxOpenOptions o;
    o.exclusive = !dbf_->shared();
    o.read_only = dbf_->read_only();
    o.key_type_of = [this](const CdxTagSpec& spec) { return key_type_of(keys_->compile(spec.key_expr).result_type()); };
    if (!sys::file_exists(cdx)) {
        if (!create) throw TableError(Kind::NotFound, cdx.string(), "no production index");
        production_ = CdxFile::create(cdx.string(), o);
    } else {
        production_ = CdxFile::open(cdx.string(), o);
    }
    std::vector<std::unique_ptr<TableOrder>> tags;
    for (const CdxTagSpec& spec : production_->tags()) {
        std::vector<int> fields;
        auto order = std::make_unique<TableOrder>(TableOrder{production_.get(), &production_->tag(spec.name),
                                                             keys_->compile(spec.key_expr, fields), std::nullopt,
                                                             false, {}, {}, {}});
        if (!spec.for_expr.empty()) order->condition = keys_->compile(spec.for_expr, fields);
        order->fields = std::move(fields);
        tags.push_back(std::move(order));
    }
    // Production tags come before a temporary order.
    orders_.insert(orders_.begin(), std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
    if (dbf_->shared() && !dbf_->read_only())
        production_->set_record_repair([this](const CdxDeadRecords& dead) { return repair_keys(dead); });
    if (file_locked_) production_->hold_writes(true);
}

void Table::open_production_index() {
    if (rebuilding_) return;
    open_production(false);
    enter_writers();
    index_left_closed_ = false;
}

void Table::set_tag_flag(bool on) {
    std::uint8_t flags = dbf_->header().flags;
    std::uint8_t want = on ? flags | dbf::kFlagProductionIndex : flags & ~dbf::kFlagProductionIndex;
    if (want != flags) dbf_->set_flags(want);
}

// --- listing and choosing ----------------------------------------------------

std::vector<OrderInfo> Table::orders() const {
    std::vector<OrderInfo> out;
    for (const auto& o : orders_) {
        const CdxTagSpec& s = o->tag->spec();
        out.push_back({s.name, s.key_expr, s.for_expr, s.unique, s.descending, o->temporary});
    }
    return out;
}

std::string Table::order_name() const { return order_ ? orders_[order_ - 1]->tag->name() : std::string(); }

void Table::set_order(int n) {
    if (n < 0 || std::size_t(n) > orders_.size())
        throw TableError(Kind::Usage, dbf_->name(), "no order number " + std::to_string(n));
    write_back();
    order_ = n;
    scope_top_.reset();
    scope_bottom_.reset();
    cursor_ = n ? std::make_unique<CdxCursor>(*orders_[n - 1]->tag) : nullptr;
    cursor_synced_ = false;
}

bool Table::set_order(std::string_view name) {
    std::string want = upper(name);
    for (std::size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->tag->name() == want) {
            set_order(int(i + 1));
            return true;
        }
    return false;
}

// --- building ------------------------------------------------------------------

namespace {

// Feeds every key of the chosen orders to a reindex, reading the table in
// large pieces.
class KeyFeed {
 public:
    KeyFeed(DbfFile& dbf, const TableKeys& keys, std::vector<TableOrder*> orders, std::vector<std::size_t> positions,
            const TagOptions& progress)
        : dbf_(dbf), keys_(keys), orders_(std::move(orders)), positions_(std::move(positions)), progress_(progress) {}

    void operator()(CdxReindexSink& sink) {
        const std::uint32_t reclen = dbf_.header().record_length;
        const std::uint32_t count = dbf_.count();
        const std::uint32_t per_chunk = std::max<std::uint32_t>(1, kReadChunk / reclen);
        // A key of character fields alone, without a condition, is cut
        // from the record's bytes as they stand: one field is passed where
        // it lies, several are joined.
        struct Cut {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // offset, length
        };
        std::vector<Cut> cuts(orders_.size());
        const auto& fields = dbf_.header().fields;
        for (std::size_t k = 0; k < orders_.size(); ++k) {
            const TableOrder& o = *orders_[k];
            const CdxTagSpec& spec = o.tag->spec();
            if (o.condition || spec.key_type != KeyType::Character) continue;
            std::size_t total = 0;
            for (const FieldRef& f : o.key.plain_fields()) {
                const FieldInfo& info = fields[std::size_t(f.index)];
                cuts[k].spans.emplace_back(info.offset, info.length);
                total += info.length;
            }
            if (total != spec.key_length) cuts[k].spans.clear();
        }
        std::string buf;
        std::string key;
        for (std::uint32_t first = 1; first <= count; first += per_chunk) {
            std::uint32_t n = std::min(per_chunk, count - first + 1);
            buf.resize(std::size_t(n) * reclen);
            dbf_.read_many(first, n, buf.data());
            for (std::uint32_t i = 0; i < n; ++i) {
                std::string_view rec(buf.data() + std::size_t(i) * reclen, reclen);
                std::uint32_t recno = first + i;
                for (std::size_t k = 0; k < orders_.size(); ++k) {
                    const auto& spans = cuts[k].spans;
                    if (spans.size() == 1) {
                        sink.add(positions_[k], rec.substr(spans[0].first, spans[0].second), recno);
                        continue;
                    }
                    if (!spans.empty()) {
                        key.clear();
                        for (const auto& [offset, length] : spans) key.append(rec.substr(offset, length));
                        sink.add(positions_[k], key, recno);
                        continue;
                    }
                    if (!keys_.included(*orders_[k], rec, recno)) continue;
                    keys_.key(*orders_[k], rec, recno, key);
                    sink.add(positions_[k], key, recno);
                }
                if (progress_.progress && progress_.progress_every && recno % progress_.progress_every == 0)
                    progress_.progress(recno);
            }
        }
        if (progress_.progress) progress_.progress(count);
    }

 private:
    DbfFile& dbf_;
    const TableKeys& keys_;
    std::vector<TableOrder*> orders_;
    std::vector<std::size_t> positions_;
    const TagOptions& progress_;
};

}  // namespace

void Table::build_tags(CdxFile& bag, const std::vector<TableOrder*>& which, const TagOptions& progress) {
    // The chosen tags of the bag (all of them when none is named) are
    // rebuilt through the bulk path; each old tree stays whole until its new
    // one is written.
    std::vector<TableOrder*> orders;
    for (auto& o : orders_)
        if (o->bag == &bag && (which.empty() || std::find(which.begin(), which.end(), o.get()) != which.end()))
            orders.push_back(o.get());
    std::vector<std::unique_ptr<CdxTagBuilder>> builders;
    std::vector<std::size_t> positions;
    for (TableOrder* o : orders) {
        positions.push_back(builders.size());
        builders.push_back(std::make_unique<CdxTagBuilder>(*o->tag));
    }
    struct Sink : CdxReindexSink {
        std::vector<std::unique_ptr<CdxTagBuilder>>* builders;
        void add(std::size_t tag, std::string_view key, std::uint32_t recno) override {
            (*builders)[tag]->add(key, recno);
        }
    } sink;
    sink.builders = &builders;
    dbf_->refresh_count();
    KeyFeed feed(*dbf_, *keys_, orders, std::move(positions), progress);
    feed(sink);
    for (auto& b : builders) b->finish();
    cursor_synced_ = false;
}

void Table::create_tag(std::string_view name, std::string_view key, const TagOptions& options) {
    if (dbf_->shared() || dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "creating a tag needs the table opened exclusive");
    write_back();
    std::string tag = upper(name.empty() ? dbf_->path().stem().string() : name);
    if (tag.size() > kTagNameLength) tag.resize(kTagNameLength);
    Expression k = keys_->compile(key);
    CdxTagSpec spec;
    spec.name = tag;
    spec.key_expr = std::string(key);
    spec.for_expr = options.condition;
    spec.unique = options.unique;
    spec.descending = options.descending;
    keys_->key_shape(k, spec.key_type, spec.key_length);
    std::optional<Expression> cond;
    if (!options.condition.empty()) {
        cond = keys_->compile(options.condition);
        if (cond->result_type() != ValueType::Logical)
            throw ExprError(options.condition, 0, "the FOR condition is not a logical expression");
    }
    open_production(true);
    enter_writers();
    // Replace a tag of that name.
    for (auto it = orders_.begin(); it != orders_.end(); ++it)
        if ((*it)->bag == production_.get() && (*it)->tag->name() == tag) {
            set_order(0);
            orders_.erase(it);
            production_->drop_tag(tag);
            break;
        }
    CdxTag& t = production_->add_tag(spec);
    auto order = std::make_unique<TableOrder>(TableOrder{production_.get(), &t, std::move(k), std::move(cond), false, {}, {}, {}});
    // After the production tags, before a temporary order.
    auto pos = std::find_if(orders_.begin(), orders_.end(), [](const auto& o) { return o->temporary; });
    pos = orders_.insert(pos, std::move(order));
    int number = int(pos - orders_.begin()) + 1;
    build_tags(*production_, {pos->get()}, options);
    production_->flush();
    set_tag_flag(true);
    set_order(number);
    go_top();
}

void Table::reindex(const TagOptions& progress) {
    if (dbf_->shared() || dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "reindexing needs the table opened exclusive");
    write_back();
    if (production_) build_tags(*production_, {}, progress);
    if (temporary_) build_tags(*temporary_, {}, progress);
    if (order_) go_top();
}

void Table::create_temporary_order(std::string_view key, const TagOptions& options) {
    write_back();
    drop_temporary_order();
    Expression k = keys_->compile(key);
    CdxTagSpec spec;
    spec.name = "TEMP";
    spec.key_expr = std::string(key);
    spec.for_expr = options.condition;
    spec.unique = options.unique;
    spec.descending = options.descending;
    keys_->key_shape(k, spec.key_type, spec.key_length);
    std::optional<Expression> cond;
    if (!options.condition.empty()) cond = keys_->compile(options.condition);
    temporary_ = CdxFile::create_temporary(sys::resolve_path(dbf_->path()).parent_path().string());
    CdxTag& t = temporary_->add_tag(spec);
    orders_.push_back(std::make_unique<TableOrder>(TableOrder{temporary_.get(), &t, std::move(k), std::move(cond), true, {}, {}, {}}));
    build_tags(*temporary_, {}, options);
    set_order(int(orders_.size()));
    go_top();
}

void Table::drop_temporary_order() {
    if (!temporary_) return;
    write_back();
    if (order_ && orders_[order_ - 1]->temporary) set_order(0);
    orders_.erase(std::remove_if(orders_.begin(), orders_.end(), [](const auto& o) { return o->temporary; }),
                  orders_.end());
    temporary_->close();
    temporary_.reset();
}

// Counts this table among the writers of its production index. Opened
// exclusive, a count left by a process that was killed while it wrote (a
// record appended or changed, its keys not yet in) is seen here: every tag
// is built again from the records before anything else is done.
void Table::enter_writers() {
    if (!production_ || counted_ || dbf_->read_only()) return;
    if (!dbf_->shared()) {
        if (production_->add_writers(0) > 0) {
            // The dead writer may have left pages half written, so nothing of
            // the old trees is read again: a new file is built with the same
            // tags and takes the old one's place.
            log_line(production_->path() + ": a process that wrote this index ended without closing it; "
                                           "its tags are built again");
            const std::vector<CdxTagSpec> specs = production_->tags();
            begin_index_rebuild();
            for (const CdxTagSpec& spec : specs)
                create_tag(spec.name, spec.key_expr,
                           {.condition = spec.for_expr, .unique = spec.unique, .descending = spec.descending});
            finish_index_rebuild();  // counts this table among the new file's writers
            return;
        }
    }
    production_->add_writers(+1);
    counted_ = true;
}

void Table::note_record(std::uint32_t n) {
    if (production_ && dbf_->shared()) production_->note_record(n);
}

// Called by the production index under its write lock when it finds the
// slot of a writer that died with records noted (cdx_journal.h). A record
// whose lock another process holds is being written by it, and that process
// puts its keys in itself: it is left for a later look. Every record is
// looked at only when nobody holds a record or the file lock.
CdxDeadRecords Table::repair_keys(const CdxDeadRecords& dead) {
    if (!production_) return dead;
    CdxDeadRecords left;
    const std::uint32_t count = dbf_->refresh_count();
    const TableLockLayout l = layout();
    constexpr std::uint32_t kRun = 4096;
    std::vector<std::uint32_t> run;
    if (dead.all) {
        const LockRange f = l.file();
        if (sys::range_is_locked_by_other(dbf_->fd(), f.offset, f.length, sys::LockKind::Exclusive)) {
            left.all = true;
            return left;
        }
        for (std::uint32_t first = 1; first <= count; first += kRun) {
            run.clear();
            for (std::uint32_t r = first; r <= count && r < first + kRun; ++r) run.push_back(r);
            repair_key_run(run);
        }
        return left;
    }
    for (std::uint32_t r : dead.recnos) {
        if (r == 0 || r > count) continue;  // noted, then killed before it was appended
        const LockRange rr = l.record(r);
        if (sys::range_is_locked_by_other(dbf_->fd(), rr.offset, rr.length, sys::LockKind::Exclusive))
            left.recnos.push_back(r);
        else
            run.push_back(r);
    }
    if (!run.empty()) repair_key_run(run);
    return left;
}

// Makes the entries of the records given (ascending) in every production tag
// what the records as they stand give: one walk of each tag finds their
// entries, those that do not match go and the missing ones go in.
void Table::repair_key_run(const std::vector<std::uint32_t>& recnos) {
    const std::uint32_t reclen = dbf_->header().record_length;
    std::string records(std::size_t(recnos.size()) * reclen, ' ');
    for (std::size_t i = 0; i < recnos.size(); ++i) dbf_->read(recnos[i], records.data() + i * reclen);
    auto index_of = [&](std::uint32_t r) -> std::ptrdiff_t {
        auto it = std::lower_bound(recnos.begin(), recnos.end(), r);
        return it != recnos.end() && *it == r ? it - recnos.begin() : -1;
    };
    std::string key;
    for (auto& o : orders_) {
        if (o->bag != production_.get()) continue;
        // The key each record should have (none: not in the tag).
        std::vector<std::optional<std::string>> want(recnos.size());
        for (std::size_t i = 0; i < recnos.size(); ++i) {
            std::string_view rec(records.data() + i * reclen, reclen);
            if (!keys_->included(*o, rec, recnos[i])) continue;
            keys_->key(*o, rec, recnos[i], key);
            want[i] = key;
        }
        std::vector<bool> have(recnos.size(), false);
        std::vector<std::pair<std::string, std::uint32_t>> stale;
        CdxCursor c(*o->tag);
        for (bool on = c.first(); on; on = c.next()) {
            const std::ptrdiff_t i = index_of(c.recno());
            if (i < 0) continue;
            if (want[i] && !have[i] && *want[i] == c.key())
                have[i] = true;
            else
                stale.emplace_back(c.key(), c.recno());
        }
        for (const auto& [k, r] : stale) o->tag->remove(k, r);
        for (std::size_t i = 0; i < recnos.size(); ++i)
            if (want[i] && !have[i]) o->tag->insert(*want[i], recnos[i]);
    }
}

void Table::close_production() {
    if (!production_) return;
    set_order(0);
    orders_.erase(std::remove_if(orders_.begin(), orders_.end(),
                                 [this](const auto& o) { return o->bag == production_.get(); }),
                  orders_.end());
    std::unique_ptr<CdxFile> bag = std::move(production_);
    // Its orders are gone: a dead writer's records wait for another station.
    bag->set_record_repair(nullptr);
    const std::string scratch = rebuilding_ ? bag->path() : std::string();
    rebuilding_ = false;
    try {
        // Everything written first, then the count goes down.
        bag->flush();
        if (counted_) {
            counted_ = false;
            bag->add_writers(-1);
        }
        bag->close();
    } catch (...) {
        std::error_code ignored;
        if (!scratch.empty()) sys::remove_file(scratch, ignored);
        throw;
    }
    std::error_code ignored;
    if (!scratch.empty()) sys::remove_file(scratch, ignored);
}

void Table::begin_index_rebuild() {
    if (dbf_->shared() || dbf_->read_only())
        throw TableError(Kind::Usage, dbf_->name(), "rebuilding the index needs the table opened exclusive");
    write_back();
    close_production();
    CdxOpenOptions o;
    o.key_type_of = [this](const CdxTagSpec& spec) { return key_type_of(keys_->compile(spec.key_expr).result_type()); };
    production_ = CdxFile::create_scratch(sys::resolve_path(dbf_->path()).parent_path().string(), o);
    rebuilding_ = true;
    index_left_closed_ = false;
}

void Table::finish_index_rebuild() {
    if (!rebuilding_) return;
    write_back();
    const std::filesystem::path target = production_path();
    if (production_->tags().empty()) {
        // No tags: the table keeps no index.
        close_production();
        if (sys::file_exists(target)) sys::remove_file(target);
        set_tag_flag(false);
        dbf_->sync();
        return;
    }
    // The new index reaches the disk, and the header names it, before it
    // takes the old one's place.
    production_->sync();
    set_tag_flag(true);
    dbf_->sync();
    const std::string scratch = production_->path();
    rebuilding_ = false;  // from here the file is kept
    close_production();
    sys::rename_replace(scratch, target);
    open_production(false);
    enter_writers();
}

void Table::rebuild_orders() {
    if (production_) build_tags(*production_, {}, {});
    if (temporary_) build_tags(*temporary_, {}, {});
}

// --- keeping the tags right ------------------------------------------------------

bool Table::update_tags() {
    if (orders_.empty()) return false;
    // The keys first: a write that changes none (a quantity, a price) needs
    // no index lock at all.
    const bool same_flag = record_[0] == on_file_[0];
    auto unchanged = [&](const TableOrder& o) {
        if (appended_ || !same_flag || !o.fields) return false;
        const auto& f = fields();
        for (int i : *o.fields)
            if (std::memcmp(record_.data() + f[i].offset, on_file_.data() + f[i].offset, f[i].length) != 0)
                return false;
        return true;
    };
    bool any = false;
    for (auto& o : orders_) {
        o->change.pending = false;
        if (unchanged(*o)) continue;
        const bool was = !appended_ && keys_->included(*o, on_file_, recno_);
        const bool is = keys_->included(*o, record_, recno_);
        if (was) keys_->key(*o, on_file_, recno_, o->change.old_key);
        if (is) keys_->key(*o, record_, recno_, o->change.new_key);
        if (was && is && o->change.old_key == o->change.new_key) continue;
        if (!was && !is) continue;
        o->change.was = was;
        o->change.is = is;
        o->change.pending = true;
        any = true;
    }
    if (!any) return false;
    // One lock and one write of the pages for all the tags of the shared index.
    std::optional<CdxFile::WriteBatch> batch;
    if (production_ && !production_->exclusive()) batch.emplace(*production_);
    bool controlling = false;
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        TableOrder& o = *orders_[i];
        if (!o.change.pending) continue;
        if (o.change.was && o.change.is)
            o.tag->replace(o.change.old_key, o.change.new_key, recno_);
        else if (o.change.was)
            o.tag->remove(o.change.old_key, recno_);
        else
            o.tag->insert(o.change.new_key, recno_);
        if (order_ == int(i) + 1) controlling = true;
    }
    if (batch) batch->commit();
    return controlling;
}

std::string Table::current_key() const {
    if (!order_) return {};
    std::string k;
    keys_->key(*orders_[order_ - 1], record_, recno_, k);
    return k;
}

// --- navigation in an order ------------------------------------------------------

bool Table::in_scope(std::string_view key) const {
    if (!scope_top_ && !scope_bottom_) return true;
    bool desc = orders_[order_ - 1]->tag->spec().descending;
    const std::optional<std::string>& lo = desc ? scope_bottom_ : scope_top_;
    const std::optional<std::string>& hi = desc ? scope_top_ : scope_bottom_;
    if (lo && key.substr(0, lo->size()) < *lo) return false;
    if (hi && key.substr(0, hi->size()) > *hi) return false;
    return true;
}

// From where the cursor stands, the first record in the direction given that
// is in scope and visible; the end (eof) when there is none.
bool Table::land_on_cursor(int direction) {
    while (cursor_->positioned()) {
        if (!in_scope(cursor_->key())) break;
        std::uint32_t n = cursor_->recno();
        if (n > dbf_->count()) dbf_->refresh_count();
        if (n > dbf_->count())
            throw TableError(Kind::Corrupt, orders_[order_ - 1]->bag->path(),
                             "tag " + orders_[order_ - 1]->tag->name() + " points past the last record", n);
        load(n);
        cursor_synced_ = true;
        if (visible()) return true;
        if (direction > 0 ? !cursor_->next() : !cursor_->prev()) break;
    }
    go_phantom();
    cursor_synced_ = false;
    return false;
}

bool Table::ordered_edge(bool top) {
    const CdxTagSpec& spec = orders_[order_ - 1]->tag->spec();
    bool desc = spec.descending;
    // In the order's direction: the start is the top scope, the end the bottom one.
    const std::optional<std::string>& bound = top ? scope_top_ : scope_bottom_;
    if (!bound) {
        top ? cursor_->first() : cursor_->last();
    } else {
        // Start of an ascending walk, or end of a descending one: the first key
        // at or above the bound; otherwise the last key at or below it.
        bool low_side = top != desc;
        std::string padded = *bound;
        padded.resize(spec.key_length, low_side ? '\0' : '\xFF');
        if (top) {
            if (!desc) cursor_->seek(*bound, true);
            else if (!cursor_->seek(padded, true) && cursor_->eof()) cursor_->first();
        } else {
            bool on = cursor_->seek(padded, true);
            if (!on) {
                if (cursor_->positioned()) cursor_->prev();
                else cursor_->last();
            }
        }
    }
    return land_on_cursor(top ? +1 : -1);
}

// Puts the cursor on the current record; false when the record has no entry
// in the order (the cursor then stands on the entry that follows it).
bool Table::sync_cursor() {
    if (cursor_synced_ && cursor_->positioned() && cursor_->recno() == recno_) return true;
    std::string key = current_key();
    if (cursor_->go_to(key, recno_)) {
        cursor_synced_ = true;
        return true;
    }
    cursor_->seek(key, true);
    cursor_synced_ = false;
    return false;
}

bool Table::ordered_step(int direction) {
    std::uint32_t here = recno_;
    if (direction > 0) {
        if (eof_) return false;
        if (sync_cursor() && !cursor_->next()) {
            go_phantom();
            return false;
        }
        return land_on_cursor(+1);
    }
    if (eof_) {
        if (!ordered_edge(false)) {
            bof_ = true;
            return false;
        }
        return true;
    }
    if (sync_cursor()) {
        if (cursor_->prev() && land_on_cursor(-1)) return true;
    } else {
        if (!cursor_->positioned()) cursor_->last();
        else cursor_->prev();
        if (cursor_->positioned() && land_on_cursor(-1)) return true;
    }
    // Nothing before: stay on the record, at BOF.
    load(here);
    cursor_synced_ = false;
    bof_ = true;
    return false;
}

// --- seek and scopes ------------------------------------------------------

std::string Table::key_for(const Value& v, bool exact) const {
    if (!order_) throw TableError(Kind::Usage, dbf_->name(), "SEEK needs an order");
    const CdxTagSpec& spec = orders_[order_ - 1]->tag->spec();
    auto mismatch = [&] {
        return TableError(Kind::Usage, dbf_->name(),
                          "value of type " + std::string(1, type_letter(v.type)) + " for the key of tag " + spec.name);
    };
    switch (spec.key_type) {
        case KeyType::Character: {
            if (v.type != ValueType::Char) throw mismatch();
            if (exact || v.text.size() > spec.key_length) return encode_char_key(v.text, spec.key_length);
            return v.text;
        }
        case KeyType::Numeric:
            if (v.type != ValueType::Numeric) throw mismatch();
            return encode_numeric_key(v.number);
        case KeyType::Date:
            if (v.type != ValueType::Date) throw mismatch();
            return encode_date_key(v.date);
        case KeyType::Logical:
            if (v.type != ValueType::Logical) throw mismatch();
            return encode_logical_key(v.logical);
    }
    return {};
}

bool Table::seek(const Value& value, bool soft, bool exact) {
    write_back();
    look();
    std::string key = key_for(value, exact);
    bof_ = false;
    bool hit = cursor_->seek(key, soft);
    if (!hit && !soft) {
        go_phantom();
        found_ = false;
        return false;
    }
    bool landed = land_on_cursor(+1);
    found_ = landed && cursor_->key().compare(0, key.size(), key) == 0;
    if (!found_ && !soft) go_phantom();
    return found_;
}

// Text on a character key, the common case, is sought as it stands: no value
// and no key are made for it unless it must be padded or cut.
bool Table::seek(std::string_view text, bool soft, bool exact) {
    if (!order_ || orders_[order_ - 1]->tag->spec().key_type != KeyType::Character)
        return seek(Value::of_text(text), soft, exact);
    const std::size_t length = orders_[order_ - 1]->tag->spec().key_length;
    if (text.size() > length) return seek(Value::of_text(text), soft, exact);
    // A copy on the stack (keys are at most 240 bytes): the text may lie in
    // this table's own record, which the write-back and the landing change.
    // An exact seek pads it with blanks to the whole key.
    char copy[cdx::kMaxKeyLength];
    std::memcpy(copy, text.data(), text.size());
    std::size_t used = text.size();
    if (exact) {
        std::memset(copy + used, ' ', length - used);
        used = length;
    }
    text = std::string_view(copy, used);
    write_back();
    look();
    bof_ = false;
    bool hit = cursor_->seek(text, soft);
    if (!hit && !soft) {
        go_phantom();
        found_ = false;
        return false;
    }
    bool landed = land_on_cursor(+1);
    found_ = landed && cursor_->key().compare(0, text.size(), text) == 0;
    if (!found_ && !soft) go_phantom();
    return found_;
}

void Table::set_scope(const std::optional<Value>& top, const std::optional<Value>& bottom) {
    if (!order_) throw TableError(Kind::Usage, dbf_->name(), "a scope needs an order");
    scope_top_.reset();
    scope_bottom_.reset();
    if (top) scope_top_ = key_for(*top, false);
    if (bottom) scope_bottom_ = key_for(*bottom, false);
}

void Table::clear_scope() {
    scope_top_.reset();
    scope_bottom_.reset();
}

}  // namespace torva::xbase
