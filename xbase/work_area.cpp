/*
 * Keeps a map from area number to an Area (alias, owned table, filter text), with selected_ naming
 * the slot that use, adopt, close and set_filter act on. use and adopt check that no other area
 * holds the alias, close the selected slot, then fill it. Resolver and Access tie the expression
 * evaluator to the areas: compiling fixes each field's area and index, and evaluating reads those
 * areas' current records. Closing comes in two kinds: close_each throws the first failure after
 * finishing every area, and the close_logged family logs failures and never throws.
 */
#include "xbase/work_area.h"

#include <cctype>
#include <exception>

#include "xbase/engine_log.h"
#include "xbase/table_error.h"

namespace torva::xbase {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Every type letter other than N, F, D and L, 'M' for one, is read as Char.
ValueType value_type(char field_type) {
    switch (field_type) {
        case 'N':
        case 'F': return ValueType::Numeric;
        case 'D': return ValueType::Date;
        case 'L': return ValueType::Logical;
        default: return ValueType::Char;
    }
}

}  // namespace

// Reads the current records of the areas for the expression evaluator.
class WorkAreas::Access : public RecordAccess {
 public:
    explicit Access(const WorkAreas& areas) : areas_(areas) {}
    std::string_view raw_field(const FieldRef& f) const override {
        Table* t = areas_.table(f.area);
        // An empty area is a usage error here, while recno and deleted below answer 0 and false
        // for it.
        if (!t) throw TableError(TableError::Kind::Usage, "", "work area " + std::to_string(f.area) + " is empty");
        return t->raw(f.index);
    }
    std::uint32_t recno(int area) const override {
        Table* t = areas_.table(area);
        return t ? t->recno() : 0;
    }
    bool deleted(int area) const override {
        Table* t = areas_.table(area);
        return t && t->deleted();
    }

 private:
    const WorkAreas& areas_;
};

// Resolves names at compile time: the area is fixed then, as in xBase.
class WorkAreas::Resolver : public FieldResolver {
 public:
    explicit Resolver(const WorkAreas& areas) : areas_(areas) {}
    std::optional<FieldRef> resolve(std::string_view alias, std::string_view name) const override {
        // An unknown alias gives area 0, which never holds a table, so resolution fails rather
        // than throwing.
        int area = alias.empty() ? areas_.selected_ : areas_.area_of(alias);
        Table* t = areas_.table(area);
        if (!t) return std::nullopt;
        int i = t->field_index(name);
        if (i < 0) return std::nullopt;
        const FieldInfo& f = t->fields()[i];
        // The area is stored in the reference, so selecting another area after compiling does not
        // change which table a plain name reads.
        return FieldRef{area, i, value_type(f.type), int(f.length), int(f.decimals)};
    }
    int current_area() const override { return areas_.selected_; }

 private:
    const WorkAreas& areas_;
};

WorkAreas::WorkAreas() : access_(std::make_unique<Access>(*this)), resolver_(std::make_unique<Resolver>(*this)) {}

// Destructors cannot report; callers that care call close_all().
WorkAreas::~WorkAreas() { close_all_logged(); }

void WorkAreas::select(int n) {
    if (n < 0) throw TableError(TableError::Kind::Usage, "", "bad work area " + std::to_string(n));
    if (n == 0) {
        // Starts at 1 and stops at the first number with no table: with areas 1, 2 and 4 in use,
        // select(0) picks 3.
        n = 1;
        while (table(n)) ++n;
    }
    selected_ = n;
}

bool WorkAreas::select(std::string_view alias) {
    int n = area_of(alias);
    if (!n) return false;
    selected_ = n;
    return true;
}

int WorkAreas::area_of(std::string_view alias) const {
    std::string a = upper(alias);
    // Only areas that hold a table count, and stored aliases are already upper case, so the
    // comparison ignores the caller's letter case.
    for (const auto& [n, area] : areas_)
        if (area.table && area.alias == a) return n;
    return 0;
}

sys::OpenStatus WorkAreas::use(const std::filesystem::path& path, const TableOptions& options,
                               std::string_view alias) {
    // Only the file-name part of an explicit alias is kept; without one, "data/cust.dbf" gives
    // "CUST".
    std::string a = upper(alias.empty() ? path.stem().string() : std::filesystem::path(alias).filename().string());
    int holder = area_of(a);
    // The selected area may already hold the alias, since its table is about to be replaced.
    if (holder && holder != selected_)
        throw TableError(TableError::Kind::Usage, path.string(), "alias " + a + " is in use");
    // The old table is closed before the open, so a failed open leaves the selected area empty and
    // only the status is returned.
    close();
    auto r = Table::open(path, options);
    if (r.status != sys::OpenStatus::Ok) return r.status;
    Area& area = areas_[selected_];
    area.alias = a;
    area.table = std::move(r.table);
    area.filter.clear();
    return sys::OpenStatus::Ok;
}

void WorkAreas::adopt(std::unique_ptr<Table> table, std::string_view alias) {
    std::string a = upper(alias);
    int holder = area_of(a);
    if (holder && holder != selected_)
        throw TableError(TableError::Kind::Usage, table->path().string(), "alias " + a + " is in use");
    close();
    Area& area = areas_[selected_];
    area.alias = a;
    area.table = std::move(table);
    area.filter.clear();
}

Table* WorkAreas::table(int n) const {
    auto it = areas_.find(n);
    return it == areas_.end() ? nullptr : it->second.table.get();
}

Table* WorkAreas::table(std::string_view alias) const { return table(area_of(alias)); }

std::string WorkAreas::alias() const { return alias(selected_); }

std::string WorkAreas::alias(int n) const {
    auto it = areas_.find(n);
    return it == areas_.end() || !it->second.table ? std::string() : it->second.alias;
}

void WorkAreas::close() { close(selected_); }

void WorkAreas::close(int n) {
    // From a destructor while an error is on its way, a failing close cannot
    // be thrown over it: it is logged.
    if (std::uncaught_exceptions() > 0) return close_logged(n);
    close_area(n);
}

void WorkAreas::close_area(int n) {
    auto it = areas_.find(n);
    if (it == areas_.end()) return;
    // The entry is erased before the table's close runs, so a close that throws still leaves the
    // area gone and the table destroyed.
    std::unique_ptr<Table> t = std::move(it->second.table);
    areas_.erase(it);
    if (t) t->close();
}

void WorkAreas::close_logged(int n) noexcept {
    std::string what = "work area " + std::to_string(n);
    try {
        // The message names the table's file when there is one, and otherwise the area number.
        if (const Table* t = table(n)) what = t->path().string();
        close_area(n);
    } catch (const std::exception& e) {
        log_line(what + ": " + e.what() + " (while the table was closed)");
    } catch (...) {
        log_line(what + ": an error while the table was closed");
    }
}

void WorkAreas::close_logged(std::string_view alias) noexcept {
    if (const int n = area_of(alias)) close_logged(n);
}

void WorkAreas::close_all_logged() noexcept {
    while (!areas_.empty()) close_logged(areas_.begin()->first);
    selected_ = 1;
}

void WorkAreas::close_all_logged_except(std::string_view alias) noexcept {
    // Area numbers start at 1, so keep = 0 matches no area and every area is closed.
    const int keep = alias.empty() ? 0 : area_of(alias);
    std::vector<int> others;
    // The numbers are gathered first because each close erases from areas_ while the loop runs.
    for (const auto& a : areas_)
        if (a.first != keep) others.push_back(a.first);
    for (const int n : others) close_logged(n);
    selected_ = 1;
}

void WorkAreas::close_each(const std::vector<int>& areas) {
    std::exception_ptr first;
    for (const int n : areas) {
        try {
            close(n);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void WorkAreas::close_all() {
    std::vector<int> all;
    for (const auto& a : areas_) all.push_back(a.first);
    // The selection moves before the closes, so it is already 1 if close_each throws.
    selected_ = 1;
    close_each(all);
}

void WorkAreas::close_all_except(std::string_view alias) {
    const int keep = area_of(alias);
    std::vector<int> others;
    for (const auto& a : areas_)
        if (a.first != keep) others.push_back(a.first);
    selected_ = 1;
    close_each(others);
}

Expression WorkAreas::compile(std::string_view text) const { return Expression::compile(text, *resolver_); }

Value WorkAreas::evaluate(const Expression& e) const { return e.evaluate(*access_); }

std::function<bool(const Table&)> WorkAreas::condition(std::string_view text) const {
    // Held by shared_ptr so that copies of the returned function share one compiled expression.
    auto e = std::make_shared<Expression>(compile(text));
    if (e->result_type() != ValueType::Logical)
        throw ExprError(std::string(text), 0, "the condition is not a logical expression");
    const Access* access = access_.get();
    // The Table argument is ignored: the expression reads the current records of its own areas
    // through access, which stays valid only while this WorkAreas lives.
    return [e, access](const Table&) { return e->evaluate_logical(*access); };
}

void WorkAreas::set_filter(std::string_view text) {
    Table* t = table();
    if (!t) throw TableError(TableError::Kind::Usage, "", "no table in work area " + std::to_string(selected_));
    if (text.empty()) {
        t->set_filter(nullptr);
        // The area is known to exist, because table() found a table in it.
        areas_[selected_].filter.clear();
        return;
    }
    t->set_filter(condition(text));
    areas_[selected_].filter = std::string(text);
}

std::string WorkAreas::filter() const {
    auto it = areas_.find(selected_);
    return it == areas_.end() ? std::string() : it->second.filter;
}

}  // namespace torva::xbase
