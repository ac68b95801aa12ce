// Work areas: numbered slots, each holding one open table under an alias,
// with one slot selected at a time. The business layer reaches its tables
// through them; expressions (filters, conditions) name fields of the
// selected area plainly and fields of other areas as ALIAS->FIELD.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"
#include "xbase/table.h"

namespace torva::xbase {

class WorkAreas {
 public:
    WorkAreas();
    ~WorkAreas();
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // The selected area (1 at the start).
    int selected() const { return selected_; }
    // Selects area n; 0 selects the lowest free area.
    void select(int n);
    // Selects the area of an alias (any letter case); false when none has it.
    bool select(std::string_view alias);
    // The area of an alias, or 0.
    int area_of(std::string_view alias) const;

    // Opens a table in the selected area, closing what was there. The alias
    // defaults to the file name without directory and extension, upper case;
    // an alias in use by another area throws TableError(Usage).
    sys::OpenStatus use(const std::filesystem::path& path, const TableOptions& options = {},
                        std::string_view alias = {});
    // Puts a table opened elsewhere (a new one, say) into the selected area.
    void adopt(std::unique_ptr<Table> table, std::string_view alias);

    // The table of the selected area, of area n, or of an alias; nullptr
    // when the area is empty.
    Table* table() const { return table(selected_); }
    Table* table(int n) const;
    Table* table(std::string_view alias) const;
    // The alias of the selected area ("" when empty).
    std::string alias() const;
    std::string alias(int n) const;

    // Closes the selected area, or area n. Called from a destructor while an
    // error is on its way out (std::uncaught_exceptions), a failing close is
    // logged as close_logged does, never thrown over that error.
    void close();
    void close(int n);
    // Closes area n (or the alias's area; nothing when none) where an error
    // is already being told (a destructor, a handler that throws on): a
    // failure of the close is logged (xbase/engine_log.h), never thrown.
    void close_logged(int n) noexcept;
    void close_logged(std::string_view alias) noexcept;
    void close_all_logged() noexcept;
    // Every area but the one of `alias` (any letter case; "" keeps none),
    // which stays open with its locks, as close_all_logged.
    void close_all_logged_except(std::string_view alias) noexcept;
    // Closes each area (an empty one passes), also when one of them fails:
    // the first failure is thrown after the last close. The guard of a scope
    // closes its tables through it from a destructor declared
    // noexcept(false): while an error is already on its way out of the scope
    // a failing close is logged instead (see close).
    void close_each(const std::vector<int>& areas);
    // Every area, as close_each; the selection goes to area 1.
    void close_all();
    // Closes every area but the one of `alias` (any letter case), which stays
    // open with its locks; the selection goes to area 1.
    void close_all_except(std::string_view alias);

    // Compiles an expression against the areas: plain names are fields of
    // the selected area, ALIAS->FIELD of another. Throws ExprError.
    Expression compile(std::string_view text) const;
    // Evaluates an expression compiled here on the areas' current records.
    Value evaluate(const Expression& e) const;
    // A record condition over the areas, for filters and copying.
    std::function<bool(const Table&)> condition(std::string_view text) const;

    // SET FILTER TO on the selected area; empty text clears it.
    void set_filter(std::string_view text);
    std::string filter() const;

 private:
    void close_area(int n);
    struct Area {
        std::string alias;
        std::unique_ptr<Table> table;
        std::string filter;
    };
    class Access;
    class Resolver;

    std::map<int, Area> areas_;
    int selected_ = 1;
    std::unique_ptr<Access> access_;
    std::unique_ptr<Resolver> resolver_;
};

}  // namespace torva::xbase
