/*
 * Packs files into ZIP archives and unpacks them, either through sys::zip or by starting a
 * separate unpacker program. Pasek draws the progress row of a PostepArchiwum and is fed by the
 * pack and unpack progress callbacks. Those callbacks also call the caller's per-file hook once
 * for each member. R_DCMPFILE unpacks into a per-station scratch folder that is emptied before and
 * after, then moves each wanted file into place with wstaw. Failures show a message box and come
 * back as numeric codes or as reason lines folded by powod_w_liniach.
 */
#include "core/archives.h"

#include "console/console.h"
#include "core/file_lines.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace zp = torva::sys::zip;

namespace {

// The progress row: reset to dots, then filled to the share done.
class Pasek {
public:
    // Keeps a reference, so the settings must outlive the bar. pokazane_ starts at -1 so the first
    // pokaz always draws.
    explicit Pasek(const PostepArchiwum& p) : p_(p) {}
    void zeruj() {
        if (p_.dlugosc <= 0) return;
        ekran().put(p_.wiersz, p_.kolumna, std::string(static_cast<std::size_t>(p_.dlugosc), '.'), kolor());
        pokazane_ = 0;
    }
    void pokaz(std::uint64_t zrobione, std::uint64_t razem) {
        if (p_.dlugosc <= 0) return;
        // Example: with dlugosc 20 and 3 of 12 bytes done, 3*20/12 gives 5 cells. A zero total
        // fills the whole row.
        int n = razem == 0 ? p_.dlugosc
                           : static_cast<int>(zrobione * static_cast<std::uint64_t>(p_.dlugosc) / razem);
        if (n == pokazane_) return;
        pokazane_ = n;
        // Only the first byte of the mark is used, and an empty mark falls back to an asterisk.
        std::string znak = p_.znak.empty() ? std::string("*") : p_.znak.substr(0, 1);
        std::string row;
        for (int i = 0; i < n; ++i) row += znak;
        ekran().put(p_.wiersz, p_.kolumna, row, kolor());
        console::console().refresh();
    }

private:
    static console::Screen& ekran() { return console::console().screen(); }
    console::Attr kolor() const { return console::parse_colour(p_.kolor.empty() ? "W/N" : p_.kolor); }
    const PostepArchiwum& p_;
    int pokazane_ = -1;
};

// Removes each entry but not the folder itself. Errors are swallowed through the error code.
void oproznij(const fs::path& folder) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) sys::remove_tree(e.path(), ec);
}

}  // namespace

std::vector<std::string> powod_w_liniach(std::string_view tekst) {
    constexpr std::size_t kSzerokosc = 70, kLinii = 3;
    std::string t(tekst);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    // Trailing blanks and line ends are trimmed first, so the line kept is the last one with text.
    if (const std::size_t nl = t.find_last_of('\n'); nl != std::string::npos) t.erase(0, nl + 1);
    std::vector<std::string> w;
    std::size_t at = 0;
    while (w.size() < kLinii) {
        while (at < t.size() && t[at] == ' ') ++at;
        if (at >= t.size()) break;
        std::size_t dl = std::min(kSzerokosc, t.size() - at);
        // Folded at the last blank that fits; a word longer than a line is cut.
        if (at + dl < t.size() && t[at + dl] != ' ') {
            const std::size_t spacja = t.rfind(' ', at + dl);
            if (spacja != std::string::npos && spacja > at) dl = spacja - at;
        }
        std::string linia = t.substr(at, dl);
        while (!linia.empty() && linia.back() == ' ') linia.pop_back();
        w.push_back(std::move(linia));
        at += dl;
    }
    return w;
}

namespace {

fs::path folder_roboczy() {
    // Without a station name a fixed fallback name is used.
    std::string stacja = rs().STACJA.empty() ? std::string("_333") : rs().STACJA;
    return sys::resolve_path(stacja + ".ROZ");
}

// Copies the file into a new file of the target folder and gives it the
// target's name in one step.
bool wstaw(const fs::path& zrodlo, const fs::path& cel) {
    fs::path folder = cel.parent_path().empty() ? fs::path(".") : cel.parent_path();
    fs::path nowy;
    try {
        // The .NEW file is made in the target's own folder, so the rename stays within that
        // folder.
        sys::File f = sys::create_unique(folder, ".", 8, ".NEW");
        nowy = f.path();
        std::ifstream in(zrodlo, std::ios::binary);
        if (!in) throw std::runtime_error("open " + zrodlo.string());
        std::vector<char> buf(1 << 16);
        std::uint64_t offset = 0;
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            std::streamsize n = in.gcount();
            if (n <= 0) break;
            f.write_at(offset, buf.data(), static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        if (in.bad()) throw std::runtime_error("read " + zrodlo.string());
        f.sync();
        f.close();
        sys::fault_point("R_DCMPFILE:nowy_plik", cel);
        if (FRENAME_(nowy, cel) != 0) throw std::runtime_error("rename");
        return true;
    } catch (const std::exception&) {
        std::error_code ec;
        // On any failure the partial copy is removed.
        if (!nowy.empty()) sys::remove_file(nowy, ec);
        return false;
    }
}

}  // namespace

std::string haslo_archiwum() {
    // A setting that is set but empty is returned as it is, unlike program_z_ustawien, which
    // treats empty as unset.
    const char* v = std::getenv("TORVA_HASLO_ARCHIWUM");
    return v ? std::string(v) : std::string("Tulm58");
}

int R_CMPFILE(const std::vector<std::string>& maski, std::string_view archiwum, const PostepArchiwum& postep,
              std::string_view haslo, const KazdyPlik& kazdy) {
    std::vector<zp::PackItem> pliki;
    for (const std::string& maska : maski) {
        // Each mask splits into a folder and a filename pattern, and the folder prefixes every
        // path found. A mask without a folder lists the current directory but keeps relative
        // paths.
        fs::path m = sys::normalize_path(maska);
        fs::path folder = m.parent_path();
        for (const sys::DirEntry& e : sys::list_files(folder.empty() ? fs::path(".") : folder,
                                                      m.filename().string()))
            pliki.push_back({e.name, folder / e.name});
    }
    return spakuj_pliki(pliki, archiwum, postep, haslo, kazdy);
}

int spakuj_pliki(const std::vector<zp::PackItem>& pliki, std::string_view archiwum, const PostepArchiwum& postep,
                 std::string_view haslo, const KazdyPlik& kazdy) {
    Pasek pasek(postep);
    // Starts at the largest size_t so the first callback counts as a new file. On each new file
    // the bar is reset and kazdy is called once.
    std::size_t biezacy = static_cast<std::size_t>(-1);
    auto progress = [&](std::size_t i, const std::string& nazwa, std::uint64_t done, std::uint64_t total) {
        if (i != biezacy) {
            biezacy = i;
            pasek.zeruj();
            if (kazdy) kazdy(nazwa);
        }
        pasek.pokaz(done, total);
    };
    try {
        zp::pack(sys::normalize_path(archiwum), pliki, haslo, progress);
    } catch (const zp::ZipError& e) {
        // Only ZipError becomes a code: a create failure gives 3 and anything else gives 4. Other
        // exceptions leave the function.
        if (e.failure() == zp::Failure::Create) {
            KOMUNIK({std::string("BŁĄD TWORZENIA PLIKU KOMPRESJI"_mz)});
            return 3;
        }
        KOMUNIK({std::string("BŁĄD KOMPRESJI"_mz)});
        return 4;
    }
    return 0;
}

int R_DCMPFILE(std::string_view archiwum, const std::vector<std::string>& nazwy, std::string_view cel,
               const PostepArchiwum& postep, std::string_view haslo, const KazdyPlik& kazdy) {
    fs::path plik = sys::resolve_path(sys::normalize_path(archiwum));
    if (!sys::file_exists(plik)) {
        KOMUNIK({"BRAK PLIKU DO ROZPAKOWANIA !"});
        return 5;
    }
    // Emptied first so files of an earlier run are not taken for members of this archive.
    fs::path folder = folder_roboczy();
    sys::make_directories(folder);
    oproznij(folder);

    Pasek pasek(postep);
    std::size_t biezacy = static_cast<std::size_t>(-1);
    std::vector<std::string> rozpakowane;
    try {
        std::uint64_t razem = 0;
        for (const zp::Member& m : zp::list(plik)) razem += m.size;
        // wczesniej sums the bytes of finished members, and ostatni holds the current member's
        // last count. Example: members of 100 and 50 bytes give razem 150. When the second starts,
        // wczesniej becomes 100, and 25 bytes into it the bar shows 125 of 150.
        std::uint64_t wczesniej = 0, ostatni = 0;
        pasek.zeruj();
        rozpakowane = zp::unpack(plik, folder, haslo,
                                 [&](std::size_t i, const std::string& nazwa, std::uint64_t done, std::uint64_t) {
                                     if (i != biezacy) {
                                         biezacy = i;
                                         wczesniej += ostatni;
                                         if (kazdy) kazdy(nazwa);
                                     }
                                     ostatni = done;
                                     pasek.pokaz(wczesniej + done, razem);
                                 });
    } catch (const zp::ZipError& e) {
        oproznij(folder);
        // An archive that will not open gives 2. Any other failure gives 4, with the library's
        // reason folded into at most three lines.
        if (e.failure() == zp::Failure::Open) {
            KOMUNIK({std::string("BŁĄD OTWARCIA PLIKU KOMPRESJI"_mz)});
            return 2;
        }
        std::vector<std::string> linie{std::string("BŁĄD DEKOMPRESJI"_mz)};
        for (std::string& l : powod_w_liniach(e.what())) linie.push_back(std::move(l));
        KOMUNIK(linie);
        return 4;
    }

    // The files to put in place: those any name or pattern of the list asks for.
    std::vector<std::string> wybrane;
    // Keeps each unpacked name that zp::wanted accepts, only once, comparing names with
    // sys::same_name.
    for (const std::string& n : rozpakowane)
        if (zp::wanted(n, nazwy) &&
            std::find_if(wybrane.begin(), wybrane.end(), [&](const std::string& w) { return sys::same_name(w, n); }) ==
                wybrane.end())
            wybrane.push_back(n);
    fs::path docelowy = cel.empty() ? fs::path(".") : sys::resolve_path(sys::normalize_path(cel));
    for (const std::string& n : wybrane) {
        // The first file that cannot be put in place stops the job with 4, and files placed before
        // it stay in the target.
        if (!wstaw(sys::resolve_path(folder / n), sys::resolve_path(docelowy / n))) {
            oproznij(folder);
            KOMUNIK({std::string("BŁĄD DEKOMPRESJI"_mz), n});
            return 4;
        }
    }
    oproznij(folder);
    return 0;
}

namespace {

bool blad_rozpakowania(const std::vector<std::string>& powod) {
    std::vector<std::string> linie{std::string("BŁĄD ROZPAKOWANIA !"_mz)};
    linie.insert(linie.end(), powod.begin(), powod.end());
    // Shows the title followed by the reason lines, and always returns false.
    KOMUNIK(linie, "GR+/R");
    return false;
}

std::string program_z_ustawien(const char* ustawienie, const char* domyslny) {
    const char* v = std::getenv(ustawienie);
    // An empty setting counts as unset, so the built-in name is used.
    return v && *v ? std::string(v) : std::string(domyslny);
}

}  // namespace

bool ROZPAKUJ(std::string_view polecenie) {
    const WynikRozpakowania w = rozpakuj_programem(polecenie);
    if (!w.ok) blad_rozpakowania(w.powod);
    return w.ok;
}

WynikRozpakowania rozpakuj_programem(std::string_view polecenie) {
    auto odmowa = [](std::vector<std::string> powod) { return WynikRozpakowania{false, std::move(powod)}; };
    // Needs two blanks. The text before the second one is not used, and everything after it is
    // passed on. Example: for "X 2 'A\B.ZIP',{'C.TXT'}" reszta is "'A\B.ZIP',{'C.TXT'}" and the
    // archive name is A\B.ZIP.
    std::size_t s1 = polecenie.find(' ');
    if (s1 == std::string_view::npos) return odmowa({"BRAK SPACJI 1."});
    std::size_t s2 = polecenie.find(' ', s1 + 1);
    if (s2 == std::string_view::npos) return odmowa({"BRAK SPACJI 2."});
    std::string reszta(polecenie.substr(s2 + 1));
    std::size_t przecinek = reszta.find(',');
    if (przecinek == std::string::npos) return odmowa({"BRAK PRZECINKA."});
    std::string nazwa = reszta.substr(0, przecinek);
    auto cudzyslow = [](char c) { return c == '\'' || c == '"'; };
    // One quote of either kind is stripped at each end, independently, so mismatched quotes go
    // too.
    if (!nazwa.empty() && cudzyslow(nazwa.front())) nazwa.erase(0, 1);
    if (!nazwa.empty() && cudzyslow(nazwa.back())) nazwa.pop_back();

    auto sciezka = sciezka_dysku(nazwa);
    if (!sciezka || !sys::file_exists(*sciezka))
        return odmowa({"BRAK PLIKU DO DEKOMPRESJI.", nazwa});
    fs::path plik = sys::resolve_path(*sciezka);
    int fd = ::open(plik.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return odmowa({std::string("BRAK MOŻLIWOSCI OTWARCIA PLIKU."_mz)});
    unsigned char poczatek[3];
    ssize_t n = ::read(fd, poczatek, 3);
    ::close(fd);
    if (n < 0) return odmowa({std::string("BRAK MOŻLIWOSCI OTWARCIA PLIKU."_mz)});
    if (n < 3) return odmowa({std::string("ZA MAŁO ZNAKÓW W PLIKU."_mz)});
    // P, K and byte 3 begin a ZIP local header; any other start selects the other unpacker.
    bool zip = poczatek[0] == 'P' && poczatek[1] == 'K' && poczatek[2] == 3;
    std::string program = zip ? program_z_ustawien("TORVA_SORVIK_B", "SORVIK_B.EXE")
                              : program_z_ustawien("TORVA_SORVIK_A", "SORVIK_A.EXE");
    try {
        // What the unpacker says on its way out (the refused member, a CRC
        // error) is the reason shown.
        sys::ProcessOptions o;
        o.capture_errors = true;
        // The unpacker gets "2" and reszta, with its error output captured. Any status other than
        // 0 returns the program, the status and the folded last line of that output.
        sys::ProcessResult r = sys::run_program({program, "2", reszta}, o);
        if (r.exit_code == 0) return {true, {}};
        std::vector<std::string> powod{program, "STATUS " + std::to_string(r.exit_code)};
        for (std::string& l : powod_w_liniach(r.output)) powod.push_back(std::move(l));
        return odmowa(powod);
    } catch (const std::exception&) {
        // Any exception while starting is reported as a missing program.
        return odmowa({"BRAK PROGRAMU", program});
    }
}

void pokaz_blad_rozpakowania(const std::vector<std::string>& powod) { blad_rozpakowania(powod); }

std::vector<std::string> R_CMPLIST() { return {}; }
std::string R_CMPSTR(std::string_view tekst) { return std::string(tekst); }
std::string R_DCMPSTR(std::string_view tekst) { return std::string(tekst); }

}  // namespace torva::core
