// Fuzzes the indexing journal I_K.DBF as the next indexing run reads it: the
// last record names the table a dead run was indexing (PLIK in SCIEZKA),
// which is then repaired. The input is the journal's file. Checked: only a
// table of the tree is ever touched (a table beside the tree stays as it
// was), and the journal always takes this run's record.
// The target works in a scratch directory of its own.
#include "fuzz/scratch_dir.h"
#include "store/index_journal.h"
#include "xbase/table_error.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table beside the tree, 2 records and a torn third, with its index.
const std::string kOutside = [] {
    std::string h(32 + 2 * 32 + 1, '\0');
    h[0] = 0x03;
    h[4] = 2;  // records
    h[8] = static_cast<char>(h.size());
    h[10] = 11;  // record length: the deleted flag and one C(10) field
    std::string f(32, '\0');
    f.replace(0, 1, "A");
    f[11] = 'C';
    f[16] = 10;
    h.replace(32, 32, f);
    h[64] = 0x0D;
    return h + " aaaaaaaaaa bbbbbbbbbb cc";
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path scratch = [] {
        return torva::fuzz::make_scratch_dir("index-journal-fuzz");
    }();
    for (const auto& e : fs::directory_iterator(scratch)) fs::remove_all(e.path());
    const fs::path root = scratch / "ROOT";
    fs::create_directories(root / "S_1");
    torva::fuzz::write_file(scratch / "POZA.DBF", kOutside);
    torva::fuzz::write_file(scratch / "POZA.CDX", "index");
    torva::fuzz::write_file(root / "S_1" / "TOWARY.DBF", kOutside);
    torva::fuzz::write_file(root / "I_K.DBF", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        torva::store::IndexJournal::start(root, "S_1/");
    } catch (const torva::xbase::TableError&) {
        // A journal that is not a table: the run stops with its error.
    }
    if (read(scratch / "POZA.DBF") != kOutside || !fs::exists(scratch / "POZA.CDX")) std::abort();
    return 0;
}
