#include "store/backups.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/archives.h"
#include "core/date_dialog.h"
#include "core/disk_queries.h"
#include "core/diskette_drive.h"
#include "core/error_handler.h"
#include "core/file_lines.h"
#include "core/installation.h"
#include "core/key_functions.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "sys/zip.h"
#include "xbase/cdx_file.h"
#include "xbase/table.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <span>

namespace torva::store {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
using core::rs;

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view k) { return console::parse_colour(k); }

std::string data_ekranowa(sys::Date d) {
    return core::data_tekst(std::chrono::year_month_day{std::chrono::year{d.year},
                                                        std::chrono::month{static_cast<unsigned>(d.month)},
                                                        std::chrono::day{static_cast<unsigned>(d.day)}});
}

std::string dwie(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// --- the station's record of POLSKA.DBF ------------------------------------------

std::string upper8(std::string_view s) { return core::pad_right(core::mz_upper(core::ALLTRIM(s)), 8); }

// Opens POLSKA.DBF in a free area and finds the station's record (nothing
// when the table does not open or has no record of the station).
xbase::Table* rekord_stacji(bool zablokuj) {
    core::obszary().select(0);
    if (!core::OTWORZ_DBF("POLSKA", true, 5)) return nullptr;
    xbase::Table* t = core::obszary().table();
    int f = t->field_index("STANOWISKO");
    if (f < 0) return nullptr;
    const std::string wlasna = upper8(rs().XSTACJA);
    for (t->go_top(); !t->eof(); t->skip())
        if (upper8(t->raw(f)) == wlasna) {
            if (zablokuj && !core::CHRON_REK(5)) return nullptr;
            return t;
        }
    // A station without its record gets one when it is to write its settings.
    if (!zablokuj || !core::APPEND_B(5)) return nullptr;
    t->set_text(f, wlasna);
    return t;
}

struct UstawieniaKopii {
    std::string kopie;
    int ile_dni = 7;
};

std::optional<UstawieniaKopii> ustawienia_kopii() {
    UstawieniaKopii u;
    xbase::Table* t = rekord_stacji(false);
    if (t) {
        int k = t->field_index("KOPIE"), d = t->field_index("ILE_DNI");
        if (k >= 0) u.kopie = core::ALLTRIM(t->raw(k));
        if (d >= 0) u.ile_dni = static_cast<int>(t->number(d));
    }
    core::obszary().close();
    if (u.ile_dni <= 0) u.ile_dni = 7;
    return u;
}

// --- names of the daily copies ------------------------------------------------------

// The file inside a daily copy that makes it incomplete: the tables it lacks.
constexpr const char* kNiepelna = "NIEPELNA.TXT";

std::string nazwa_dnia(sys::Date d) { return "K_" + std::to_string(d.year) + dwie(d.month) + "." + dwie(d.day); }

// "K_<yyyymm>.<dd>" -> the day; nothing for any other name.
std::optional<sys::Date> dzien_kopii(std::string_view nazwa) {
    if (nazwa.size() != 11 || (nazwa.substr(0, 2) != "K_" && nazwa.substr(0, 2) != "k_") || nazwa[8] != '.')
        return std::nullopt;
    return sys::Date::parse(std::string(nazwa.substr(2, 6)) + std::string(nazwa.substr(9, 2)));
}

// The daily copies of a location, oldest first (the names sort by date).
std::vector<std::string> kopie_dzienne(const fs::path& lokalizacja) {
    std::vector<std::string> out;
    for (const sys::DirEntry& e : sys::list_files(lokalizacja, "K_*", sys::Entries::Directories))
        if (dzien_kopii(e.name)) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

fs::path nowy_katalog(const fs::path& gdzie, std::string_view nazwa) {
    for (int i = 0;; ++i) {
        fs::path p = gdzie / ("." + std::string(nazwa) + "." + std::to_string(::getpid()) + "_" + std::to_string(i));
        if (fs::create_directory(p)) return p;
    }
}

void flush_dir(const fs::path& dir) {
    sys::fault_point("zapis", dir);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw sys::SysError("open the directory", dir, errno);
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    // Some file systems cannot flush a directory; its entries stand.
    if (rc != 0 && e != EINVAL && e != EROFS) throw sys::SysError("flush the directory", dir, e);
}

// Gives the new directory the day's name; an earlier copy of that day goes
// only once the new one holds the name.
void na_miejsce(const fs::path& nowy, const fs::path& cel) {
    std::error_code ec;
    fs::path stary;
    if (fs::exists(cel, ec)) {
        stary = nowy_katalog(cel.parent_path(), cel.filename().string() + ".old");
        sys::remove_file(stary, ec);
        sys::rename_replace(cel, stary);
    }
    sys::rename_replace(nowy, cel);
    flush_dir(cel.parent_path());
    if (!stary.empty()) sys::remove_tree(stary, ec);
}

// --- the progress box ---------------------------------------------------------------

struct Okno {
    core::SavedArea zapis;
    int wiersz = 8;
    Okno(std::string_view tytul1, std::string_view tytul2) : zapis(core::SAVE_EK(7, 18, 15, 61)) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(7, 18, 14, 59, o);
        core::SROD(8, tytul1, {"W+/B"});
        if (!tytul2.empty()) core::SROD(9, tytul2, {"W+/B"});
        ekran().put(12, 29, std::string(20, '.'), kol("W/B"));
    }
    ~Okno() { core::REST_EK(zapis); }
    void plik(std::string_view nazwa) {
        ekran().fill({10, 20, 10, 57}, ' ', kol("W+/B"));
        ekran().put(10, 26, "PLIK " + std::string(nazwa), kol("GR+/B"));
        console::console().refresh();
    }
    void pasek(std::size_t zrobione, std::size_t razem) {
        int n = razem == 0 ? 20 : static_cast<int>(zrobione * 20 / razem);
        ekran().put(12, 29, std::string(static_cast<std::size_t>(n), '\xDB'), kol("GR+/B"));
        console::console().refresh();
    }
};

// --- packing a directory's tables -----------------------------------------------------

// Takes a copy of the table under its file lock into `do_`; false when the
// table could not be opened or locked.
bool migawka(const fs::path& tabela, const fs::path& do_) {
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "KOPIA_TABELI";
    bool ok = false;
    try {
        if (core::OTWORZ_DBF(tabela.string(), true, 5, o) && core::CHRON_DBF(5)) {
            // A scratch copy for the archive: nobody needs it after a power cut.
            sys::copy_replace(tabela, do_, sys::Flush::Cached);
            ok = true;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (core::obszary().table()) core::ODBLOK();
    core::obszary().close();
    return ok;
}

// What a copy takes besides the tables lying in the root or a shop folder:
// the tables and files of their sub-folders and the files that hold their
// settings, each under its path in the folder (restored to the same place).
// A table among them is taken under its file lock like the others.
constexpr std::string_view kDodatkiGlowne[] = {
    "INSTALACJA.TXT", "KOLEKTOR.CFG", "CZAS_PAR.QL", "KODY_P.QL", "CENOWKI.QL", "LOGO.QL",  "D_CENA.QL",
    "ETYKIETY.QL",    "WYDR_WIN.QL",  "CENNIK_P.QL", "PELDAR.QZT", "SPIS.QZT",  "PASEK.QZT", "PT630.QL",
};
constexpr std::string_view kDodatkiSklepu[] = {
    "REMANENT/*.REM", "GRAFIKA/*.DBF", "TOWARY/*.DBF", "T*.IN", "VESTRAN.QL",
};

bool tabela_dbf(std::string_view nazwa) {
    return nazwa.size() > 4 && sys::same_name(nazwa.substr(nazwa.size() - 4), ".DBF");
}

// Packs the tables of `katalog` and the extras found by the masks into
// `archiwum`; the tables that could not be taken go into `pominiete`. False
// when the archive was not written.
bool spakuj(const fs::path& katalog, const fs::path& archiwum, Okno& okno, std::vector<std::string>& pominiete,
            std::span<const std::string_view> dodatki) {
    fs::path robocze = nowy_katalog(archiwum.parent_path(), "TABELE");
    struct Sprzatanie {
        fs::path p;
        ~Sprzatanie() {
            std::error_code ec;
            sys::remove_tree(p, ec);
        }
    } sprzatanie{robocze};
    std::vector<sys::zip::PackItem> pliki;
    auto tabela = [&](const std::string& wzgledna) {
        okno.plik(wzgledna);
        fs::path kopia = robocze / wzgledna;
        if (kopia.has_parent_path()) sys::make_directories(kopia.parent_path());
        if (migawka(katalog / wzgledna, kopia)) {
            pliki.push_back({wzgledna, kopia});
        } else {
            fs::path nazwa = katalog == fs::path(".") ? fs::path(wzgledna) : katalog.filename() / wzgledna;
            pominiete.push_back(nazwa.string());
        }
    };
    for (const sys::DirEntry& e : sys::list_files(katalog, "*.DBF")) tabela(e.name);
    for (std::string_view maska : dodatki) {
        const fs::path m(maska);
        const std::string folder = m.parent_path().string();
        for (const sys::DirEntry& e : sys::list_files(katalog / folder, m.filename().string())) {
            const std::string wzgledna = folder.empty() ? e.name : folder + "/" + e.name;
            if (tabela_dbf(e.name)) tabela(wzgledna);
            else pliki.push_back({wzgledna, katalog / wzgledna});
        }
    }
    return core::spakuj_pliki(pliki, archiwum.string(), {}, {}, [&](const std::string& n) { okno.plik(n); }) == 0;
}

fs::path katalog_sklepu(int numer) { return sys::resolve_path("S_" + std::to_string(numer)); }

// --- the history ----------------------------------------------------------------------------

// The scrambling of a history record: each byte moved by its position.
std::string szyfruj(std::string_view jawny) {
    std::string s(jawny);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) + 7 * i + 13);
    return s;
}
std::string odszyfruj(std::string_view zaszyfrowany) {
    std::string s(zaszyfrowany);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) - 7 * i - 13);
    return s;
}

constexpr std::size_t kHistoriaMax = 100;

fs::path plik_historii(std::string_view katalog) {
    return sys::resolve_path(sys::normalize_path(std::string(katalog) + "INFO_KOP/INFO_KOP.QL"));
}

int sekundy(std::string_view hhmmss) {
    if (hhmmss.size() < 8) return 0;
    auto d = [&](std::size_t i) { return (hhmmss[i] - '0') * 10 + (hhmmss[i + 1] - '0'); };
    return d(0) * 3600 + d(3) * 60 + d(6);
}

std::string hhmmss(int s) {
    if (s < 0) s += 24 * 3600;
    return dwie(s / 3600) + ":" + dwie(s / 60 % 60) + ":" + dwie(s % 60);
}

// --- the restore: every part unpacked beside its place, then switched as one unit

// The tags of an index file; nothing when it does not open.
std::vector<xbase::CdxTagSpec> tagi_indeksu(const fs::path& cdx) {
    try {
        xbase::CdxOpenOptions o;
        o.read_only = true;
        return xbase::CdxFile::open(cdx.string(), o)->tags();
    } catch (const std::exception&) {
        return {};  // a damaged index: the indexing makes it again
    }
}

// The journal of the restore is in the root; its unit is named so.
constexpr const char* kJednostkaOdtworzenia = "ODTWORZ";
constexpr std::string_view kRobocze = "ODTWORZENIE";

// A part of the copy unpacked into a scratch folder inside the folder it
// restores (one file system: each file takes its place by a rename).
struct Rozpakowana {
    fs::path cel, robocze;
    std::string nazwa;
    std::vector<std::string> pliki;  // relative to both folders, the indexes built among them
    std::vector<fs::path> usuwane;   // files of `cel` that go: an index the restored table does not get
    bool bez_indeksu = false;
    ~Rozpakowana() {
        std::error_code ec;
        if (!robocze.empty()) sys::remove_tree(robocze, ec);
    }
    Rozpakowana() = default;
    Rozpakowana(const Rozpakowana&) = delete;
    Rozpakowana& operator=(const Rozpakowana&) = delete;
};

// Scratch folders of restores whose process is gone.
void usun_porzucone(const fs::path& cel) {
    const std::string przedrostek = "." + std::string(kRobocze) + ".";
    std::error_code ec;
    for (auto& e : fs::directory_iterator(cel, ec)) {
        const std::string n = e.path().filename().string();
        if (n.compare(0, przedrostek.size(), przedrostek) != 0 || !e.is_directory()) continue;
        const long pid = std::atol(n.c_str() + przedrostek.size());
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        sys::remove_tree(e.path(), ec);
    }
}

// The data of a file on the disk; a file that cannot be brought there is
// an error (a full or failing disk).
void na_dysk(const fs::path& p) {
    sys::fault_point("zapis", p);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw sys::SysError("open to bring to disk", p, errno);
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    if (rc != 0) throw sys::SysError("fsync", p, e);
}

// Unpacks the archive into a scratch folder inside `cel` and builds there
// the index of each table whose place has one (with the tags it has; an
// index set aside by a restore of an earlier version gives them too). The
// tree is not touched. False after "BŁĄD DEKOMPRESJI".
bool rozpakuj(const fs::path& archiwum, const fs::path& cel, Rozpakowana& r, Okno& okno) {
    r.cel = cel;
    r.robocze = nowy_katalog(cel, kRobocze);
    try {
        r.pliki = sys::zip::unpack(archiwum, r.robocze, {}, {}, true);
    } catch (const std::exception&) {
        core::KOMUNIK({std::string("BŁĄD DEKOMPRESJI"_mz)});
        return false;
    }
    core::zarejestruj_funkcje_kluczy();
    std::vector<std::string> indeksy;
    for (const std::string& n : r.pliki) {
        if (!tabela_dbf(n)) continue;
        okno.plik(n);
        fs::path cdx = sys::resolve_path(cel / n);
        cdx.replace_extension(".CDX");
        cdx = sys::resolve_path(cdx);
        const fs::path odlozony = cdx.parent_path() / ("." + cdx.filename().string() + ".ODTW");
        const bool jest = sys::file_exists(cdx), byl_odlozony = sys::file_exists(odlozony);
        if (byl_odlozony) r.usuwane.push_back(odlozony);
        if (!jest && !byl_odlozony) continue;  // a table without an index
        const auto tagi = tagi_indeksu(jest ? cdx : odlozony);
        bool zbudowany = false;
        if (!tagi.empty()) {
            try {
                auto o = xbase::Table::open(r.robocze / n, {.shared = false, .open_index = false});
                if (!o.table) throw std::runtime_error("open " + n);
                o.table->begin_index_rebuild();
                for (const auto& tag : tagi) {
                    xbase::TagOptions to;
                    to.condition = tag.for_expr;
                    to.unique = tag.unique;
                    to.descending = tag.descending;
                    o.table->create_tag(tag.name, tag.key_expr, to);
                }
                o.table->finish_index_rebuild();
                o.table->close();
                indeksy.push_back(fs::path(n).replace_extension(".CDX").string());
                zbudowany = true;
            } catch (const std::exception&) {
            }
        }
        // Never the index of the table it replaced: without a new one the
        // table is left for the indexing.
        if (!zbudowany) {
            r.bez_indeksu = true;
            if (jest) r.usuwane.push_back(cdx);
        }
    }
    r.pliki.insert(r.pliki.end(), indeksy.begin(), indeksy.end());
    for (const std::string& n : r.pliki) na_dysk(r.robocze / n);
    return true;
}

// Puts every unpacked file in its place as one unit of work journalled in
// the root: each file the restore replaces (or makes, or removes) is kept
// in the journal as it is, then the new files take their names. A process
// stopped part way leaves a journal whose undo gives every file back, so
// the tree is as before the restore or, once the unit ended, as after it.
// False after "BŁĄD DEKOMPRESJI" with the file (everything given back).
bool przelacz(std::vector<std::unique_ptr<Rozpakowana>>& czesci, Okno& okno) {
    std::unique_ptr<core::Jednostka> jednostka;
    std::string plik;
    try {
        jednostka = core::Jednostka::zacznij(sys::resolve_path("."), kJednostkaOdtworzenia);
        for (const auto& c : czesci) {
            for (const std::string& n : c->pliki) {
                // A folder the copy brings that the tree lacks (a fresh tree)
                // is made first: the unit names its journal in the folder of
                // each file it covers, so that a station there finds it.
                plik = n;
                sys::make_directories(sys::resolve_path(c->cel / n).parent_path());
                jednostka->obejmij_plik(sys::resolve_path(c->cel / n));
            }
            for (const fs::path& u : c->usuwane) jednostka->obejmij_plik(u);
        }
        // What the journal keeps reaches the disk before the first file moves.
        na_dysk(jednostka->plik());
        // The indexes of the tables replaced go first and the new ones come
        // last: a table is never left, even before the undo, with an index
        // of other rows than its own.
        for (const auto& c : czesci) {
            for (const std::string& n : c->pliki)
                if (sys::same_name(fs::path(n).extension().string(), ".CDX")) {
                    plik = n;
                    sys::remove_file(sys::resolve_path(c->cel / n));
                }
            for (const fs::path& u : c->usuwane) {
                plik = u.filename().string();
                sys::remove_file(u);
            }
        }
        std::vector<fs::path> katalogi;
        for (const auto& c : czesci) {
            for (const std::string& n : c->pliki) {
                plik = n;
                okno.plik(n);
                const fs::path docelowy = sys::resolve_path(c->cel / n);
                sys::make_directories(docelowy.parent_path());
                sys::fault_point("ODTWORZ_KOPIE:nowy_plik", docelowy);
                sys::rename_replace(c->robocze / n, docelowy);
                if (std::find(katalogi.begin(), katalogi.end(), docelowy.parent_path()) == katalogi.end())
                    katalogi.push_back(docelowy.parent_path());
            }
        }
        for (const fs::path& k : katalogi) flush_dir(k);
        jednostka->zakoncz();
    } catch (const std::exception&) {
        // Everything given back (an undo that fails is logged, and its
        // journal stays: the next restore gives the files back first); the
        // cause goes to the error journal.
        jednostka.reset();
        core::zapisz_blad(core::blad_z_wyjatku(std::current_exception()));
        core::KOMUNIK({std::string("BŁĄD DEKOMPRESJI"_mz), plik});
        return false;
    }
    return true;
}

}  // namespace

// --- the daily copy ---------------------------------------------------------------------------

bool KOPIUJ_NA_DYSK() {
    core::Wykonywana w("KOPIUJ_NA_DYSK", __LINE__);
    auto u = ustawienia_kopii();
    if (!u || u->kopie.empty()) {
        core::KOMUNIK({"Nie wskazano lokalizacji", "kopii na dysku"});
        return false;
    }
    auto lokalizacja = core::sciezka_dysku(u->kopie, "KOPIE (POLSKA.DBF)");
    std::error_code ec;
    if (lokalizacja) {
        try {
            sys::make_directories(*lokalizacja);
            lokalizacja = sys::resolve_path(*lokalizacja);
        } catch (const std::exception&) {
            lokalizacja.reset();
        }
    }
    if (!lokalizacja || !fs::is_directory(*lokalizacja, ec)) {
        core::KOMUNIK({"Wskazana lokalizacja kopii", std::string("nie jest prawidłowa"_mz)});
        return false;
    }

    const std::string dzis = nazwa_dnia(sys::today());
    fs::path nowy = nowy_katalog(*lokalizacja, dzis);
    std::vector<std::string> pominiete;
    bool ok;
    {
        Okno okno("KOMPLET DANYCH", std::string("    DANE WSPÓLNE"_mz));
        ok = spakuj(".", nowy / "GLOWNE.QL", okno, pominiete, kDodatkiGlowne);
        const auto& sklepy = rs().LISTA_SKLEPOW;
        for (std::size_t i = 0; ok && i < sklepy.size(); ++i) {
            fs::path katalog = katalog_sklepu(sklepy[i].numer);
            if (!fs::is_directory(katalog, ec)) continue;
            std::string s = "S_" + std::to_string(sklepy[i].numer);
            core::SROD(9, core::pad_right(sklepy[i].nazwa, 30).substr(0, 30), {"W+/B"});
            fs::create_directory(nowy / s);
            ok = spakuj(katalog, nowy / s / (s + ".QL"), okno, pominiete, kDodatkiSklepu);
            okno.pasek(i + 1, sklepy.size());
        }
    }
    if (!ok) {
        sys::remove_tree(nowy, ec);
        core::KOMUNIK({std::string("Kopia danych nie została"_mz), "wykonana !!"});
        return false;
    }
    // An incomplete copy says so inside it, and never takes the place of a
    // complete copy of the same day.
    const fs::path cel = *lokalizacja / dzis;
    bool zostaje_pelna = false;
    try {
        if (!pominiete.empty()) {
            std::string lista;
            for (const std::string& p : pominiete) lista += p + "\r\n";
            sys::write_whole(nowy / kNiepelna, lista);
            zostaje_pelna = fs::is_directory(cel, ec) && !sys::file_exists(cel / kNiepelna);
        }
        if (zostaje_pelna) sys::remove_tree(nowy, ec);
        else na_miejsce(nowy, cel);
    } catch (const std::exception&) {
        sys::remove_tree(nowy, ec);
        core::KOMUNIK({std::string("Kopia danych nie została"_mz), "wykonana !!"});
        return false;
    }
    if (!pominiete.empty()) {
        std::vector<std::string> linie{"Kopia danych jest niekompletna.", std::string("Nie skopiowano (zbiory zajęte):"_mz)};
        for (std::size_t i = 0; i < pominiete.size() && i < 11; ++i) linie.push_back(pominiete[i]);
        if (zostaje_pelna) linie.push_back(std::string("Zostaje pełna kopia z tego dnia."_mz));
        core::KOMUNIK(linie);
        return false;
    }
    // Only now the older copies go: ILE_DNI of them stay besides today's.
    std::vector<std::string> starsze;
    for (const std::string& k : kopie_dzienne(*lokalizacja))
        if (!sys::same_name(k, dzis)) starsze.push_back(k);
    std::size_t zostaw = static_cast<std::size_t>(u->ile_dni);
    for (std::size_t i = 0; i + zostaw < starsze.size(); ++i) sys::remove_tree(*lokalizacja / starsze[i], ec);
    return true;
}

// --- the history -------------------------------------------------------------------------------

void dopisz_kopie(std::string_view katalog, char rodzaj, std::string_view start, std::string_view data_odtworzonej) {
    fs::path plik = plik_historii(katalog);
    sys::make_directories(plik.parent_path());
    if (!sys::file_exists(plik)) xbase::Table::create(plik, {{"POLE", 'C', 40, 0}}).table->close();
    int obszar = core::obszary().selected();
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "INFO_KOP";
    if (!core::OTWORZ_DBF(plik.string(), false, 5, o)) {
        core::obszary().select(obszar);
        return;
    }
    xbase::Table* t = core::obszary().table();
    std::uint32_t zywe = 0;
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted()) ++zywe;
    if (zywe >= kHistoriaMax) {
        for (t->go_top(); !t->eof() && zywe >= kHistoriaMax; t->skip())
            if (!t->deleted()) {
                t->delete_record();
                --zywe;
            }
        t->pack();
    }
    sys::DateTime teraz = sys::now();
    std::string rekord = std::string(1, rodzaj) + teraz.date.text() + teraz.time_text() +
                         core::pad_right(start, 8).substr(0, 8) + core::pad_right(data_odtworzonej, 8).substr(0, 8);
    t->append_blank();
    t->set_raw(0, szyfruj(core::pad_right(rekord, 40)));
    t->flush();
    core::obszary().close();
    core::obszary().select(obszar);
}

std::vector<std::string> POKAZ_KOPIE(std::string_view katalog, bool jako_lista) {
    std::vector<std::string> wiersze;
    fs::path plik = plik_historii(katalog);
    if (sys::file_exists(plik)) {
        auto o = xbase::Table::open(plik, {.shared = true, .read_only = true});
        if (o.table) {
            for (o.table->go_top(); !o.table->eof(); o.table->skip()) {
                if (o.table->deleted()) continue;
                std::string r = odszyfruj(o.table->raw(0));
                if (r.size() < 33) continue;
                char rodzaj = r[0];
                auto data = sys::Date::parse(r.substr(1, 8));
                if (!data) continue;
                std::string koniec = r.substr(9, 8), start = r.substr(17, 8);
                std::string odtworzona = core::ALLTRIM(r.substr(25, 8));
                bool odtworzenie = rodzaj == 'O';
                std::string w = data_ekranowa(*data);
                w = core::pad_right(w, 10).substr(0, 10) + " " + start + " " + hhmmss(sekundy(koniec) - sekundy(start)) +
                    "  " + (odtworzenie ? ' ' : rodzaj) + " " +
                    (odtworzenie && !odtworzona.empty() ? odtworzona : data->text());
                wiersze.push_back(w);
            }
        }
    }
    if (wiersze.empty()) {
        if (!jako_lista) core::KOMUNIK({"Brak danych o kopiach"});
        return wiersze;
    }
    if (!jako_lista) {
        core::SavedArea zapis = core::SAVE_EK(4, 18, 22, 62);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(4, 18, 21, 61, o);
        ekran().put(5, 20, "DNIA        O GODZ.  CZAS KOP.", kol("GR+/B"));
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = static_cast<int>(wiersze.size());
        console::list_chooser({6, 20, 20, 59}, wiersze, lo);
        core::REST_EK(zapis);
    }
    return wiersze;
}

// --- KOPIA_NOWA -----------------------------------------------------------------------------------

namespace {

// The backup directories of KOPIE.DBF found on drives C: to Z: (two at most).
std::vector<fs::path> katalogi_kopii(int& czas) {
    std::vector<fs::path> out;
    czas = 0;
    if (!sys::file_exists(sys::resolve_path("KOPIE.DBF"))) return out;
    auto o = xbase::Table::open(sys::resolve_path("KOPIE.DBF"), {.shared = true, .read_only = true});
    if (!o.table) return out;
    o.table->go_top();
    if (o.table->eof()) return out;
    int k = o.table->field_index("KATALOG"), c = o.table->field_index("CZAS");
    std::string katalog = k >= 0 ? core::ALLTRIM(o.table->raw(k)) : std::string();
    czas = c >= 0 ? static_cast<int>(o.table->number(c)) : 0;
    if (katalog.empty()) return out;
    for (char litera = 'C'; litera <= 'Z' && out.size() < 2; ++litera) {
        auto p = core::sciezka_dysku(std::string(1, litera) + ":\\KOPIE.QL\\" + core::ALLTRIM(rs().SYSTEM_) + "." + katalog);
        if (p && fs::is_directory(*p)) out.push_back(sys::resolve_path(*p));
    }
    return out;
}

bool tak_nie(int wiersz, std::string_view pytanie) {
    core::SROD(wiersz, pytanie, core::SrodStyle::Shadowed);
    for (;;) {
        int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') return true;
        if (k == 'N' || k == 'n' || k == key::Esc || k == key::F10) return false;
    }
}

// Keeps the newest `ile` archives (named by date, 8 digits) of a backup directory.
void zostaw_najnowsze(const fs::path& katalog, int ile, std::string_view poza = {}) {
    std::vector<std::string> archiwa;
    for (const sys::DirEntry& e : sys::list_files(katalog, "????????")) {
        if (!poza.empty() && e.name == poza) continue;
        if (sys::Date::parse(e.name)) archiwa.push_back(e.name);
    }
    std::sort(archiwa.begin(), archiwa.end());
    std::error_code ec;
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(ile, 0)) < archiwa.size(); ++i)
        sys::remove_file(katalog / archiwa[i], ec);
}

bool dosc_miejsca(const fs::path& katalog) {
    try {
        return sys::disk_space(katalog).free >= 2000000;
    } catch (const std::exception&) {
        return false;
    }
}

std::string dysk_katalogu(const fs::path& katalog) {
    for (const auto& [litera, dir] : rs().DYSKI) {
        std::error_code ec;
        auto rel = fs::relative(katalog, sys::resolve_path(dir), ec);
        if (!ec && !rel.empty() && *rel.begin() != "..") return std::string(1, litera) + ":";
    }
    return katalog.root_name().string();
}

// The diskette drive's directory (DYSK lines of the installation).
std::optional<fs::path> katalog_stacji(char litera) {
    auto it = rs().DYSKI.find(litera);
    if (it == rs().DYSKI.end()) return std::nullopt;
    return sys::resolve_path(it->second);
}

std::string trzy(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%03d", n);
    return b;
}

// The copy split into numbered parts over diskettes, each followed by its
// label file; the tables are released once the archive is made.
bool na_dyskietki(const fs::path& dir, std::string_view katalog, const std::string& start,
                  std::vector<sys::File>& trzymane) {
    const fs::path archiwum = dir / "KOPIA.PAK";
    std::error_code ec;
    {
        Okno okno("KOMPRESJA DANYCH", "");
        if (core::R_CMPFILE({(dir / "*.DBF").string()}, archiwum.string(), {}, {},
                            [&](const std::string& n) { okno.plik(n); }) != 0) {
            core::KOMUNIK({std::string("Kompresja danych nie przebiegła"_mz), "poprawnie"});
            return false;
        }
    }
    trzymane.clear();
    struct Usun {
        fs::path p;
        ~Usun() {
            std::error_code e;
            sys::remove_file(p, e);
        }
    } usun{archiwum};

    char litera = 'A';
    if (rs().DYSKI.count('B')) {
        core::KTORA_ST();
        if (rs().DROGA.empty()) return false;
        litera = rs().DROGA[0];
    }
    auto stacja = katalog_stacji(litera);
    if (!stacja) {
        core::KOMUNIK({std::string("Brak stacji dysków"_mz), std::string(1, litera) + ":"});
        return false;
    }
    const std::uint64_t rozmiar = fs::file_size(archiwum, ec);
    const std::uint64_t pojemnosc = core::M_DISKTOTAL(litera);
    std::uint64_t na_dysk = 1456000;
    std::string rodzaj = "1,44 MB ( 3\xAB )";
    if (pojemnosc <= 400000) {
        na_dysk = 362100;
        rodzaj = "360 kB ( 5\xAC )";
    } else if (pojemnosc <= 1300000) {
        na_dysk = 1212000;
        rodzaj = "1,2 MB ( 5\xAC )";
    }
    {
        core::SavedArea z = core::SAVE_EK(8, 18, 15, 62);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(8, 18, 14, 61, o);
        core::SROD(10, "PRZYGOTUJ " + std::to_string(rozmiar / na_dysk + 1) + " DYSK. " + rodzaj, {"GR+/B"});
        core::SROD(12, "ENTER Kopiowanie    ESC Rezygnacja", {"W+/B"});
        int k = 0;
        do k = console::console().wait_key(-1);
        while (k != key::Enter && k != key::Esc);
        core::REST_EK(z);
        if (k == key::Esc) return false;
    }

    std::ifstream in(archiwum, std::ios::binary);
    std::uint64_t zapisane = 0;
    int czesc = 1;
    const std::string system = core::pad_right(core::ALLTRIM(rs().SYSTEM_), 10).substr(0, 10);
    const std::string prefiks = core::pad_right(katalog, 8).substr(0, 8);
    while (zapisane < rozmiar || czesc == 1) {
        core::SavedArea z = core::SAVE_EK(8, 18, 15, 62);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(8, 18, 14, 61, o);
        core::SROD(10, std::string(" Włóż dyskietkę Nr "_mz) + std::to_string(czesc), {"GR+/B"});
        core::SROD(11, std::string("    do stacji \"") + litera + "\"", {"W+/B"});
        int k = 0;
        do k = console::console().wait_key(-1);
        while (k != key::Enter && k != key::Esc);
        core::REST_EK(z);
        if (k == key::Esc) {
            if (czesc > 1) core::KOMUNIK({"Ta kopia nie zawiera kompletu", "danych"});
            else core::KOMUNIK({std::string("Dane nie zostały skopiowane"_mz)});
            return false;
        }
        // The diskette of the previous part of this very copy is refused.
        if (czesc > 1) {
            std::ifstream l(sys::resolve_path(sys::normalize_path((*stacja / ("KOPIA" + trzy(czesc - 1) + ".")).string())),
                            std::ios::binary);
            std::string etykieta((std::istreambuf_iterator<char>(l)), {});
            if (etykieta.size() >= 31 && etykieta.substr(23, 8) == start) {
                core::KOMUNIK({std::string("Ta dyskietka była użyta"_mz),
                               "jako " + std::to_string(czesc - 1) + " w tym procesie kopiowania"});
                continue;
            }
        }
        {
            Okno okno("CZYSZCZENIE DYSKIETKI", "");
            for (auto& e : fs::recursive_directory_iterator(*stacja, ec))
                if (e.is_regular_file(ec)) sys::remove_file(e.path(), ec);
        }
        std::uint64_t wolne = core::FT_DSKFREE(litera) / 512 * 512;
        std::uint64_t rezerwa = czesc == 1 ? 104 : 64;
        std::uint64_t miejsce = wolne > rezerwa ? wolne - rezerwa : 0;
        std::uint64_t ile = std::min(miejsce, rozmiar - zapisane);
        try {
            sys::FileWriter out(*stacja / ("KOPIA." + trzy(czesc)), sys::WriteMode::Replace);
            std::vector<char> blok(30720);
            std::uint64_t zostalo = ile;
            while (zostalo > 0) {
                std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zostalo, blok.size()));
                in.read(blok.data(), static_cast<std::streamsize>(n));
                out.write(blok.data(), static_cast<std::streamsize>(n));
                zostalo -= n;
            }
            out.finish();
            zapisane += ile;
            bool ostatnia = zapisane >= rozmiar;
            sys::FileWriter lab(sys::resolve_path(sys::normalize_path((*stacja / ("KOPIA" + trzy(czesc) + ".")).string())),
                                sys::WriteMode::Replace);
            lab << system << prefiks << trzy(czesc) << (ostatnia ? "K" : "P") << " " << start
                << core::pad_left(std::to_string(rozmiar), 20);
            lab.finish();
            if (ostatnia) break;
        } catch (const std::exception&) {
            core::KOMUNIK({"Ta kopia nie zawiera kompletu", "danych"});
            return false;
        }
        ++czesc;
    }
    dopisz_kopie(katalog, 'D', start);
    return true;
}

}  // namespace

bool KOPIA_NOWA(std::string_view katalog, std::string_view kolor) {
    core::Wykonywana w("KOPIA_NOWA", __LINE__);
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    const std::string start = sys::time_text();
    int czas = 0;
    std::vector<fs::path> katalogi = katalogi_kopii(czas);
    std::string tlo = kolor.empty() ? std::string("BG") : std::string(kolor);
    ekran().fill({3, 10, 20, 69}, ' ', kol("N/" + tlo));
    core::SROD(4, " " + core::ALLTRIM(rs().SYSTEM_) + " ", core::SrodStyle::Shadowed);
    bool dyskietki = katalogi.empty();
    if (!dyskietki) {
        core::SROD(7, "   MOŻLIWOŚCI"_mz, core::SrodStyle::Shadowed);
        core::SROD(8, "KIEROWANIA KOPII", core::SrodStyle::Shadowed);
        std::vector<std::string> pozycje{std::string(" NA NOŚNIKI ZEWNĘTRZNE    "_mz),
                                         " " + core::pad_right(katalogi.front().string(), 25).substr(0, 25)};
        console::ListChooserOptions lo;
        lo.colours = "N/W,W+/R";
        lo.start = 2;
        int wybor = console::list_chooser({10, 25, 11, 52}, pozycje, lo);
        if (wybor == 0) return false;
        dyskietki = wybor == 1;
    }
    if (!tak_nie(14, "Tworzysz kopie zapasowe  ( T/N )")) return false;

    // Every table of the directory held exclusively for the whole copy.
    fs::path dir = katalog.empty() ? fs::path(".") : sys::resolve_path(sys::normalize_path(katalog));
    std::vector<sys::File> trzymane;
    auto tabele = sys::list_files(dir, "*.DBF");
    if (tabele.empty()) {
        core::KOMUNIK({"Brak danych do kopiowania"});
        return false;
    }
    for (const sys::DirEntry& e : tabele) {
        sys::OpenResult r = sys::open_file(dir / e.name, sys::Access::Read, sys::Share::Exclusive);
        if (r.status != sys::OpenStatus::Ok) {
            core::KOMUNIK({std::string("Ktoś pracuje na innym"_mz), "stanowisku !!", e.name});
            return false;
        }
        trzymane.push_back(std::move(r.file));
    }

    if (dyskietki) return na_dyskietki(dir, katalog, start, trzymane);

    const std::string nazwa = sys::today().text();
    const fs::path& pierwszy = katalogi.front();
    if (!dosc_miejsca(pierwszy)) {
        core::KOMUNIK({"Na dysku " + dysk_katalogu(pierwszy), std::string("jest zbyt mało miejsca !!"_mz)});
        return false;
    }
    {
        Okno okno("KOPIA DANYCH", "");
        if (core::R_CMPFILE({(dir / "*.DBF").string()}, (pierwszy / nazwa).string(), {}, {},
                            [&](const std::string& n) { okno.plik(n); }) != 0) {
            core::KOMUNIK({std::string("Kopia danych nie została"_mz), "wykonana !!"});
            return false;
        }
    }
    trzymane.clear();
    // The copy is whole: now the older ones go, CZAS - 1 of them kept besides it.
    zostaw_najnowsze(pierwszy, czas - 1, nazwa);
    if (katalogi.size() > 1) {
        const fs::path& drugi = katalogi[1];
        if (!dosc_miejsca(drugi)) {
            core::KOMUNIK({"Na dysku " + dysk_katalogu(drugi), std::string("jest zbyt mało miejsca !!"_mz)});
        } else {
            try {
                sys::copy_replace(pierwszy / nazwa, drugi / nazwa);
                zostaw_najnowsze(drugi, czas - 1, nazwa);
            } catch (const std::exception&) {
                core::KOMUNIK({std::string("NIE MOŻNA STWORZYĆ PLIKU DOCELOWEGO"_mz)});
            }
        }
    }
    dopisz_kopie(katalog, 'K', start);
    return true;
}

// --- settings --------------------------------------------------------------------------------------

int dni_historii() {
    std::ifstream in(sys::resolve_path("CZAS_PAR.QL"), std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    s = core::ALLTRIM(s);
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n > 0 ? n : 14;
}

void CZAS_HISTORII() {
    core::Wykonywana w("CZAS_HISTORII", __LINE__);
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(9, 24, 14, 55, o);
    ekran().put(10, 26, " OKRES PAMIĘTANIA PARAGONÓW "_mz, kol("GR+/B"));
    core::PODPO("Potwierdź / zmień ilość dni przechowywania paragonów"_mz);
    std::int64_t dni = dni_historii();
    std::vector<console::Field> pola{console::Field::numeric(12, 28, dni, 0, "@K 99999")};
    pola[0].label = " ILOŚĆ DNI"_mz;
    pola[0].valid = [&] { return dni > 7; };
    auto wynik = console::read_form(pola);
    if (wynik.saved && dni > 7) {
        std::string t = core::pad_left(std::to_string(dni), 5);
        sys::write_whole(sys::resolve_path("CZAS_PAR.QL"), t);
    }
    core::REST_EK(zapis);
}

void KOPIE_DANYCH() {
    core::Wykonywana w("KOPIE_DANYCH", __LINE__);
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    xbase::Table* t = rekord_stacji(true);
    if (!t) {
        core::obszary().close_all();
        core::REST_EK(zapis);
        return;
    }
    int fk = t->field_or_throw("KOPIE"), fd = t->field_or_throw("ILE_DNI");
    std::string kopie = t->text(fk);
    std::int64_t dni = static_cast<std::int64_t>(t->number(fd));
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(9, 14, 14, 65, o);
    std::vector<console::Field> pola{console::Field::character(11, 16, kopie, "@!"),
                                     console::Field::numeric(12, 16, dni, 0, "@Z 999")};
    pola[0].label = "  Lokalizacja kopii";
    pola[0].when = [] {
        core::PODPO("Wpisz lokalizację katalogu do przechowywania kopii danych"_mz);
        return true;
    };
    pola[0].valid = [&] {
        if (core::wychodzi_poza_dysk(core::ALLTRIM(kopie))) {
            core::sciezka_dysku(core::ALLTRIM(kopie), "KOPIE (POLSKA.DBF)");
            return false;
        }
        return true;
    };
    pola[1].label = "Ile dni zachować"_mz;
    pola[1].when = [] {
        core::PODPO("Określ ile dni mają być przechowywane kopie"_mz);
        return true;
    };
    pola[1].valid = [&] { return dni > 0; };
    auto wynik = console::read_form(pola);
    if (wynik.saved && dni > 0) {
        t->set_text(fk, core::ALLTRIM(kopie));
        t->set_number(fd, static_cast<double>(dni));
    }
    core::ODBLOK();
    core::obszary().close_all();
    core::REST_EK(zapis);
}

// --- the restore --------------------------------------------------------------------------------------

void ODTWORZ_KOPIE(const std::function<void()>& indeksuj) {
    core::Wykonywana w("ODTWORZ_KOPIE", __LINE__);
    auto u = ustawienia_kopii();
    if (!u || u->kopie.empty()) {
        core::KOMUNIK({"Brak wskazania lokalizacji", "kopii na dyskach"});
        return;
    }
    auto lokalizacja = core::sciezka_dysku(u->kopie, "KOPIE (POLSKA.DBF)");
    std::vector<std::string> kopie = lokalizacja ? kopie_dzienne(sys::resolve_path(*lokalizacja)) : std::vector<std::string>{};
    if (kopie.empty()) {
        core::KOMUNIK({"Brak kopii danych", "do odtworzenia"});
        return;
    }
    fs::path gdzie = sys::resolve_path(*lokalizacja);
    // A restore that a dead process left part way is undone first.
    core::odzyskaj_jednostki(sys::resolve_path("."));
    core::ZachowanyObszar zapis(0, 0, 24, 79);

    std::vector<std::string> wiersze;
    for (const std::string& k : kopie) {
        std::string czas = "        ";
        if (auto info = sys::file_info(gdzie / k)) czas = sys::local_time(info->modified).time_text();
        wiersze.push_back(" " + data_ekranowa(*dzien_kopii(k)) + " " + std::string("│"_mz) + czas);
    }
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(5, 27, 20, 52, o);
    ekran().put(6, 29, "DANE Z DNIA", kol("GR+/R"));
    ekran().put(6, 42, "GODZ", kol("GR+/R"));
    core::PODPO("ENTER:Odtworzenie danych z tego dnia   :F10:Rezygnacja z odtwarzania danych");
    console::ListChooserOptions lo;
    lo.colours = "W+/R,N/W";
    lo.start = static_cast<int>(wiersze.size());
    lo.window_row = std::min(static_cast<int>(wiersze.size()), 12) - 1;
    int wybor = console::list_chooser({8, 28, 19, 51}, wiersze, lo);
    if (wybor == 0) return;
    const std::string kopia = kopie[static_cast<std::size_t>(wybor - 1)];
    const fs::path zrodlo = gdzie / kopia;

    {
        core::SavedArea pyt = core::SAVE_EK(8, 18, 16, 63);
        core::RamkaOptions r;
        r.colour = "W+/R";
        r.shadow = true;
        core::RAMKA(8, 18, 15, 61, r);
        core::SROD(9, "ODTWARZANIE DANYCH Z KOPII ZAPASOWYCH", {"GR+/R"});
        core::SROD(11, std::string("Dane bieżące zostaną zastąpione"_mz), {"W+/R"});
        core::SROD(12, "danymi z kopii zapasowej.", {"W+/R"});
        core::SROD(14, std::string("Wykonać ( T/N )?"_mz), {"GR+/R"});
        int k = console::console().wait_key(-1);
        core::REST_EK(pyt);
        if (k != 'T' && k != 't') return;
    }

    // What the copy holds: the root's archive and the shops' directories.
    struct Czesc {
        fs::path archiwum;
        fs::path cel;
        std::string nazwa;
    };
    std::vector<Czesc> czesci;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(zrodlo, ec)) {
        std::string n = e.path().filename().string();
        if (n.empty() || n[0] == '.') continue;
        if (sys::same_name(n, "GLOWNE.QL") && e.is_regular_file()) {
            czesci.push_back({e.path(), ".", std::string("DANE WSPÓLNE"_mz)});
        } else if (e.is_directory() && sys::stays_below(n)) {
            fs::path a = sys::resolve_path(e.path() / (n + ".QL"));
            if (sys::file_exists(a)) czesci.push_back({a, sys::resolve_path(n), n});
        }
    }
    std::sort(czesci.begin(), czesci.end(), [](const Czesc& a, const Czesc& b) { return a.archiwum < b.archiwum; });

    // Every table the copy would replace must be free: nobody may work meanwhile.
    for (const Czesc& c : czesci) {
        try {
            for (const auto& m : sys::zip::list(c.archiwum)) {
                auto n = sys::zip::kept_path(m.name);
                if (!n || n->empty()) continue;
                fs::path tabela = sys::resolve_path(c.cel / *n);
                if (sys::file_exists(tabela) && sys::is_held(tabela)) {
                    core::KOMUNIK({std::string("Ktoś pracuje na innym"_mz), "stanowisku !!",
                                   (c.cel == "." ? fs::path(*n) : c.cel.filename() / *n).string()});
                    return;
                }
            }
        } catch (const std::exception&) {
            core::KOMUNIK({std::string("BŁĄD OTWARCIA PLIKU KOMPRESJI"_mz), c.archiwum.filename().string()});
            return;
        }
    }

    // Every part unpacked beside its place (the tree untouched), then all
    // of them switched in one unit: a restore stopped part way leaves the
    // tree as before it or as after it, never a mix of the two.
    std::vector<std::string> nieodtworzone, bez_indeksu;
    {
        Okno okno("   KOMPLET DANYCH", "");
        std::vector<std::unique_ptr<Rozpakowana>> rozpakowane;
        for (std::size_t i = 0; i < czesci.size(); ++i) {
            const Czesc& c = czesci[i];
            core::SROD(9, core::pad_right(c.nazwa, 30).substr(0, 30), {"W+/B"});
            sys::make_directories(c.cel);
            usun_porzucone(c.cel);
            try {
                sys::set_read_only(c.archiwum, false);
            } catch (const std::exception&) {
                // A copy on a read-only medium is read where it is.
            }
            auto r = std::make_unique<Rozpakowana>();
            r->nazwa = c.nazwa;
            if (!rozpakuj(c.archiwum, c.cel, *r, okno)) {
                nieodtworzone.push_back(c.nazwa);
                continue;
            }
            okno.pasek(i + 1, czesci.size());
            rozpakowane.push_back(std::move(r));
        }
        if (!nieodtworzone.empty()) {
            // A part that cannot be unpacked: nothing of the copy is put in place.
            nieodtworzone.clear();
            for (const Czesc& c : czesci) nieodtworzone.push_back(c.nazwa);
        } else if (!przelacz(rozpakowane, okno)) {
            for (const auto& r : rozpakowane) nieodtworzone.push_back(r->nazwa);
        } else {
            for (const auto& r : rozpakowane)
                if (r->bez_indeksu) bez_indeksu.push_back(r->nazwa);
        }
    }
    if (!nieodtworzone.empty()) {
        std::vector<std::string> linie{std::string("Nie odtworzono w całości:"_mz)};
        for (const std::string& n : nieodtworzone) linie.push_back(n);
        core::KOMUNIK(linie);
    }
    if (!bez_indeksu.empty()) {
        std::vector<std::string> linie{"Konieczne indeksowanie:"};
        for (const std::string& n : bez_indeksu) linie.push_back(n);
        core::KOMUNIK(linie);
    }
    if (indeksuj) indeksuj();
}

}  // namespace torva::store
