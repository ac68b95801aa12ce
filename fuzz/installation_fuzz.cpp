// Fuzzes the reading of INSTALACJA.TXT (Mazovia or UTF-8 text): a file the
// reader accepts must come back the same after the programs write it again.
// Anything but BladInstalacji out of the reader is a finding.
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
#include "core/installation.h"
#include "fuzz/scratch_dir.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace torva::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(torva::fuzz::make_scratch_dir("installation-fuzz"));
        return true;
    }();
    (void)in_scratch;
    {
        std::ofstream out(kPlikInstalacji, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DaneInstalacji d;
    try {
        d = czytaj_instalacje();
    } catch (const BladInstalacji&) {
        return 0;
    }
    try {
        zapisz_instalacje(d, "ZNOWU.TXT");
    } catch (const BladInstalacji&) {
        return 0;  // a name the writer refuses (":" in it)
    }
    DaneInstalacji again = czytaj_instalacje("ZNOWU.TXT");
    if (again.firma != d.firma || again.dyski != d.dyski || again.sklepy.size() != d.sklepy.size()) std::abort();
    for (std::size_t i = 0; i < d.sklepy.size(); ++i) {
        const auto& a = d.sklepy[i];
        const auto& b = again.sklepy[i];
        if (a.numer != b.numer || a.nazwa != b.nazwa || a.miasto != b.miasto || a.skomputeryzowany != b.skomputeryzowany ||
            a.inny != b.inny)
            std::abort();
    }
    // Every DYSK directory and path shape through the drive mapping.
    torva::core::rs().DYSKI = d.dyski;
    for (const auto& [letter, dir] : d.dyski) (void)sciezka_dysku(std::string(1, letter) + ":" + dir);
    return 0;
}
