// Evaluates compiled expressions, one record at a time.
#include <cmath>
#include <cstring>

#include "xbase/expr_functions.h"
#include "xbase/expr_node.h"

namespace torva::xbase {

namespace {

// Builds what() as, for example, expression "A/B", column 3: problem; a column of 0 leaves the
// column part out.
std::string error_text(const std::string& expression, int column, const std::string& problem) {
    std::string s = "expression \"" + expression + "\"";
    if (column > 0) s += ", column " + std::to_string(column);
    return s + ": " + problem;
}

}  // namespace

// The base text is built from the arguments before they are moved into the members, because the
// base class is initialized first.
ExprError::ExprError(std::string expression, int column, std::string problem)
    : std::runtime_error(error_text(expression, column, problem)),
      expression_(std::move(expression)),
      column_(column),
      problem_(std::move(problem)) {}

namespace detail {

namespace {

// The xBase comparison of text: without exactness the right operand decides
// how many bytes count, so "ABCD" = "AB" holds and "AB" = "ABCD" does not.
int compare_text(std::string_view a, std::string_view b) {
    // Equal prefixes are settled by length: "ABCD" against "AB" compares 2 bytes, finds them equal
    // and returns 0, while "AB" against "ABCD" returns -1. An empty right operand equals any text.
    std::size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return b.size() <= a.size() ? 0 : -1;
}

// Only the left operand's type picks the comparison, and both operands are read as that type; for
// Logical, false is below true (0 - 1 = -1).
int compare(const Value& a, const Value& b) {
    switch (a.type) {
        case ValueType::Char: return compare_text(a.text, b.text);
        case ValueType::Numeric: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        case ValueType::Date: return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
        case ValueType::Logical: return static_cast<int>(a.logical) - static_cast<int>(b.logical);
    }
    return 0;
}

std::int32_t shift_date(std::int32_t date, double days) {
    if (date == kEmptyDate || std::isnan(days)) return kEmptyDate;
    double moved = static_cast<double>(date) + std::trunc(days);
    // Days outside the years 1..9999 have no "YYYYMMDD" form.
    if (moved < 1721426.0 || moved > 5373484.0) return kEmptyDate;
    return static_cast<std::int32_t>(moved);
}

// Reports the node's own column, so the message points at the operator or call that failed.
[[noreturn]] void runtime_fault(const Node& node, const Program& program, std::string problem) {
    throw ExprError(program.text, node.column, std::move(problem));
}

}  // namespace

// Writes the result into the node's scratch value and returns a reference to it, which stays valid
// until that node is evaluated again; this shared scratch is why one Expression cannot run on two
// threads at once. Children are evaluated on demand through kid, and a Literal returns the value
// its node already holds.
const Value& eval(const Node& node, const RecordAccess& record, const Program& program) {
    Value& out = node.value;
    auto kid = [&](std::size_t i) -> const Value& { return eval(*node.kids[i], record, program); };
    switch (node.op) {
        case Op::Literal:
            break;
        case Op::Field: {
            std::string_view raw = record.raw_field(node.field);
            switch (node.type) {
                case ValueType::Char: out.text.assign(raw); break;
                case ValueType::Numeric: out.number = decode_numeric(raw); break;
                case ValueType::Date: out.date = decode_date(raw); break;
                case ValueType::Logical: out.logical = decode_logical(raw); break;
            }
            break;
        }
        case Op::Concat:
            out.text.clear();
            for (std::size_t i = 0; i < node.kids.size(); ++i) out.text.append(kid(i).text);
            break;
        // Text minus text moves the left operand's trailing blanks to the end, so "AB  " - "CD"
        // gives "ABCD  " and the length stays the sum of both.
        case Op::ConcatTrim: {
            const std::string& a = kid(0).text;
            std::size_t kept = a.size();
            while (kept > 0 && a[kept - 1] == ' ') --kept;
            out.text.assign(a, 0, kept);
            out.text.append(kid(1).text);
            out.text.append(a.size() - kept, ' ');
            break;
        }
        case Op::Add: out.number = kid(0).number + kid(1).number; break;
        case Op::Sub: out.number = kid(0).number - kid(1).number; break;
        case Op::Mul: out.number = kid(0).number * kid(1).number; break;
        case Op::Div: {
            // A division by zero gives 0 throughout the system: prices, margins
            // and shares with an empty divisor rely on it.
            double a = kid(0).number, b = kid(1).number;
            out.number = b == 0.0 ? 0.0 : a / b;
            break;
        }
        case Op::Neg: out.number = -kid(0).number; break;
        // Date plus number may be written either way round; the first operand's type tells which
        // side holds the date.
        case Op::DateAdd: {
            const Value& a = kid(0);
            const Value& b = kid(1);
            out.date = a.type == ValueType::Date ? shift_date(a.date, b.number) : shift_date(b.date, a.number);
            break;
        }
        case Op::DateSub: out.date = shift_date(kid(0).date, -kid(1).number); break;
        case Op::DateDiff: out.number = static_cast<double>(kid(0).date) - static_cast<double>(kid(1).date); break;
        case Op::Eq: out.logical = compare(kid(0), kid(1)) == 0; break;
        case Op::Ne: out.logical = compare(kid(0), kid(1)) != 0; break;
        case Op::Lt: out.logical = compare(kid(0), kid(1)) < 0; break;
        case Op::Le: out.logical = compare(kid(0), kid(1)) <= 0; break;
        case Op::Gt: out.logical = compare(kid(0), kid(1)) > 0; break;
        case Op::Ge: out.logical = compare(kid(0), kid(1)) >= 0; break;
        // For text, == also demands equal length, so "ABCD" == "AB" is false while "ABCD" = "AB"
        // holds; other types compare as with =.
        case Op::ExactEq: {
            const Value& a = kid(0);
            const Value& b = kid(1);
            out.logical = a.type == ValueType::Char ? a.text == b.text : compare(a, b) == 0;
            break;
        }
        // Tests whether the left text occurs in the right. An empty left operand gives false,
        // although find would report it at position 0.
        case Op::Contains: {
            const std::string& needle = kid(0).text;
            const std::string& hay = kid(1).text;
            out.logical = !needle.empty() && hay.find(needle) != std::string::npos;
            break;
        }
        // && and || skip the right operand when the left one decides, so a function call there may
        // not run for every record.
        case Op::And: out.logical = kid(0).logical && kid(1).logical; break;
        case Op::Or: out.logical = kid(0).logical || kid(1).logical; break;
        case Op::Not: out.logical = !kid(0).logical; break;
        case Op::Call: call_builtin(node, record, program); break;
        case Op::CallRegistered: {
            // Arguments are copied into the node's own buffer so the span stays valid during the
            // call. The returned type must match the one fixed when compiling; otherwise the fault
            // names the function and both type letters.
            for (std::size_t i = 0; i < node.kids.size(); ++i) node.args[i] = kid(i);
            Value result = node.registered->fn(std::span<const Value>(node.args));
            if (result.type != node.type)
                runtime_fault(node, program, node.registered->name + " returned " +
                                                 std::string(1, type_letter(result.type)) + ", not " +
                                                 std::string(1, type_letter(node.type)));
            out = std::move(result);
            break;
        }
    }
    return out;
}

}  // namespace detail

Expression::Expression(std::unique_ptr<detail::Program> program) : program_(std::move(program)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

ValueType Expression::result_type() const { return program_->root->type; }

const std::string& Expression::text() const { return program_->text; }

std::span<const FieldRef> Expression::plain_fields() const {
    if (!program_->plain_fields) return {};
    return program_->fields;
}

// Returns a copy of the root's scratch value, so the result outlives the next evaluation.
Value Expression::evaluate(const RecordAccess& record) const {
    return detail::eval(*program_->root, record, *program_);
}

// A type mismatch here is reported with column 0, because it belongs to the whole expression.
bool Expression::evaluate_logical(const RecordAccess& record) const {
    if (result_type() != ValueType::Logical)
        throw ExprError(program_->text, 0, std::string("the result is ") + type_letter(result_type()) + ", not L");
    return detail::eval(*program_->root, record, *program_).logical;
}

void Expression::evaluate_text(const RecordAccess& record, std::string& out) const {
    if (result_type() != ValueType::Char)
        throw ExprError(program_->text, 0, std::string("the result is ") + type_letter(result_type()) + ", not C");
    // Plain character fields skip the tree: their raw bytes are joined straight into out, which is
    // what Concat over those fields would produce.
    if (program_->plain_fields) {
        out.clear();
        for (const FieldRef& f : program_->fields) out.append(record.raw_field(f));
        return;
    }
    out.assign(detail::eval(*program_->root, record, *program_).text);
}

}  // namespace torva::xbase
