// Fuzzes what the stations read of each other: the presence markers
// (<station>.VVV, held open by running programs), the common indexing lock
// BLOKUJ.ABC and the indexing markers INDE/ST_*.IND (both held while a
// station indexes), the server answer SERWER.YG and the station message
// PRZEKAZ.INF. The input is split as [n][marker][m][lock][rest]; bit 7 of
// the first byte makes the marker this station's own (a second start).
// The target works in a scratch directory of its own: give the corpus as an
// absolute path.
#include "core/background_tick.h"
#include "core/notices.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "core/who_works.h"
#include "fuzz/scratch_dir.h"
#include "sys/files.h"
#include "sys/share.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

using namespace torva;
namespace fs = std::filesystem;

namespace {

std::string_view take(std::string_view& in) {
    if (in.empty()) return {};
    std::size_t n = static_cast<unsigned char>(in[0]) & 0x7F;
    in.remove_prefix(1);
    n = std::min(n, in.size());
    std::string_view part = in.substr(0, n);
    in.remove_prefix(n);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path scratch = [] {
        const fs::path dir = torva::fuzz::make_scratch_dir("presence-fuzz");
        fs::current_path(dir);
        core::ustaw_komunikaty([](const std::vector<std::string>&) {});
        return dir;
    }();
    for (const auto& e : fs::directory_iterator(scratch)) fs::remove_all(e.path());
    core::RunState::reset();
    core::rs().STACJA = "_TEST1";
    core::rs().XSTACJA = "TEST1";

    std::string_view in(reinterpret_cast<const char*>(data), size);
    const bool own = !in.empty() && (static_cast<unsigned char>(in[0]) & 0x80);
    std::string_view marker = take(in);
    std::string_view lock = take(in);
    std::string_view rest = in;

    std::list<sys::OpenResult> held;
    auto hold = [&](const fs::path& p, std::string_view bytes) {
        fuzz::write_file(p, bytes);
        held.push_back(sys::open_file(p, sys::Access::Read, sys::Share::DenyWrite));
    };
    hold(own ? "_TEST1.VVV" : "ST_2.VVV", marker);
    hold("_KASA1.VVV", lock);
    hold("BLOKUJ.ABC", lock);
    fs::create_directory("INDE");
    hold("INDE/ST_KASA1.IND", lock);
    fuzz::write_file("SERWER.YG", rest);
    fuzz::write_file("PRZEKAZ.INF", rest);

    (void)core::pracujace_stacje(true);
    (void)core::kto_indeksuje();
    (void)core::INDEKSOWANIE("");
    (void)core::kto_pracuje_wiersze();
    std::string tresc(rest);
    if (core::do_pokazania(tresc, "TEST1")) (void)core::czytaj_przekaz(tresc);
    if (core::PRACUJE("JAN KOWALSKI")) core::zwolnij_obecnosc();
    return 0;
}
