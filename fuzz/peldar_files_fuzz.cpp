// Fuzzes the files PELDAR and PELDAR_U read: KOLEKTOR.CFG (the collector's
// port) and the source files of the send tasks (the team file, the goods
// base), cut into lines and framed for either collector. Checked: a line
// keeps its room; a dock line ends at its one CR (the dock takes any CR for
// the line's end); a PT630 frame is the text and its five framing bytes.
// The input is [n][KOLEKTOR.CFG][source file].
// The target works in a scratch directory of its own: give the corpus as an
// absolute path; the ports lead nowhere (TORVA_COM<n> is a missing device).
#include "fuzz/collector_fakes.h"
#include "fuzz/scratch_dir.h"
#include "programs/peldar/dock.h"
#include "programs/peldar/pt630.h"
#include "programs/peldar/source_file.h"
#include "programs/peldar/task.h"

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

void write(const char* p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool in_scratch = [] {
        std::filesystem::current_path(fuzz::make_scratch_dir("peldar-files-fuzz"));
        std::filesystem::create_directory("INFO");
        for (int n = 1; n <= 9; ++n) ::setenv(("TORVA_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
        return true;
    }();
    (void)in_scratch;
    if (size == 0) return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(in[0]), in.size() - 1);
    write("KOLEKTOR.CFG", in.substr(1, n));
    std::string_view source = in.substr(1 + n);
    write("BAZA.TXT", source);

    peldar::SourceFile file;
    if (!file.open("BAZA.TXT")) std::abort();
    std::string line;
    std::size_t lines = 0;
    while (file.next_line(line)) {
        if (line.size() > peldar::SourceFile::kLineRoom) std::abort();
        std::string framed = peldar::ZBUDUJ_LINIE(line);
        if (framed.empty() || framed.back() != '\r' || framed.find('\r') != framed.size() - 1) std::abort();
        std::string frame = peldar::ZBUDUJ_RAMKE_U(line);
        if (frame.size() != line.size() + 5) std::abort();
        if (++lines > source.size() + 1) std::abort();
    }
    file.close();

    QuietScreen screen;
    peldar::Surroundings env{screen, [](int) {}, [](const std::vector<std::string>&) { return std::string(); },
                             [](const std::vector<std::string>&) { return std::string(); }};
    peldar::ZADANIE_KOLEKTORA({"3", "2", "SYSTEM_SKLEP"}, env);
    peldar::ZADANIE_KOLEKTORA({"10"}, env);
    peldar::ZADANIE_KOLEKTORA_U({"3", "2", "SYSTEM_SKLEP"}, env);
    return 0;
}
