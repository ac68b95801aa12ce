// Per-record cost of index keys and conditions, as an index build pays it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "xbase/expr.h"

namespace {

using namespace torva::xbase;

// One record of a goods card: a few fields at fixed places in the record.
class CardRecord : public FieldResolver, public RecordAccess {
public:
    // Fields are laid out in the order added, starting at offset 1: NAZWA at 1, NUMER 31, KOD 34,
    // CENA_D 39, MINIMUM 48, ILOSCK2 58, DATA 68, for 76 characters in all.
    CardRecord() {
        add("NAZWA", ValueType::Char, 30, 0);
        add("NUMER", ValueType::Char, 3, 0);
        add("KOD", ValueType::Char, 5, 0);
        add("CENA_D", ValueType::Numeric, 9, 2);
        add("MINIMUM", ValueType::Numeric, 10, 3);
        add("ILOSCK2", ValueType::Numeric, 10, 3);
        add("DATA", ValueType::Date, 8, 0);
        // The leading space stands in the delete flag's place; the rest holds each field's text at
        // its width, with MINIMUM 5.000 and ILOSCK2 2.000.
        record_ = " Chleb zwykly 500g             007  123     3.50     5.000     2.000 20240229";
    }
    // Linear search by name that ignores the first argument; an unknown name gives nullopt.
    std::optional<FieldRef> resolve(std::string_view, std::string_view name) const override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return refs_[i];
        return std::nullopt;
    }
    std::string_view raw_field(const FieldRef& f) const override {
        // The field's index selects its stored offset, and its length bounds the slice taken from
        // the one record.
        return std::string_view(record_).substr(offsets_[static_cast<std::size_t>(f.index)],
                                                static_cast<std::size_t>(f.length));
    }
    // Only one record exists: it is always number 1 and never deleted.
    std::uint32_t recno(int) const override { return 1; }
    bool deleted(int) const override { return false; }

private:
    void add(const char* name, ValueType type, int length, int decimals) {
        names_.push_back(name);
        // The field's index is its position in the order added, which is also its place in
        // offsets_.
        refs_.push_back(FieldRef{0, static_cast<int>(refs_.size()), type, length, decimals});
        offsets_.push_back(next_);
        next_ += static_cast<std::size_t>(length);
    }
    std::vector<std::string> names_;
    std::vector<FieldRef> refs_;
    std::vector<std::size_t> offsets_;
    std::size_t next_ = 1;  // after the delete flag
    std::string record_;
};

void key(benchmark::State& state, const char* text) {
    CardRecord rec;
    // Compiled once, outside the loop, so only the evaluation is timed.
    Expression e = Expression::compile(text, rec);
    // One buffer is reused for every key, so the loop measures evaluation rather than new
    // allocations.
    std::string buf;
    for (auto _ : state) {
        e.evaluate_text(rec, buf);
        benchmark::DoNotOptimize(buf.data());
    }
}

void condition(benchmark::State& state, const char* text) {
    CardRecord rec;
    Expression e = Expression::compile(text, rec);
    for (auto _ : state) benchmark::DoNotOptimize(e.evaluate_logical(rec));
}

BENCHMARK_CAPTURE(key, bare_field, "NAZWA");
BENCHMARK_CAPTURE(key, field_concatenation, "NUMER + NAZWA");
BENCHMARK_CAPTURE(key, str_and_field, "NAZWA + STR(CENA_D, 9, 2)");
BENCHMARK_CAPTURE(key, dtos_and_fields, "DTOS(DATA) + NUMER + UPPER(NAZWA)");
// With MINIMUM 5.000 above 0 and above ILOSCK2 2.000, the IIF takes its first branch and yields "
// ".
BENCHMARK_CAPTURE(key, iif_minimum, "IIF(MINIMUM > 0 .AND. MINIMUM > ILOSCK2, \" \", \"*\") + NUMER + NAZWA");
// DATA >= DATA - 30 holds for any date, so the whole condition depends on the price test.
BENCHMARK_CAPTURE(condition, numeric_and_date, "CENA_D > 1 .AND. DATA >= DATA - 30");
// The first character of NAZWA is 'C', which is in "CcM", so the condition is true.
BENCHMARK_CAPTURE(condition, contained_in, "SUBSTR(NAZWA, 1, 1) $ \"CcM\"");

}  // namespace
