// Compiles arbitrary text as an expression and evaluates it on a small
// record. Errors must come out as ExprError (or the documented
// std::invalid_argument of nothing here); nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/expr.h"

namespace {

using namespace torva::xbase;

// One entry of the fake record: the alias and name an expression may use, the reference resolve
// returns, and the bytes raw_field gives for that reference.
struct Field {
    const char* alias;
    const char* name;
    FieldRef ref;
    const char* raw;
};

// Eight fields sit in area 0 at indexes 0 to 7, and SKROT sits in area 1 under alias "B"; the raw
// values include all-blank numeric and date fields and a 20-digit number.
const Field kFields[] = {
    {"", "NAZWA", {0, 0, ValueType::Char, 10, 0}, "Chleb     "},
    {"", "KOD", {0, 1, ValueType::Char, 5, 0}, "  123"},
    {"", "CENA", {0, 2, ValueType::Numeric, 9, 2}, "  -624.75"},
    {"", "ZERO", {0, 3, ValueType::Numeric, 5, 0}, "     "},
    {"", "DATA", {0, 4, ValueType::Date, 8, 0}, "20240229"},
    {"", "DATA0", {0, 5, ValueType::Date, 8, 0}, "        "},
    {"", "FLAGA", {0, 6, ValueType::Logical, 1, 0}, "T"},
    {"", "WIELKA", {0, 7, ValueType::Numeric, 20, 0}, "99999999999999999999"},
    {"B", "SKROT", {1, 0, ValueType::Char, 6, 0}, "ABC   "},
};

// Only the left side is folded, so table names must be uppercase: "cena" matches "CENA", but
// "CENA" would never match "cena".
bool same(std::string_view a, const char* b) {
    std::string_view bb(b);
    if (a.size() != bb.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != bb[i]) return false;
    }
    return true;
}

class Fake : public FieldResolver, public RecordAccess {
public:
    // An empty alias matches only entries with an empty alias, so SKROT resolves only through "B".
    std::optional<FieldRef> resolve(std::string_view alias, std::string_view name) const override {
        for (const Field& f : kFields)
            if (same(alias, f.alias) && same(name, f.name)) return f.ref;
        return std::nullopt;
    }
    std::string_view raw_field(const FieldRef& ref) const override {
        for (const Field& f : kFields)
            if (f.ref.area == ref.area && f.ref.index == ref.index) return f.raw;
        return {};
    }
    // Every work area reports record 42, and no record is ever deleted.
    std::uint32_t recno(int) const override { return 42; }
    bool deleted(int) const override { return false; }
};

// Runs during static initialisation, so ECHO exists before the first input is compiled; it returns
// its first argument's text, or empty text when called with none.
bool registered = [] {
    register_function("ECHO", 0, 3, [](std::span<const Value> args) {
        return args.empty() ? Value::of_text("") : Value::of_text(args[0].text);
    });
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Fake fake;
    try {
        Expression e = Expression::compile(text, fake);
        Value v = e.evaluate(fake);
        if (v.type != e.result_type()) __builtin_trap();
        if (e.result_type() == ValueType::Char) {
            std::string buf;
            e.evaluate_text(fake, buf);
            // For a Char result, the buffer-filling evaluate_text must produce the same text as
            // evaluate.
            if (buf != v.text) __builtin_trap();  // both paths agree
        }
    } catch (const ExprError&) {
    }
    return 0;
}
