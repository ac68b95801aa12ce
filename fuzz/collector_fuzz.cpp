// Whatever a collector sends back: the receive of a dock page and of a PT630
// file read arbitrary bytes from the line into their bounded buffers.
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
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

// A line whose far end says the fuzzer's bytes and then falls silent.
class ReplayLink : public sys::SerialLink {
public:
    ReplayLink(const std::uint8_t* data, std::size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    sys::SerialIo read(std::string& out, std::size_t n) override {
        out = data_.substr(pos_, n);
        pos_ += out.size();
        return {out.size(), 0};
    }
    sys::SerialIo write(std::string_view b) override { return {b.size(), 0}; }
    int purge_input() override { return 0; }
    int set_speed(int) override { return 0; }
    int set_rts(bool) override { return 0; }
    int set_dtr(bool) override { return 0; }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

class QuietScreen : public peldar::Screen {
public:
    void message(std::string_view) override {}
    void at(int, int, std::string_view, bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "collector-fuzz-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        std::filesystem::current_path(dir);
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
