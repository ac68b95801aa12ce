// Fuzzes the e-invoice check and its conversion into a delivery file: any
// document, well-formed or not, must end in a code, a message or a file
// whose every line has the delivery file's 17 fields. Messages go to a
// headless console that lets them pass.
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
#include "console/headless.h"
#include "fuzz/scratch_dir.h"
#include "purchasing/einvoice_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("einvoice-fuzz"));
        return true;
    }();
    (void)in_scratch;
    // A session of its own for each document: the messages' timed waits add
    // up, and after an hour of them one session takes the screen for one
    // that never ends.
    console::HeadlessSession session;
    {
        std::ofstream out("FV.XML", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int kod = purchasing::SPRAWDZ_EFAKTURE("FV.XML", false);
    if (kod < 0 || kod > 5) std::abort();
    std::error_code ec;
    std::filesystem::remove("FV.TXT", ec);
    if (purchasing::EFAKTURA_NA_DOWODY("FV.XML", "SKL01")) {
        std::ifstream in("FV.TXT", std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(in)), {});
        std::size_t a = 0;
        while (a < t.size()) {
            std::size_t e = t.find("\r\n", a);
            if (e == std::string::npos) std::abort();
            std::string_view w(t.data() + a, e - a);
            if (std::count(w.begin(), w.end(), ':') != 17 || w.find('\n') != std::string_view::npos) std::abort();
            a = e + 2;
        }
    }
    return 0;
}
