// The compiled form of an expression: a small tree of typed nodes, each
// holding the slot its value is evaluated into (internal to the compiler).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/expr.h"

namespace torva::xbase::detail {

// Deepest tree the compiler accepts; evaluation recurses along it.
inline constexpr int kMaxDepth = 200;

enum class Builtin : std::uint8_t {
    Str, Dtos, Year, Month, Day, Iif, Chr, Val, Upper, Trim, Rtrim, Ltrim, Alltrim,
    Substr, Left, Right, Padl, Padr, Empty, Deleted, Recno,
};

enum class Op : std::uint8_t {
    Literal,
    Field,
    Concat,        // C + C + ... (n-ary)
    ConcatTrim,    // C - C: left's trailing blanks moved to the end
    Add, Sub, Mul, Div, Neg,
    DateAdd,       // D + N, N + D (kids in written order)
    DateSub,       // D - N
    DateDiff,      // D - D
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge,
    Contains,      // C $ C
    And, Or, Not,
    Call,          // built-in function
    CallRegistered,
};

struct RegisteredFunction {
    std::string name;
    int min_args;
    int max_args;
    ExprFunction fn;
    ValueType result;
};

struct Node {
    Op op = Op::Literal;
    ValueType type = ValueType::Logical;
    int column = 1;          // where it was written, for run-time errors
    int depth = 1;           // 1 + deepest kid
    std::vector<std::unique_ptr<Node>> kids;
    FieldRef field;          // Field
    Builtin builtin = Builtin::Str;  // Call
    int area = 0;            // RECNO(), DELETED()
    std::shared_ptr<const RegisteredFunction> registered;  // CallRegistered
    mutable Value value;     // the value slot; the constant of a Literal
    mutable std::vector<Value> args;  // argument slots of a registered call
};

struct Program {
    std::string text;
    std::unique_ptr<Node> root;
    // Character keys built from fields alone skip the tree.
    bool plain_fields = false;   // a C field, or C fields joined by "+"
    std::vector<FieldRef> fields;
};

// Evaluates `node` into its slot and returns the slot.
const Value& eval(const Node& node, const RecordAccess& record, const Program& program);

}  // namespace torva::xbase::detail
