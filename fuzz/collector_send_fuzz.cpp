// Whatever a collector answers while the PC sends: the speed negotiation
// and the start block of the dock, the wake-up of the PT630, and the sending
// of the goods base line by line on either (WYSLIJ_PLIK, WYSLIJ_PLIK_U).
// The first byte picks the collector (bit 0) and the steps (bits 1-2: the
// speed or the wake-up, the start block, the file, all in a task's order);
// the rest is what the collector says.
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
#include "fuzz/collector_fakes.h"
#include "fuzz/scratch_dir.h"
#include "programs/peldar/dock.h"
#include "programs/peldar/pt630.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace torva;
using fuzz::QuietScreen;
using fuzz::ReplayLink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("collector-send-fuzz"));
        std::filesystem::create_directory("INFO");
        std::ofstream("BAZA.TXT", std::ios::binary) << "ABCDEF\r\n5900000000017,00001,MLEKO,2.99\r\n"
                                                      "5900000000024,00002,CHLEB,3.49\r\nKONIEC\r\n";
        return true;
    }();
    (void)in_scratch;
    if (size == 0) return 0;
    const bool dock = data[0] & 1;
    const int steps = (data[0] >> 1) & 3;
    ReplayLink link(data + 1, size - 1);
    peldar::StepLog log;
    QuietScreen screen;
    peldar::Session s{link, log, screen, [](int) {}, {"", 3}, {}};
    if (dock) {
        if (steps == 0 || steps == 3) peldar::UZGODNIJ_PREDKOSC(s);
        if (steps == 1 || steps == 3)
            if (!peldar::BLOK_STARTOWY(s)) return 0;
        if (steps == 2 || steps == 3) peldar::WYSLIJ_PLIK(s);
    } else {
        if (steps != 2) peldar::OBUDZ_KOLEKTOR_U(s);
        if (steps >= 2) peldar::WYSLIJ_PLIK_U(s);
    }
    return 0;
}
