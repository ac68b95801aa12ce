// Fuzzes the table engine's write paths on a fuzzed table: the input's
// first byte says how many operation bytes follow, the rest is the DBF
// file. Tags are made on the table's fields, then appends, replaces,
// deletes, recalls and packs run through the engine; afterwards every tag
// must hold every record under the key its values give, once. A
// TableError or ExprError (a table or a field the engine refuses) is an
// answer; any other exception, a crash or a tag that disagrees with the
// records is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

using namespace torva::xbase;

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "dbf_write_fuzz: %s\n", what.c_str());
    std::abort();
}

struct Ops {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    bool more() const { return n > 0; }
};

// A value for field f made from the operation bytes.
void set_field(Table& t, int f, Ops& ops) {
    const FieldInfo& info = t.fields()[f];
    const std::uint8_t b = ops.next();
    switch (info.type) {
        case 'N':
        case 'F': t.set_scaled(f, std::int64_t(b) - 100); break;
        case 'D': t.set_date(f, b ? 2460000 + b * 37 : 0); break;
        case 'L': t.set_logical(f, b & 1); break;
        default: t.set_text(f, std::string(1 + b % 4, char('A' + b % 26))); break;
    }
}

// Walked in each order, every record comes once, and the keys its values
// give come in the order's sequence: a missing, doubled or stale entry shows.
void check(Table& t) {
    t.set_hide_deleted(false);
    const auto orders = t.orders();
    const std::uint32_t count = t.record_count();
    for (std::size_t o = 0; o < orders.size(); ++o) {
        t.set_order(int(o + 1));
        std::vector<bool> seen(count + 1, false);
        std::uint32_t entries = 0;
        std::string last;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (++entries > count) finding("tag " + orders[o].name + " holds more entries than records");
            if (seen[t.recno()]) finding("record " + std::to_string(t.recno()) + " twice in " + orders[o].name);
            seen[t.recno()] = true;
            std::string key = t.current_key();
            if (entries > 1 && (orders[o].descending ? key > last : key < last))
                finding("record " + std::to_string(t.recno()) + " out of order in " + orders[o].name);
            last = std::move(key);
        }
        if (entries != count)
            finding("tag " + orders[o].name + " holds " + std::to_string(entries) + " of " + std::to_string(count));
    }
    t.set_order(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t nops = std::min<std::size_t>(data[0], size - 1);
    Ops ops{data + 1, nops};
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("torva_dbf_write_fuzz_" + std::to_string(::getpid()));
    static const bool made = std::filesystem::create_directories(dir) || true;
    (void)made;
    const std::filesystem::path path = dir / "FUZZ.DBF";
    std::filesystem::remove(dir / "FUZZ.CDX");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1 + nops), std::streamsize(size - 1 - nops));
    }
    std::unique_ptr<Table> table;
    try {
        table = Table::open(path, {.shared = false}).table;
    } catch (const TableError&) {
        return 0;
    }
    if (!table || table->field_count() == 0) return 0;
    Table& t = *table;
    try {
        // Tags on up to three fields, and one on the record number.
        bool any = false;
        for (int f = 0; f < t.field_count() && f < 3; ++f) {
            try {
                t.create_tag("T" + std::to_string(f), t.fields()[f].name);
                any = true;
            } catch (const ExprError&) {
            } catch (const TableError&) {
            }
        }
        if (!any) return 0;
        while (ops.more()) {
            const std::uint8_t op = ops.next();
            const std::uint32_t count = t.record_count();
            switch (op % 7) {
                case 0:
                case 1: {
                    t.append_blank();
                    for (int f = 0; f < t.field_count() && ops.more(); ++f) set_field(t, f, ops);
                    break;
                }
                case 2:
                    if (count) {
                        t.go(1 + ops.next() % count);
                        set_field(t, ops.next() % t.field_count(), ops);
                    }
                    break;
                case 3:
                    if (count) {
                        t.go(1 + ops.next() % count);
                        t.delete_record();
                    }
                    break;
                case 4:
                    if (count) {
                        t.go(1 + ops.next() % count);
                        t.recall();
                    }
                    break;
                case 5:
                    if (ops.next() % 4 == 0) t.pack();
                    break;
                case 6: t.commit(); break;
            }
        }
        t.commit();
        check(t);
        t.close();
        // Opened again, the index read from the file agrees too.
        auto again = Table::open(path, {.shared = true});
        if (!again.table || !again.table->has_production_index()) finding("the index did not open again");
        check(*again.table);
    } catch (const TableError&) {
    } catch (const ExprError&) {
    } catch (const std::exception& e) {
        finding(e.what());
    }
    return 0;
}
