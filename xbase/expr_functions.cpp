/*
 * Holds the table of built-in functions and the process-wide registry of added ones, and evaluates
 * built-in calls. Names are looked up with find_builtin, which accepts a full name or a prefix of
 * four or more letters that fits one built-in, and with find_registered, which takes the
 * registry's mutex and returns a shared pointer, so an entry stays alive after register_function
 * replaces it. At run time call_builtin evaluates the call's argument nodes through eval and
 * writes the result into the node's own value. Count and position arguments pass through to_count
 * and clamp_width, which keep NaN, huge or negative numbers within bounds.
 */
#include "xbase/expr_functions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace torva::xbase::detail {

namespace {

using VT = ValueType;
// Marks an argument slot whose type is not checked.
constexpr std::optional<ValueType> kAny = std::nullopt;

// One row per built-in gives its name, id, argument range, up to three argument types and result
// type. Row order does not affect lookup: exact names are searched first, and a prefix must fit a
// single row.
constexpr BuiltinInfo kBuiltins[] = {
    {"STR", Builtin::Str, 1, 3, {VT::Numeric, VT::Numeric, VT::Numeric}, VT::Char},
    {"DTOS", Builtin::Dtos, 1, 1, {VT::Date, kAny, kAny}, VT::Char},
    {"YEAR", Builtin::Year, 1, 1, {VT::Date, kAny, kAny}, VT::Numeric},
    {"MONTH", Builtin::Month, 1, 1, {VT::Date, kAny, kAny}, VT::Numeric},
    {"DAY", Builtin::Day, 1, 1, {VT::Date, kAny, kAny}, VT::Numeric},
    {"IIF", Builtin::Iif, 3, 3, {VT::Logical, kAny, kAny}, VT::Logical},
    {"CHR", Builtin::Chr, 1, 1, {VT::Numeric, kAny, kAny}, VT::Char},
    {"VAL", Builtin::Val, 1, 1, {VT::Char, kAny, kAny}, VT::Numeric},
    {"UPPER", Builtin::Upper, 1, 1, {VT::Char, kAny, kAny}, VT::Char},
    {"TRIM", Builtin::Trim, 1, 1, {VT::Char, kAny, kAny}, VT::Char},
    {"RTRIM", Builtin::Rtrim, 1, 1, {VT::Char, kAny, kAny}, VT::Char},
    {"LTRIM", Builtin::Ltrim, 1, 1, {VT::Char, kAny, kAny}, VT::Char},
    {"ALLTRIM", Builtin::Alltrim, 1, 1, {VT::Char, kAny, kAny}, VT::Char},
    {"SUBSTR", Builtin::Substr, 2, 3, {VT::Char, VT::Numeric, VT::Numeric}, VT::Char},
    {"LEFT", Builtin::Left, 2, 2, {VT::Char, VT::Numeric, kAny}, VT::Char},
    {"RIGHT", Builtin::Right, 2, 2, {VT::Char, VT::Numeric, kAny}, VT::Char},
    {"PADL", Builtin::Padl, 2, 3, {VT::Char, VT::Numeric, VT::Char}, VT::Char},
    {"PADR", Builtin::Padr, 2, 3, {VT::Char, VT::Numeric, VT::Char}, VT::Char},
    {"EMPTY", Builtin::Empty, 1, 1, {kAny, kAny, kAny}, VT::Logical},
    {"DELETED", Builtin::Deleted, 0, 0, {kAny, kAny, kAny}, VT::Logical},
    {"RECNO", Builtin::Recno, 0, 0, {kAny, kAny, kAny}, VT::Numeric},
};

// xBase abbreviates names to their first four letters.
constexpr std::size_t kMinAbbreviation = 4;

// Only ASCII letters change; every other byte, such as one from a DOS code page, stays as it is.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The transparent comparator lets find take a string_view without building a string. Entries are
// shared pointers to const, so replacing a map slot leaves an entry already handed out intact.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const RegisteredFunction>, std::less<>> functions;
};

// The registry is built on first use, so a registration made from another static initializer finds
// it ready.
Registry& registry() {
    static Registry r;
    return r;
}

// A count or position argument as an int, whatever double it holds.
long long to_count(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<long long>(v);  // towards zero
}

// Zero or a negative count gives 0, and anything above kMaxFieldWidth is capped to it.
std::size_t clamp_width(long long n) {
    if (n <= 0) return 0;
    return static_cast<std::size_t>(std::min<long long>(n, kMaxFieldWidth));
}

// EMPTY() counts tabs and line ends as blank, while the trims below strip spaces only.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

std::string_view trim_left(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

}  // namespace

// An exact name wins before any prefix is tried, and a prefix must be shorter than the name it
// fits. For example, "UPPE" finds UPPER, while "UPP" has fewer than four letters and finds
// nothing.
const BuiltinInfo* find_builtin(std::string_view upper_name, bool* ambiguous) {
    *ambiguous = false;
    for (const BuiltinInfo& b : kBuiltins)
        if (b.name == upper_name) return &b;
    if (upper_name.size() < kMinAbbreviation) return nullptr;
    const BuiltinInfo* found = nullptr;
    for (const BuiltinInfo& b : kBuiltins) {
        if (b.name.size() > upper_name.size() && b.name.substr(0, upper_name.size()) == upper_name) {
            if (found) {
                *ambiguous = true;
                return nullptr;
            }
            found = &b;
        }
    }
    return found;
}

// The lock covers only the lookup; the returned pointer keeps the entry alive after a later
// registration replaces it.
std::shared_ptr<const RegisteredFunction> find_registered(std::string_view upper_name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.functions.find(upper_name);
    return it == r.functions.end() ? nullptr : it->second;
}

// Width goes through to_count and clamp_width, and negative decimals become 0. out is resized to
// exactly the width, so a width of 0 gives an empty string and encode_numeric is not called.
void format_str(double value, double width, double decimals, std::string& out) {
    std::size_t w = clamp_width(to_count(width));
    long long d = std::max<long long>(0, to_count(decimals));
    out.resize(w);
    if (w > 0) encode_numeric(value, static_cast<int>(w), static_cast<int>(std::min<long long>(d, kMaxFieldWidth)), out.data());
}

// For example, "  -12.5kg" skips the blanks, scans "-12.5" and stops at "k".
double value_of_text(std::string_view text) {
    // The longest leading number: blanks, a sign, digits, a point, digits.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    return decode_numeric(text.substr(start, i - start));
}

// Each argument is evaluated only when its case asks for it, and has(i) tells whether the call
// wrote argument i.
void call_builtin(const Node& node, const RecordAccess& record, const Program& program) {
    Value& out = node.value;
    auto arg = [&](std::size_t i) -> const Value& { return eval(*node.kids[i], record, program); };
    auto has = [&](std::size_t i) { return node.kids.size() > i; };
    switch (node.builtin) {
        case Builtin::Str: {
            double n = arg(0).number;
            // STR(n) alone means width 10 with no decimals.
            double width = has(1) ? arg(1).number : 10.0;
            double decimals = has(2) ? arg(2).number : 0.0;
            format_str(n, width, decimals, out.text);
            return;
        }
        case Builtin::Dtos:
            out.text.resize(kDateWidth);
            encode_date(arg(0).date, out.text.data());
            return;
        case Builtin::Year:
        case Builtin::Month:
        case Builtin::Day: {
            Ymd d = ymd_from_date(arg(0).date);
            // One date split serves all three functions; the built-in id picks the part.
            out.number = node.builtin == Builtin::Year ? d.year : node.builtin == Builtin::Month ? d.month : d.day;
            return;
        }
        case Builtin::Iif: {
            // Only the chosen branch is evaluated, and only the member that matches the call's
            // type is copied.
            const Value& chosen = arg(0).logical ? arg(1) : arg(2);
            switch (node.type) {
                case ValueType::Char: out.text.assign(chosen.text); break;
                case ValueType::Numeric: out.number = chosen.number; break;
                case ValueType::Date: out.date = chosen.date; break;
                case ValueType::Logical: out.logical = chosen.logical; break;
            }
            return;
        }
        case Builtin::Chr: {
            // Truncates, then wraps modulo 256: 65.7 gives byte 65, 256 gives 0 and -1 gives 255.
            long long n = to_count(arg(0).number) % 256;
            if (n < 0) n += 256;
            out.text.assign(1, static_cast<char>(static_cast<unsigned char>(n)));
            return;
        }
        case Builtin::Val:
            out.number = value_of_text(arg(0).text);
            return;
        case Builtin::Upper: {
            out.text.assign(arg(0).text);
            for (char& c : out.text)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            return;
        }
        case Builtin::Trim:
        case Builtin::Rtrim: {
            std::string_view s = trim_right(arg(0).text);
            out.text.assign(s);
            return;
        }
        case Builtin::Ltrim:
            out.text.assign(trim_left(arg(0).text));
            return;
        case Builtin::Alltrim:
            out.text.assign(trim_left(trim_right(arg(0).text)));
            return;
        // On "ABCDEF", start 2 with count 3 gives "BCD", start -2 gives "EF", start -10 begins at
        // the first byte and start 7 gives empty text. A count past the end is cut to what
        // remains.
        case Builtin::Substr: {
            std::string_view s = arg(0).text;
            long long len = static_cast<long long>(s.size());
            long long start = to_count(arg(1).number);
            // 0 is the first byte as 1 is; below 0 counts from the end.
            long long from = start > 0 ? start - 1 : start == 0 ? 0 : std::max(0LL, len + start);
            if (from >= len) {
                out.text.clear();
                return;
            }
            long long count = has(2) ? to_count(arg(2).number) : len - from;
            if (count <= 0) {
                out.text.clear();
                return;
            }
            out.text.assign(s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::min(count, len - from))));
            return;
        }
        case Builtin::Left:
        case Builtin::Right: {
            std::string_view s = arg(0).text;
            // The count is held to 0..length: RIGHT("ABCDE", 2) gives "DE", and a negative count
            // gives empty text.
            std::size_t n = std::min(clamp_width(to_count(arg(1).number)), s.size());
            out.text.assign(node.builtin == Builtin::Left ? s.substr(0, n) : s.substr(s.size() - n));
            return;
        }
        case Builtin::Padl:
        case Builtin::Padr: {
            std::string_view s = arg(0).text;
            std::size_t n = clamp_width(to_count(arg(1).number));
            // Only the first character of the third argument fills, and an empty third argument
            // keeps the blank. For example, PADL("7", 3, "0") gives "007".
            char fill = ' ';
            if (has(2) && !arg(2).text.empty()) fill = arg(2).text.front();
            if (s.size() >= n) {
                out.text.assign(s.substr(0, n));  // too long: cut on the right
            } else if (node.builtin == Builtin::Padl) {
                out.text.assign(n - s.size(), fill);
                out.text.append(s);
            } else {
                out.text.assign(s);
                out.text.append(n - s.size(), fill);
            }
            return;
        }
        case Builtin::Empty: {
            const Value& v = arg(0);
            switch (v.type) {
                // Empty text counts as empty, and a Logical is empty when it is false.
                case ValueType::Char: out.logical = std::all_of(v.text.begin(), v.text.end(), is_blank); break;
                case ValueType::Numeric: out.logical = v.number == 0.0; break;
                case ValueType::Date: out.logical = v.date == kEmptyDate; break;
                case ValueType::Logical: out.logical = !v.logical; break;
            }
            return;
        }
        // The work area was fixed when the call was compiled.
        case Builtin::Deleted:
            out.logical = record.deleted(node.area);
            return;
        case Builtin::Recno:
            out.number = static_cast<double>(record.recno(node.area));
            return;
    }
}

}  // namespace torva::xbase::detail

namespace torva::xbase {

void register_function(std::string_view name, int min_args, int max_args, ExprFunction fn,
                       ValueType result) {
    std::string upper = detail::upper_ascii(name);
    // A name is made of ASCII letters, digits and underscores and does not start with a digit; it
    // is checked after upper-casing.
    bool valid = !upper.empty() && !(upper[0] >= '0' && upper[0] <= '9');
    for (char c : upper) valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!valid) throw std::invalid_argument("register_function: \"" + std::string(name) + "\" is not a function name");
    // Only an exact built-in name is compared here.
    for (const detail::BuiltinInfo& b : detail::kBuiltins)
        if (b.name == upper)
            throw std::invalid_argument("register_function: " + upper + " is a built-in function");
    // Zero arguments are allowed, and max_args must not be below min_args.
    if (min_args < 0 || max_args < min_args)
        throw std::invalid_argument("register_function: " + upper + " has a wrong argument range");
    if (!fn) throw std::invalid_argument("register_function: " + upper + " has no function");
    // The entry is built before the lock is taken. Storing it overwrites any earlier entry with
    // the same upper-case name, so "myfn" and "MYFN" are one function.
    auto entry = std::make_shared<const detail::RegisteredFunction>(
        detail::RegisteredFunction{upper, min_args, max_args, std::move(fn), result});
    detail::Registry& r = detail::registry();
    std::lock_guard lock(r.mutex);
    r.functions[upper] = std::move(entry);
}

}  // namespace torva::xbase
