// Fuzzes the listing of the delivery inbox C:\DOWODY, where suppliers' files
// are left: the input is both a delivery file and an e-invoice of the
// folder, beside a FIFO someone left there. Checked: the listing ends, shows
// every file once, in name order, the FIFO as a file that cannot be read,
// and a delivery file's number and sender within their columns.
// The target works in a scratch directory of its own.
#include "fuzz/scratch_dir.h"
#include "purchasing/delivery_inbox.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path inbox = [] {
        const fs::path k = fuzz::make_scratch_dir("delivery-inbox-fuzz") / "DOWODY";
        fs::create_directories(k);
        if (::mkfifo((k / "RURA.TXT").c_str(), 0666) != 0) std::abort();
        return k;
    }();
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(inbox / "DOSTAWA.TXT", in);
    fuzz::write_file(inbox / "FAKTURA.XML", in);
    const std::vector<purchasing::PlikDowodow> w = purchasing::pliki_dowodow(inbox);
    if (w.size() != 3 || w[0].nazwa != "DOSTAWA.TXT" || w[1].nazwa != "FAKTURA.XML" || w[2].nazwa != "RURA.TXT")
        std::abort();
    if (w[2].blad != "PLIK BLOKOWANY") std::abort();
    if (w[0].blad.empty() && (w[0].numer.size() > 10 || w[0].nadawca.size() > 13)) std::abort();
    if (w[0].xml || !w[1].xml) std::abort();
    return 0;
}
