// Fuzzes the one-value files of the tree that the programs take as they
// find them: a shop directory's VESTRAN.QL (the short code, the prefix of
// the shop's invoice numbers) and INFO\DANE.QL (the firm's and the shop's
// names RUX prints). The input is VESTRAN.QL, a 0xFF byte, then DANE.QL
// (without the byte, all of it is both). Checked: the short code has no
// line end and no blank at either end, and the invoice number made of it
// keeps to its 10 characters; the names have no CR LF in them and come from
// the file's first 4 KB.
// The target works in a scratch directory of its own, the tree's root.
#include "core/shops.h"
#include "fuzz/scratch_dir.h"
#include "invoicing/invoice_lines.h"
#include "programs/rux/rux.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        fs::current_path(fuzz::make_scratch_dir("shop-files-fuzz"));
        fs::create_directories("S_1");
        fs::create_directories("INFO");
        return true;
    }();
    (void)in_scratch;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t znak = in.find('\xFF');
    const std::string_view vestran = znak == std::string_view::npos ? in : in.substr(0, znak);
    const std::string_view dane = znak == std::string_view::npos ? in : in.substr(znak + 1);

    fuzz::write_file("S_1/VESTRAN.QL", vestran);
    const std::string skrot = core::skrot_z_vestran("S_1/");
    if (skrot.find_first_of("\r\n") != std::string::npos || skrot.size() > 512) std::abort();
    if (!skrot.empty() && (skrot.front() == ' ' || skrot.back() == ' ')) std::abort();
    for (long numer : {1L, 99999L})
        if (const auto n = invoicing::numer_faktury(skrot, numer); n && (n->size() > 10 || *n != skrot + "/" + std::to_string(numer)))
            std::abort();

    fuzz::write_file("INFO/DANE.QL", dane);
    const std::optional<rux::DaneQl> d = rux::czytaj_dane_ql();
    if (!d) std::abort();
    if (d->firma.find("\r\n") != std::string::npos || d->zaklad.find("\r\n") != std::string::npos) std::abort();
    if (d->firma.size() + d->zaklad.size() > 4096) std::abort();
    return 0;
}
