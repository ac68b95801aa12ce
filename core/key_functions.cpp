/*
 * Adds JUSTRIGHT, BEZ_KRESEK and USTAW_ to the expression engine. Each lambda checks the types of
 * its arguments, throws std::invalid_argument naming the function and argument on a wrong type,
 * and returns the helper's result as a text value.
 */
#include "core/key_functions.h"

#include "core/text_helpers.h"
#include "xbase/expr.h"

#include <cmath>
#include <span>
#include <stdexcept>

namespace torva::core {
namespace {

using xbase::Value;
using xbase::ValueType;

const std::string& text_arg(std::span<const Value> a, std::size_t i, const char* fn) {
    if (a[i].type != ValueType::Char)
        throw std::invalid_argument(std::string(fn) + ": argument " + std::to_string(i + 1) + " must be a text");
    return a[i].text;
}

}  // namespace

void zarejestruj_funkcje_kluczy() {
    xbase::register_function("JUSTRIGHT", 1, 2, [](std::span<const Value> a) {
        const std::string& code = text_arg(a, 0, "JUSTRIGHT");
        // Without a width, -1 is handed on to JUSTRIGHT; a given width is rounded, so 5.6 becomes
        // 6.
        int width = -1;
        if (a.size() > 1) {
            if (a[1].type != ValueType::Numeric) throw std::invalid_argument("JUSTRIGHT: the width must be a number");
            width = static_cast<int>(std::lround(a[1].number));
        }
        return Value::of_text(JUSTRIGHT(code, width));
    });
    xbase::register_function("BEZ_KRESEK", 1, 1, [](std::span<const Value> a) {
        return Value::of_text(BEZ_KRESEK(text_arg(a, 0, "BEZ_KRESEK")));
    });
    xbase::register_function("USTAW_", 1, 2, [](std::span<const Value> a) {
        // The kind defaults to "V", and it is checked before the number.
        std::string kind = a.size() > 1 ? text_arg(a, 1, "USTAW_") : std::string("V");
        return Value::of_text(USTAW_(text_arg(a, 0, "USTAW_"), kind));
    });
}

}  // namespace torva::core
