// The function set of the expression language: the built-ins and the
// registry of functions the system adds by name (internal to the compiler).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "xbase/expr_node.h"

namespace torva::xbase::detail {

struct BuiltinInfo {
    std::string_view name;
    Builtin id;
    int min_args;
    int max_args;
    // Argument types; nullopt = any type. IIF's result follows its branches.
    std::optional<ValueType> arg_types[3];
    ValueType result;
};

// A built-in by its full name, or by a prefix of at least 4 letters that
// fits one built-in only. `upper_name` is upper case. Sets *ambiguous when
// the prefix fits more than one.
const BuiltinInfo* find_builtin(std::string_view upper_name, bool* ambiguous);

// A registered function by its full name (upper case), or null.
std::shared_ptr<const RegisteredFunction> find_registered(std::string_view upper_name);

// Evaluates a built-in call node into node.value.
void call_builtin(const Node& node, const RecordAccess& record, const Program& program);

// The xBase conversions the built-ins use, for the evaluator and tests.
void format_str(double value, double width, double decimals, std::string& out);  // STR()
double value_of_text(std::string_view text);                                      // VAL()

}  // namespace torva::xbase::detail
