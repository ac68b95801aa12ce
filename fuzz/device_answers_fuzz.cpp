// Fuzzes what the shop's devices answer through their programs: the output
// of ONRKASY (WYJSCIE.TXT), from which the speed repair takes the price
// checker's device number, and the log of YRNA (LOG.TXT), the EcoPrint
// scales' transfer program, whose lines are shown when it tells of an
// error. The input is the output, a 0xFF byte, then the log (without the
// byte, all of it is both). Checked: a device number is digits only, from 1
// to the largest int, and fits the configuration line it goes into; the
// log's lines shown have no line end in them and are shown only for an
// error.
// The target works in a scratch directory of its own.
#include "core/file_lines.h"
#include "devices/label_scales.h"
#include "devices/price_checker.h"
#include "fuzz/scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace fs = std::filesystem;
using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = fuzz::make_scratch_dir("device-answers-fuzz");
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t znak = in.find('\xFF');
    const std::string_view wyjscie = znak == std::string_view::npos ? in : in.substr(0, znak);
    const std::string_view log = znak == std::string_view::npos ? in : in.substr(znak + 1);

    fuzz::write_file(dir / "WYJSCIE.TXT", wyjscie);
    if (const auto n = devices::numer_sprawdzarki(core::linie_pliku(dir / "WYJSCIE.TXT"))) {
        if (n->empty() || n->size() > 18 || n->find_first_not_of("0123456789") != std::string::npos) std::abort();
        const long long v = std::stoll(*n);
        if (v < 1 || v > std::numeric_limits<int>::max()) std::abort();
    }

    fuzz::write_file(dir / "LOG.TXT", log);
    const std::vector<std::string> bledy = devices::bledy_eco_print(dir / "LOG.TXT");
    if (!bledy.empty() && log.find("Error") == std::string_view::npos) std::abort();
    for (const std::string& l : bledy)
        if (l.find('\n') != std::string::npos || l.find_first_not_of(' ') == std::string::npos) std::abort();
    return 0;
}
