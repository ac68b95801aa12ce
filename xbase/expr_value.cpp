/*
 * Gives the one-letter name of each value type for messages, and compares two values by type
 * first, then by the member that type uses.
 */
#include "xbase/expr_value.h"

namespace torva::xbase {

char type_letter(ValueType type) {
    switch (type) {
        case ValueType::Char: return 'C';
        case ValueType::Numeric: return 'N';
        case ValueType::Date: return 'D';
        case ValueType::Logical: return 'L';
    }
    return '?';
}

bool operator==(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case ValueType::Char: return a.text == b.text;
        // Doubles compare with ==, so two NaN values are unequal and 0.0 equals -0.0.
        case ValueType::Numeric: return a.number == b.number;
        case ValueType::Date: return a.date == b.date;
        case ValueType::Logical: return a.logical == b.logical;
    }
    return false;
}

}  // namespace torva::xbase
