// The expression language of index keys, FOR conditions and filters.
//
// An expression is compiled once against a FieldResolver (which names a
// field, possibly as ALIAS->FIELD) and then evaluated per record through a
// RecordAccess. Its result type is known after compiling.
//
//     Expression key = Expression::compile("NUMER + UPPER(NAZWA)", resolver);
//     std::string buf;
//     key.evaluate_text(record, buf);        // no allocation once buf is warm
//
// One Expression keeps scratch space for its evaluation: it may be shared
// by many callers in turn, but not evaluated from two threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xbase/expr_value.h"

namespace torva::xbase {

// A field of a work area, as the resolver found it.
struct FieldRef {
    int area = 0;       // work area; the engine's own numbering
    int index = 0;      // field number inside the area's record
    ValueType type = ValueType::Char;
    int length = 0;
    int decimals = 0;
};

// Compile time: resolves a field name (alias empty = the current table) to
// a field. Names arrive as written; matching is case-insensitive.
class FieldResolver {
public:
    virtual ~FieldResolver() = default;
    virtual std::optional<FieldRef> resolve(std::string_view alias, std::string_view name) const = 0;
    // The work area that RECNO() and DELETED() refer to.
    virtual int current_area() const { return 0; }
};

// Run time: the record(s) being evaluated.
class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    // The field's bytes as stored in the DBF record (length = field length).
    virtual std::string_view raw_field(const FieldRef& field) const = 0;
    virtual std::uint32_t recno(int area) const = 0;
    virtual bool deleted(int area) const = 0;
};

// A syntax error, an unknown name, a type mismatch (compile time) or a
// failure while evaluating (division by zero). what() names the expression,
// the column (1-based) and the fault.
class ExprError : public std::runtime_error {
public:
    ExprError(std::string expression, int column, std::string problem);
    const std::string& expression() const { return expression_; }
    int column() const { return column_; }          // 1-based; 0 = no position
    const std::string& problem() const { return problem_; }

private:
    std::string expression_;
    int column_;
    std::string problem_;
};

namespace detail {
struct Program;
}

class Expression {
public:
    // Compiles `text`; throws ExprError.
    static Expression compile(std::string_view text, const FieldResolver& resolver);

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    ValueType result_type() const;
    const std::string& text() const;
    // The fields whose bytes, joined, are the value when the expression is
    // character fields alone (one, or several joined by "+"); else empty.
    std::span<const FieldRef> plain_fields() const;

    // Evaluates on a record; throws ExprError on a run-time fault.
    Value evaluate(const RecordAccess& record) const;

    // For a Logical result (a FOR condition, a filter).
    bool evaluate_logical(const RecordAccess& record) const;

    // For a Char result (a character key): the value replaces the contents
    // of `out`, reusing its storage.
    void evaluate_text(const RecordAccess& record, std::string& out) const;

private:
    explicit Expression(std::unique_ptr<detail::Program> program);
    std::unique_ptr<detail::Program> program_;
};

// Functions that the system adds by name (JUSTRIGHT, BEZ_KRESEK, USTAW_...).
// `fn` receives the evaluated arguments (between min_args and max_args of
// them, of any type; it checks what it needs) and returns its value, whose
// type must be `result` for every call. Names are case-insensitive and must
// be written in full in expressions. Registering a name again replaces the
// function for expressions compiled afterwards; a built-in name is refused
// (std::invalid_argument). An exception from `fn` reaches the caller of
// evaluate().
using ExprFunction = std::function<Value(std::span<const Value> args)>;
void register_function(std::string_view name, int min_args, int max_args, ExprFunction fn,
                       ValueType result = ValueType::Char);

}  // namespace torva::xbase
