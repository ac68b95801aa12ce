// Fuzzes the DBF reader: the header parser on raw bytes, then, for what it
// accepts, a table opened on those bytes and every field of every record read.
// Anything but a TableError is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "xbase/dbf_file.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

using namespace torva::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        parse_dbf_header(bytes, "FUZZ.DBF");
    } catch (const TableError&) {
        return 0;
    }
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("torva_dbf_fuzz_" + std::to_string(::getpid()) + ".DBF");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    try {
        auto r = Table::open(path, {.shared = false});
        if (r.table) {
            Table& t = *r.table;
            int steps = 0;
            for (t.go_top(); !t.eof() && steps < 64; t.skip(), ++steps) {
                for (int f = 0; f < t.field_count(); ++f) {
                    (void)t.raw(f);
                    switch (t.fields()[f].type) {
                        case 'N': (void)t.number(f); (void)t.scaled(f); break;
                        case 'D': (void)t.date(f); break;
                        case 'L': (void)t.logical(f); break;
                        default: break;
                    }
                }
                (void)t.deleted();
            }
            t.go_bottom();
            t.skip(-1);
        }
    } catch (const TableError&) {
    }
    return 0;
}
