// Values of the expression language of index keys, conditions and filters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/field_codec.h"

namespace torva::xbase {

enum class ValueType { Char, Numeric, Date, Logical };

// "C", "N", "D" or "L".
char type_letter(ValueType type);

// One value. Only the member of its type is meaningful. Char values are
// byte strings (Mazovia); Date values are Julian day numbers with
// kEmptyDate for the empty date; Numeric values are doubles.
struct Value {
    ValueType type = ValueType::Logical;
    std::string text;                 // Char
    double number = 0.0;              // Numeric
    std::int32_t date = kEmptyDate;   // Date
    bool logical = false;             // Logical

    static Value of_text(std::string_view s) {
        Value v;
        v.type = ValueType::Char;
        v.text.assign(s);
        return v;
    }
    static Value of_number(double n) {
        Value v;
        v.type = ValueType::Numeric;
        v.number = n;
        return v;
    }
    static Value of_date(std::int32_t jdn) {
        Value v;
        v.type = ValueType::Date;
        v.date = jdn;
        return v;
    }
    static Value of_logical(bool b) {
        Value v;
        v.type = ValueType::Logical;
        v.logical = b;
        return v;
    }

    // Equal type and equal value of that type (Char byte for byte).
    friend bool operator==(const Value& a, const Value& b);
};

}  // namespace torva::xbase
