// A small table for expression tests: two work areas with a few fields of
// every type, held as raw DBF bytes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "xbase/expr.h"

namespace torva::xbase {

// Lives in Value's namespace so gtest finds it by argument-dependent lookup and prints Values
// readably in failure messages. Dates show both the encoded text and the raw number.
inline void PrintTo(const Value& v, std::ostream* os) {
    switch (v.type) {
        case ValueType::Char: *os << "C\"" << v.text << "\""; break;
        case ValueType::Numeric: *os << "N " << v.number; break;
        case ValueType::Date: *os << "D " << encode_date(v.date) << " (" << v.date << ")"; break;
        case ValueType::Logical: *os << (v.logical ? "L .T." : "L .F."); break;
    }
}

namespace testing_fixture {

struct FakeField {
    std::string alias;   // upper case; "" for area 0
    std::string name;    // upper case
    // The index is the field's position among all fields of both areas (see add), so DOST's fields
    // are indexes 12 and 13 in area 1.
    FieldRef ref;
    std::string raw;     // bytes as in the record
};

// Serves as the resolver when compiling and as the record source when evaluating. The raw strings
// keep DBF layout: numbers right-aligned, blanks as spaces and logicals as 'T' or ' '.
class FakeTable : public FieldResolver, public RecordAccess {
public:
    FakeTable() {
        add("", "NAZWA", ValueType::Char, 10, 0, "Chleb     ");
        add("", "KOD", ValueType::Char, 5, 0, "  123");
        add("", "NUMER", ValueType::Char, 3, 0, "007");
        add("", "PUSTY", ValueType::Char, 4, 0, "    ");
        add("", "CENA", ValueType::Numeric, 9, 2, "     3.50");
        add("", "ILOSC", ValueType::Numeric, 10, 3, "    -2.500");
        add("", "ZERO", ValueType::Numeric, 5, 0, "     ");
        add("", "GWIAZDY", ValueType::Numeric, 4, 0, "****");
        add("", "DATA", ValueType::Date, 8, 0, "20240229");
        add("", "DATA0", ValueType::Date, 8, 0, "        ");
        add("", "AKTYWNY", ValueType::Logical, 1, 0, "T");
        add("", "BRAK", ValueType::Logical, 1, 0, " ");
        add("DOST", "SKROT", ValueType::Char, 6, 0, "ABC   ");
        add("DOST", "DATA", ValueType::Date, 8, 0, "20231231");
    }

    // Alias and name must match exactly as stored, in upper case. An unknown pair is silently
    // ignored.
    void set(const std::string& alias, const std::string& name, std::string raw) {
        for (FakeField& f : fields_)
            if (f.alias == alias && f.name == name) f.raw = std::move(raw);
    }

    std::optional<FieldRef> resolve(std::string_view alias, std::string_view name) const override {
        // Upper-casing both parts is what lets "dost->skrot" and "Numer" resolve. No match gives
        // nullopt, which compile reports as an unknown field.
        std::string a = upper(alias), n = upper(name);
        for (const FakeField& f : fields_)
            if (f.alias == a && f.name == n) return f.ref;
        return std::nullopt;
    }
    int current_area() const override { return 0; }

    std::string_view raw_field(const FieldRef& ref) const override {
        // Counts every read. It is mutable because the method is const.
        ++reads;
        for (const FakeField& f : fields_)
            if (f.ref.area == ref.area && f.ref.index == ref.index) return f.raw;
        // The returned view points into the stored string, so it stays valid only until set
        // replaces that field.
        return {};
    }
    // Area 0 is record 42 and any other area is record 7.
    std::uint32_t recno(int area) const override { return area == 0 ? 42 : 7; }
    // Area 0 follows deleted0, and every other area reports deleted.
    bool deleted(int area) const override { return area == 0 ? deleted0 : true; }

    bool deleted0 = false;
    mutable int reads = 0;

private:
    static std::string upper(std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    void add(std::string alias, std::string name, ValueType type, int length, int decimals, std::string raw) {
        // Any non-empty alias is put in area 1.
        int area = alias.empty() ? 0 : 1;
        int index = static_cast<int>(fields_.size());
        fields_.push_back({alias, name, FieldRef{area, index, type, length, decimals}, std::move(raw)});
    }
    std::vector<FakeField> fields_;
};

// Short constructors for expected Values. D decodes an eight-digit YYYYMMDD text.
inline Value C(std::string s) { return Value::of_text(s); }
inline Value N(double n) { return Value::of_number(n); }
inline Value L(bool b) { return Value::of_logical(b); }
inline Value D(const char* yyyymmdd) { return Value::of_date(decode_date(yyyymmdd)); }

struct Case {
    const char* expression;
    Value expected;
};

// Compiles and evaluates each case on the fixture; checks the value and
// that the static type matches it.
inline void check_cases(const std::vector<Case>& cases, const FakeTable& table = FakeTable()) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Catching the compile error turns it into a failure with its message and lets the
        // remaining cases still run.
        try {
            Expression e = Expression::compile(c.expression, table);
            EXPECT_EQ(e.result_type(), c.expected.type);
            EXPECT_EQ(e.evaluate(table), c.expected);
        } catch (const ExprError& err) {
            ADD_FAILURE() << err.what();
        }
    }
}

}  // namespace testing_fixture
}  // namespace torva::xbase
