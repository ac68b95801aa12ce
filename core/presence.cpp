/*
 * Lets the stations of one working directory see each other through marker files that a running
 * program holds open. PRACUJE writes and holds this station's `<STACJA>.VVV` in a static file that
 * stays open until zwolnij_obecnosc; pracujace_stacje reads the other markers still held.
 * BLOKUJ.ABC serves as a shared indexing lock through the same write_and_hold step, and
 * INDEKSOWANIE scans a directory's INDE markers. A marker that erase_if_free can remove is treated
 * as stale, so a crashed station never blocks the others.
 */
#include "core/presence.h"

#include "console/console.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace torva::core {
namespace {

using namespace text::literals;

// An unopenable file leaves the stream empty, so the result is an empty string.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Cuts only at the last dot: "ST_3.VVV" gives "ST_3", "A.B.VVV" gives "A.B", and a name without a
// dot comes back whole.
std::string stem_of(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The presence marker held for the run.
sys::File& own_marker() {
    // Default-constructed and closed until PRACUJE moves the held marker in; being static, it
    // keeps the file open after PRACUJE returns.
    static sys::File f;
    return f;
}

// Writes `content` into the file and keeps it open with the share mode
// `keep`. Nothing when another holder has it.
std::optional<sys::File> write_and_hold(const std::filesystem::path& path, std::string_view content,
                                        sys::Share keep) {
    {
        // The exclusive open fails while another program holds the file, which is how a held
        // marker is detected. The writer is closed at the end of this block, before the reopen
        // below.
        auto w = sys::open_file(path, sys::Access::ReadWrite, sys::Share::Exclusive, true);
        if (w.status != sys::OpenStatus::Ok) return std::nullopt;
        // Truncate, write and sync, so a reader sees exactly `content` even if the old file was
        // longer.
        w.file.truncate(0);
        w.file.write_at(0, content);
        w.file.sync();
    }
    // An exclusive keep needs write access and the other modes open for reading only. This reopen
    // can still fail, which also gives nothing.
    auto r = sys::open_file(path, keep == sys::Share::Exclusive ? sys::Access::ReadWrite : sys::Access::Read, keep);
    if (r.status != sys::OpenStatus::Ok) return std::nullopt;
    return std::move(r.file);
}

// The marker's last write time serves as the start time of the station that wrote it; with no file
// info it is an empty string.
std::string marker_time(const std::filesystem::path& p) {
    auto info = sys::file_info(p);
    return info ? sys::local_time(info->modified).time_text() : std::string();
}

// The second start on a station: a red box at rows 10-15, columns 18-61, the
// tables closed, one key awaited (the program then ends).
void juz_uruchomiony(const std::vector<std::string>& lines) {
    // The tables are closed first, because the program ends after this message.
    obszary().close_all();
    if (!console::has_console()) {
        pokaz_komunikat(lines);
        return;
    }
    auto& s = console::console().screen();
    RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    SavedArea under = RAMKA(10, 18, 15, 61, o);
    auto a = console::parse_colour("W+/R");
    // At most four lines, on rows 11-14, each centred in the 42 inner columns: a 10-byte line
    // starts at column 19 + 16 = 35.
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
        const std::string& l = lines[i];
        s.put(11 + static_cast<int>(i), 19 + std::max(0, (42 - static_cast<int>(l.size())) / 2), l, a);
    }
    INKEY_TRAP(0);
    REST_EK(under);
}

}  // namespace

// Skips the own marker unless asked for, and skips every marker no program holds. Trailing CR and
// LF are stripped from the content.
std::vector<PracujacaStacja> pracujace_stacje(bool z_wlasna) {
    std::vector<PracujacaStacja> out;
    for (const auto& e : sys::list_files(".", "*.VVV")) {
        std::string stem = stem_of(e.name);
        if (!z_wlasna && sys::same_name(stem, rs().STACJA)) continue;
        if (!sys::is_held(e.name)) continue;
        std::string content = read_all(e.name);
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
        out.push_back({stem, content});
    }
    return out;
}

bool PRACUJE(std::string_view operator_name) {
    // The tree is on a local disk of the machine the stations log in to.
    // The mark is the server's word to the other stations: a link in its
    // place is read and written through by no one, named in a box, and the
    // station works on.
    std::string answer;
    bez_dowiazan([&] {
        const std::filesystem::path server = sys::resolve_path("SERWER.YG");
        // `answer` keeps what the file held before this start; the file is then reset to "NIE". An
        // "XP" is therefore seen by one start only, until something writes it again.
        if (auto t = sys::read_own_file(server)) answer = ALLTRIM(*t);
        if (answer != "NIE") sys::write_whole(server, "NIE");
    });
    std::filesystem::path mine = sys::resolve_path(rs().STACJA + ".VVV");
    // A held own marker means this station already runs. The box names the operator from the
    // marker's field 0, or shows only the time when the marker is empty.
    if (sys::file_exists(mine) && sys::is_held(mine)) {
        std::string content = read_all(mine);
        std::string op = ALLTRIM(CZESC(content, 0));
        std::string when = marker_time(mine);
        if (content.empty())
            juz_uruchomiony({"UWAGA", "System uruchomiono o godzinie " + when,
                             "Skorzystaj z poprzedniego uruchomienia", std::string("lub je wyłącz !"_mz)});
        else
            juz_uruchomiony({"Operator : " + op, std::string("uruchomił system o godzinie "_mz) + when,
                             "Skorzystaj z poprzedniego uruchomienia", std::string("lub je wyłącz !"_mz)});
        return false;
    }
    // Unless the server answered "XP", a running "ST_" station whose field 2 reads "XP" blocks
    // this start. Markers written by this function carry blanks there, so only markers written
    // some other way can match.
    if (answer != "XP") {
        for (const auto& s : pracujace_stacje()) {
            if (s.plik.size() < 3 || !sys::same_name(s.plik.substr(0, 3), "ST_")) continue;
            if (ALLTRIM(CZESC(s.tresc, 2)) == "XP") {
                pokaz_komunikat({"Praca na tym stanowisku", std::string("nie jest możliwa!"_mz),
                                 "Stanowisko z systemem XP", std::string("powinno współpracować"_mz),
                                 std::string("z serwerem też z systemem XP"_mz)});
                return false;
            }
        }
    }
    std::string content = std::string(operator_name) + ":N:  :";
    // DenyWrite lets the other stations read the content in pracujace_stacje while no one can
    // overwrite it.
    auto held = write_and_hold(mine, content, sys::Share::DenyWrite);
    if (!held) {
        pokaz_komunikat({"Skorzystaj z poprzedniego uruchomienia", std::string("lub je wyłącz !"_mz)});
        return false;
    }
    // Moved into the static holder so the marker stays held after this function returns.
    own_marker() = std::move(*held);
    return true;
}

// After the close, the next start can open the marker exclusively and so finds it stale.
void zwolnij_obecnosc() { own_marker().close(); }

// Does nothing when no lock is held. The path is taken before the close, and the file is erased
// only when no other program holds it by then.
void BlokadaIndeksowania::zwolnij() {
    if (!file_.is_open()) return;
    auto path = file_.path();
    file_.close();
    sys::erase_if_free(path);
}

std::optional<BlokadaIndeksowania> zablokuj_indeksowanie(std::string_view stacja) {
    auto held = write_and_hold(sys::resolve_path("BLOKUJ.ABC"), stacja, sys::Share::DenyWrite);
    if (!held) return std::nullopt;
    return BlokadaIndeksowania(std::move(*held));
}

// A successful erase means the lock was stale or absent. Otherwise the holder's content, the
// station name, is read, which DenyWrite allows.
std::optional<std::string> kto_indeksuje() {
    auto p = sys::resolve_path("BLOKUJ.ABC");
    if (sys::erase_if_free(p)) return std::nullopt;
    return ALLTRIM(read_all(p));
}

bool INDEKSOWANIE(std::string_view katalog) {
    // An empty `katalog` gives the "INDE" directory under the working directory.
    std::filesystem::path dir = sys::resolve_path(sys::normalize_path(std::string(katalog) + "INDE"));
    // Markers starting with the own station name are skipped. The first marker held by another
    // station ends the scan with the message.
    for (const auto& e : sys::list_files(dir, "ST_*.IND")) {
        if (!rs().STACJA.empty() && e.name.size() >= rs().STACJA.size() &&
            sys::same_name(e.name.substr(0, rs().STACJA.size()), rs().STACJA))
            continue;
        auto path = dir / e.name;
        if (sys::erase_if_free(path)) continue;  // stale: gone now
        pokaz_komunikat({"Stacja " + stem_of(e.name), "indeksuje dane"});
        return true;
    }
    return false;
}

}  // namespace torva::core
