// Whatever a collector sends back: the receive of a dock page and of a PT630
// file read arbitrary bytes from the line into their bounded buffers.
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
#include <string>
#include <unistd.h>

namespace {

using namespace torva;
using fuzz::QuietScreen;
using fuzz::ReplayLink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("collector-fuzz"));
        return true;
    }();
    (void)in_scratch;
    if (size == 0) return 0;
    const bool dock = data[0] & 1;
    ReplayLink link(data + 1, size - 1);
    peldar::StepLog log;
    QuietScreen screen;
    peldar::Session s{link, log, screen, [](int) {}, {}, {}};
    if (dock)
        peldar::ODBIERZ_STRONE(s);
    else
        peldar::ODBIERZ_PLIK_U(s, "ARKUSZ.TXT", true);
    return 0;
}
