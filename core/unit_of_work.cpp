#include "core/unit_of_work.h"

#include "core/run_state.h"
#include "sys/error.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "sys/shared_counters.h"
#include "sys/write_watch.h"
#include "xbase/cdx_format.h"
#include "xbase/engine_log.h"
#include "xbase/table.h"
#include "xbase/unit_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <stdexcept>
#include <unordered_map>

namespace torva::core {

using namespace torva::text::literals;

// The journal is a row of records, each [kind][length, 4 bytes][bytes]
// [check, 4 bytes]; a record that does not check (the tail of a journal
// whose process died while writing it) ends the reading: the write it
// stood before was never made.
//   'H' the unit: name \0 station \0 process \0 owner's data
//   'F' a covered file: number (4), size at cover (8), path (older journals)
//   'G' a covered file: number (4), size at cover (8), device (8), inode (8),
//       path; an undo gives nothing back to another file under that path
//   'L' another name of the journal (a hard link) in a directory of a
//       covered file outside the journal's own: path
//   'P' a small file: exists (1), path \0 content
//   'B' bytes before a write: file number (4), offset (8), the bytes
//   'E' the size a covered file may reach in the unit: file number (4),
//       bound (8); written before a write that would pass the last one, so
//       that a file found larger after the unit's death was written by
//       someone else (each bound is an eighth beyond the write, at least
//       64 KiB: a growing file costs few records)
namespace {

constexpr char kNaglowek[] = "TORVA JEDNOSTKA 1\r\n";

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint64_t get(std::string_view s, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint32_t skrot(std::string_view a, std::string_view b) {
    std::uint32_t h = 2166136261u;
    for (std::string_view s : {a, b})
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

void rekord(std::string& out, char rodzaj, std::string_view tresc) {
    std::string glowa(1, rodzaj);
    put32(glowa, static_cast<std::uint32_t>(tresc.size()));
    out += glowa;
    out += tresc;
    put32(out, skrot(glowa, tresc));
}

struct Rekord {
    char rodzaj;
    std::string_view tresc;
};

// The records that check, in order.
std::vector<Rekord> rekordy(std::string_view j) {
    std::vector<Rekord> r;
    const std::size_t pocz = sizeof kNaglowek - 1;
    if (j.substr(0, pocz) != kNaglowek) return r;
    std::size_t at = pocz;
    while (at + 9 <= j.size()) {
        const std::uint64_t n = get(j, at + 1, 4);
        if (at + 5 + n + 4 > j.size()) break;
        const std::string_view glowa = j.substr(at, 5), tresc = j.substr(at + 5, n);
        if (get(j, at + 5 + n, 4) != skrot(glowa, tresc)) break;
        r.push_back({j[at], tresc});
        at += 5 + n + 4;
    }
    return r;
}

// The journal's writes and flushes pass the fault point of every write
// (sys/fault.h), where a test fails them as a full or failing disk would.
void pisz_fd(int fd, const std::string& b, const std::filesystem::path& p) {
    sys::fault_point("zapis", p);
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw sys::SysError("write the journal", p, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void sync_fd(int fd, const std::filesystem::path& p) {
    sys::fault_point("zapis", p);
    if (::fsync(fd) != 0) throw sys::SysError("fsync", p, errno);
}

void sync_katalog(const std::filesystem::path& katalog) {
    const int fd = ::open(katalog.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A path that a journal names, taken to the tree: the same path relative to
// the tree's root (the working directory), when by its names alone it lies
// there (the root itself: empty); nullopt when it lies elsewhere, climbs by
// "..", or holds a NUL. Whether its folders are folders and no links is for
// the open beneath the root (sys::open_beneath) to see.
std::optional<std::filesystem::path> w_drzewie(std::string_view sciezka) {
    if (sciezka.empty() || sciezka[0] != '/' || sciezka.find('\0') != std::string_view::npos) return std::nullopt;
    char b[4096];
    if (!::getcwd(b, sizeof b)) return std::nullopt;
    const std::string_view korzen = b;
    if (korzen == "/" || sciezka.substr(0, korzen.size()) != korzen) return std::nullopt;
    if (sciezka.size() > korzen.size() && sciezka[korzen.size()] != '/') return std::nullopt;
    std::filesystem::path w;
    for (const auto& czesc : std::filesystem::path(std::string(sciezka.substr(korzen.size())))) {
        const std::string s = czesc.string();
        if (s == "..") return std::nullopt;
        if (s.empty() || s == "." || s == "/") continue;
        w /= s;
    }
    return w;
}

std::map<std::string, Dokonczenie, std::less<>>& dokonczenia() {
    static std::map<std::string, Dokonczenie, std::less<>> m;
    return m;
}

std::function<void(const JednostkaOdzyskana&)>& zgloszenie() {
    static std::function<void(const JednostkaOdzyskana&)> f;
    return f;
}

// The journals of a directory: the names ending ".JRN" in any case.
std::vector<std::string> dzienniki_w(const std::filesystem::path& katalog) {
    std::vector<std::string> w;
    DIR* d = ::opendir(katalog.c_str());
    if (!d) return w;
    while (const dirent* e = ::readdir(d)) {
        const std::size_t n = std::strlen(e->d_name);
        if (n > 4 && e->d_name[n - 4] == '.' && std::toupper(static_cast<unsigned char>(e->d_name[n - 3])) == 'J' &&
            std::toupper(static_cast<unsigned char>(e->d_name[n - 2])) == 'R' &&
            std::toupper(static_cast<unsigned char>(e->d_name[n - 1])) == 'N')
            w.emplace_back(e->d_name, n);
    }
    ::closedir(d);
    std::sort(w.begin(), w.end());
    return w;
}

// The shared counter of a directory's journal names (sys/shared_counters.h):
// moved on after every name of a journal made or removed there, before the
// unit covers a file of the directory, so that a station that saw the
// directory without journals and finds the counter where it was knows,
// without a look at the directory, that no unit can cover a file of it.
std::uint64_t klucz_nazw(const struct stat& katalog) {
    return (std::uint64_t(katalog.st_dev) * 0x9E3779B97F4A7C15ULL) ^ std::uint64_t(katalog.st_ino);
}

// After a name made: every station watching the directory must hear of it,
// or the unit may not go on (SysError).
void nowa_nazwa(const struct stat& katalog) {
    if (sys::SharedCounters* c = sys::SharedCounters::of_group(katalog.st_gid)) c->move(klucz_nazw(katalog));
}

// After a name removed: a station that does not hear of it only looks at
// the directory more often than it needs to.
void zmiana_nazw(const struct stat& katalog) noexcept {
    try {
        nowa_nazwa(katalog);
    } catch (const std::exception& e) {
        xbase::log_line(e.what());
    }
}

void zmiana_nazw(const std::filesystem::path& katalog) noexcept {
    struct stat st {};
    if (::stat(katalog.c_str(), &st) == 0) zmiana_nazw(st);
}

// The lock of a directory's journals (flock of the directory itself): a
// unit takes it shared while it makes its journal, a station looking at
// whether a journal's process lives takes it shared, and an undo takes it
// exclusively in every directory that the unit's journal is named in. So a
// journal held by an undo at work is never taken for a living unit, and a
// journal just made is never taken for a dead one.
class BlokadaKatalogow {
public:
    BlokadaKatalogow(const std::set<std::filesystem::path>& katalogi, int tryb) {
        // A directory is known by its device and inode, however it is
        // spelled; they are locked in that order on every station, so that
        // no two undoes wait for each other.
        struct Kat {
            dev_t dev;
            ino_t ino;
            int fd;
            const std::filesystem::path* sciezka;
        };
        std::vector<Kat> k;
        for (const auto& s : katalogi) {
            // A folder of the tree is reached from the root without a link;
            // the one a caller names outside it (its own), as it is named.
            const auto w = w_drzewie(s.native());
            const int fd = w ? sys::open_beneath(*w, O_RDONLY | O_DIRECTORY)
                             : ::open(s.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;  // gone: nothing of it to guard
            struct stat st {};
            if (::fstat(fd, &st) != 0) {
                ::close(fd);
                continue;
            }
            k.push_back({st.st_dev, st.st_ino, fd, &s});
        }
        std::sort(k.begin(), k.end(), [](const Kat& a, const Kat& b) {
            return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
        });
        for (std::size_t i = 0; i < k.size(); ++i) {
            if (i > 0 && k[i].dev == k[i - 1].dev && k[i].ino == k[i - 1].ino) {
                ::close(k[i].fd);  // the same directory under another name
                continue;
            }
            fds_.push_back(k[i].fd);
            while (::flock(k[i].fd, tryb) != 0) {
                if (errno == EINTR) continue;
                const int e = errno;
                for (std::size_t j = i + 1; j < k.size(); ++j) ::close(k[j].fd);
                zwolnij();
                throw sys::SysError("lock the journals of", *k[i].sciezka, e);
            }
        }
    }
    ~BlokadaKatalogow() { zwolnij(); }
    BlokadaKatalogow(const BlokadaKatalogow&) = delete;
    BlokadaKatalogow& operator=(const BlokadaKatalogow&) = delete;

private:
    void zwolnij() {
        for (const int fd : fds_) ::close(fd);  // the lock goes with the descriptor
        fds_.clear();
    }
    std::vector<int> fds_;
};

// Inside the guard or an undo: the tables that a finisher opens do not look
// for dead units again.
thread_local int g_w_strazy = 0;
struct WStrazy {
    WStrazy() { ++g_w_strazy; }
    ~WStrazy() { --g_w_strazy; }
};

}  // namespace

struct Jednostka::Stan final : xbase::TableCover {
    struct Plik {
        dev_t dev;
        ino_t ino;
        std::uint32_t numer;
        std::uint64_t rozmiar;  // at cover
        std::filesystem::path sciezka;
        std::map<std::uint64_t, std::uint64_t> zachowane;  // [from, to) kept already
        bool zapisany = false;  // written in the unit
        std::uint64_t granica = 0;  // the last bound journalled ('E')
    };
    std::filesystem::path katalog, plik;
    sys::File dziennik;  // held exclusively while the unit lives
    dev_t dev_dziennika = 0;
    ino_t ino_dziennika = 0;
    // The journal's other names, in directories of covered files outside
    // its own, by directory.
    std::map<std::filesystem::path, std::filesystem::path> lacza;
    std::vector<std::pair<dev_t, ino_t>> nazwane;  // directories holding a name of it
    std::vector<Plik> pliki;
    std::uint32_t nastepny = 0;
    bool zakonczona = false;
    bool do_utrwalenia = false;  // covers written, not yet on disk: before the next covered write
    std::string bufor;
    // The covered tables open in this process: on the unit's failure they
    // are abandoned before the undo and take the files again after it.
    std::vector<xbase::Table*> tabele;
    // The unit failed (a write of a covered file or of the journal, an
    // error its owner ended it with): nothing more of it reaches the
    // files, and it is undone at the first chance (porzuc()).
    bool zepsuta = false;
    std::exception_ptr blad;  // the first failure, told again to a write after it
    void nazwij_w(const std::filesystem::path& kat);
    void usun_dziennik();
    void zepsuj(std::exception_ptr e) {
        zepsuta = true;
        if (!blad) blad = std::move(e);
    }
    [[noreturn]] void powtorz_blad() const;
    // The one abort path: every covered table abandoned (nothing it holds
    // is written), the journal undone and removed, then the tables take
    // the files again. Throws when the undo cannot be done: the journal
    // then stays for the next look, let go by this process.
    void porzuc();
    // The tables no longer covered.
    void odczep() noexcept {
        for (xbase::Table* t : tabele)
            if (t->cover() == this) t->set_cover(nullptr);
        tabele.clear();
    }
    void closing(xbase::Table& t, bool failed) override;
    void closed(xbase::Table& t) noexcept override { std::erase(tabele, &t); }
    bool failed() const noexcept override { return zepsuta && !zakonczona; }
    // What each descriptor writes, learnt at its first write and kept until
    // it is closed: the number of the covered file in pliki, kNic for
    // another file, kNieznany not learnt yet.
    static constexpr int kNic = -1, kNieznany = -2;
    std::vector<int> deskryptory;

    int plik_deskryptora(int fd) {
        if (fd < 0) return kNic;
        const auto i = static_cast<std::size_t>(fd);
        if (i < deskryptory.size() && deskryptory[i] != kNieznany) return deskryptory[i];
        struct stat st {};
        if (::fstat(fd, &st) != 0) return kNic;
        int n = kNic;
        for (std::size_t k = 0; k < pliki.size(); ++k)
            if (pliki[k].dev == st.st_dev && pliki[k].ino == st.st_ino) n = static_cast<int>(k);
        if (i >= deskryptory.size()) deskryptory.resize(i + 1, kNieznany);
        deskryptory[i] = n;
        return n;
    }

    void dopisz(const std::string& b, bool na_dysk) {
        try {
            pisz_fd(dziennik.fd(), b, plik);
            if (na_dysk) sync_fd(dziennik.fd(), plik);
        } catch (...) {
            zepsuj(std::current_exception());
            throw;
        }
    }
    // The bytes of [od, do_) of the file not kept yet go to the journal
    // before the write.
    void przed(Plik& p, int fd, std::uint64_t od, std::uint64_t do_) {
        do_ = std::min(do_, p.rozmiar);
        if (od >= do_) return;
        bufor.clear();
        std::uint64_t at = od;
        auto it = p.zachowane.upper_bound(at);
        if (it != p.zachowane.begin()) {
            auto prev = std::prev(it);
            if (prev->second > at) at = prev->second;
        }
        while (at < do_) {
            if (it != p.zachowane.end() && it->first <= at) {
                at = std::max(at, it->second);
                ++it;
                continue;
            }
            const std::uint64_t koniec = it != p.zachowane.end() ? std::min(do_, it->first) : do_;
            std::string b;
            put32(b, p.numer);
            put64(b, at);
            const std::size_t n = static_cast<std::size_t>(koniec - at);
            const std::size_t glowa = b.size();
            b.resize(glowa + n);
            std::size_t done = 0;
            while (done < n) {
                const ssize_t r = ::pread(fd, b.data() + glowa + done, n - done, static_cast<off_t>(at + done));
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) throw sys::SysError("read before the write", p.sciezka, errno);
                if (r == 0) break;
                done += static_cast<std::size_t>(r);
            }
            b.resize(glowa + done);
            rekord(bufor, 'B', b);
            at = koniec;
        }
        if (!bufor.empty()) dopisz(bufor, false);
        // Merge [od, do_) into the kept ranges.
        std::uint64_t a = od, z = do_;
        auto lo = p.zachowane.upper_bound(a);
        if (lo != p.zachowane.begin() && std::prev(lo)->second >= a) --lo;
        auto hi = lo;
        while (hi != p.zachowane.end() && hi->first <= z) {
            a = std::min(a, hi->first);
            z = std::max(z, hi->second);
            ++hi;
        }
        p.zachowane.erase(lo, hi);
        p.zachowane.emplace(a, z);
    }
};

namespace {

std::mutex g_mutex;
Jednostka::Stan* g_otwarta = nullptr;
Jednostka* g_jednostka = nullptr;  // the object of g_otwarta

// A file is known by its device and inode, whichever descriptor writes it.
// The bound of a file that reaches `koniec`: an eighth beyond, at least 64 KiB.
std::uint64_t granica_do(std::uint64_t koniec) { return koniec + std::max<std::uint64_t>(64 * 1024, koniec / 8); }

std::string rekord_granicy(std::uint32_t numer, std::uint64_t granica) {
    std::string f, b;
    put32(f, numer);
    put64(f, granica);
    rekord(b, 'E', f);
    return b;
}

void obserwator(int fd, std::uint64_t offset, std::uint64_t length) {
    Jednostka::Stan* s = g_otwarta;
    if (!s || s->pliki.empty()) return;
    const int n = s->plik_deskryptora(fd);
    if (n < 0) return;
    // A unit that failed writes nothing more of its files: what its tables
    // still hold waits for the undo, which drops it.
    if (s->zepsuta) s->powtorz_blad();
    auto& p = s->pliki[static_cast<std::size_t>(n)];
    try {
        // The covers reach the disk before the first write they cover.
        if (s->do_utrwalenia) {
            sync_fd(s->dziennik.fd(), s->plik);
            s->do_utrwalenia = false;
        }
        p.zapisany = true;
        if (length != sys::kWriteToEnd && offset + length > p.granica) {
            p.granica = granica_do(offset + length);
            s->dopisz(rekord_granicy(p.numer, p.granica), false);
        }
        if (offset >= p.rozmiar) return;
        const std::uint64_t koniec = length == sys::kWriteToEnd ? p.rozmiar : offset + length;
        s->przed(p, fd, offset, koniec);
    } catch (...) {
        s->zepsuj(std::current_exception());
        throw;
    }
}

// A write, truncation or flush of a covered file that failed: the unit failed.
void niepowodzenie(int fd, int blad) {
    Jednostka::Stan* s = g_otwarta;
    if (!s) return;
    const int n = s->plik_deskryptora(fd);
    if (n < 0) return;
    s->zepsuj(std::make_exception_ptr(sys::SysError("write", s->pliki[static_cast<std::size_t>(n)].sciezka, blad)));
}

// A descriptor closed may come back as another file's.
void zamkniecie(int fd) {
    Jednostka::Stan* s = g_otwarta;
    if (s && fd >= 0 && static_cast<std::size_t>(fd) < s->deskryptory.size())
        s->deskryptory[static_cast<std::size_t>(fd)] = Jednostka::Stan::kNieznany;
}

void zamknij_obserwacje(Jednostka::Stan* s) {
    std::lock_guard<std::mutex> l(g_mutex);
    if (g_otwarta == s) {
        g_otwarta = nullptr;
        g_jednostka = nullptr;
        sys::set_write_watch(nullptr);
        sys::set_close_watch(nullptr);
        sys::set_fail_watch(nullptr);
    }
}

std::string czytaj(int fd) {
    std::string j;
    char b[65536];
    for (std::uint64_t at = 0;;) {
        const ssize_t n = ::pread(fd, b, sizeof b, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        j.append(b, static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return j;
}

// What a journal says of its unit, read without giving anything back.
struct Odczytana {
    std::string nazwa, stacja, dane;
    bool jest = false;
    bool sprzed_startu = false;  // last written before the machine's start
    std::vector<std::filesystem::path> nazwy;  // the journal's own names ('L')
};
Odczytana opis_dziennika(const std::string& j) {
    Odczytana o;
    for (const Rekord& k : rekordy(j)) {
        const std::string_view t = k.tresc;
        if (k.rodzaj == 'H') {
            o.jest = true;
            const std::size_t a = t.find('\0'), b = t.find('\0', a + 1), c = t.find('\0', b + 1);
            o.nazwa = std::string(t.substr(0, a));
            o.stacja = std::string(t.substr(a + 1, b - a - 1));
            o.dane = std::string(t.substr(c + 1));
        } else if (k.rodzaj == 'L') {
            o.nazwy.emplace_back(std::string(t));
        }
    }
    return o;
}

// The process a journal names in its head ('H', its first record), or 0.
pid_t proces_dziennika(int fd) {
    constexpr std::size_t pocz = sizeof kNaglowek - 1;
    char g[pocz + 5];
    if (::pread(fd, g, sizeof g, 0) != static_cast<ssize_t>(sizeof g) || std::memcmp(g, kNaglowek, pocz) != 0 ||
        g[pocz] != 'H')
        return 0;
    const std::uint64_t n = get(std::string_view(g, sizeof g), pocz + 1, 4);
    if (n > (std::uint64_t(1) << 20)) return 0;
    std::string j(pocz + 5 + static_cast<std::size_t>(n) + 4, '\0');
    if (::pread(fd, j.data(), j.size(), 0) != static_cast<ssize_t>(j.size())) return 0;
    const auto r = rekordy(j);
    if (r.empty() || r[0].rodzaj != 'H') return 0;
    const std::string_view t = r[0].tresc;
    const std::size_t a = t.find('\0'), b = a == std::string_view::npos ? a : t.find('\0', a + 1),
                      c = b == std::string_view::npos ? b : t.find('\0', b + 1);
    if (c == std::string_view::npos || c == b + 1) return 0;
    pid_t pid = 0;
    for (char z : t.substr(b + 1, c - b - 1)) {
        if (z < '0' || z > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (z - '0');
    }
    return pid;
}

// A pidfd of the process a living journal names; -1 when none can be had
// (a system without pidfds is not asked again).
int pidfd_dziennika(int fd) {
    static std::atomic<bool> bez_pidfd{false};
    if (bez_pidfd.load(std::memory_order_relaxed)) return -1;
    const pid_t pid = proces_dziennika(fd);
    if (pid <= 0) return -1;
    const int p = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (p < 0 && errno == ENOSYS) bez_pidfd.store(true, std::memory_order_relaxed);
    return p;
}

// --- the undo: a journal is outside input -------------------------------------
//
// Anyone who may write the tree may leave a file there in the journal's form,
// or change a living unit's journal, naming any file with any bytes. So
// nothing a journal says is acted on before all of it is checked, under the
// lock the undo holds: the form of every record, and every file named, which
// must lie below the tree's root by its names alone (a journal's paths are
// absolute, written through the root, which is the working directory) and be
// reached from the root without a link on the way or at its name
// (sys::open_beneath). A covered file must still be the unit's (a regular
// file with no other name, its device and inode those recorded, no larger
// than the unit could have made it); a write given back must lie within the
// size the file had at its cover. A small file is given back by a new file
// renamed over whatever stands under its name, or its name removed: a link
// there is replaced, never followed. A journal that fails any of this is
// undone in nothing and set aside (odloz()).

// Not undone as it stands: the journal is set aside, the reason told once.
struct Odrzucony : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name of the journal's set-aside form ("<name>.ODRZUCONY"): no look takes
// it for a journal again.
constexpr std::string_view kOdlozony = ".ODRZUCONY";

// What the undo gives back, read from a journal and checked.
struct Plan {
    struct Cel {
        std::string sciezka;
        std::filesystem::path wzgl;  // below the root
        std::uint64_t rozmiar = 0;
        bool ma_id = false;  // 'G': device and inode recorded ('F', an older journal: not)
        std::uint64_t dev = 0, ino = 0;
        std::uint64_t granica = 0;  // the last 'E' (0: none, an older journal)
        int fd = -1;
        bool brak = false;  // gone since: nothing to give back
    };
    struct Maly {
        std::string sciezka;
        std::filesystem::path wzgl;
        std::optional<std::string> tresc;  // nullopt: it was missing
        int kat = -1;                      // its folder, held
        bool brak_kat = false;             // the folder gone: nothing to remove
        bool stary = false;                // a file stands under the name now: its mode and group
        mode_t tryb = 0;
        gid_t grupa = 0;
    };
    struct Bajty {
        std::uint32_t numer;
        std::uint64_t at;
        std::string_view bajty;
    };
    std::map<std::uint32_t, Cel> cele;
    std::vector<Maly> male;
    std::vector<Bajty> zapisy;
    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() {
        for (auto& [n, c] : cele)
            if (c.fd >= 0) ::close(c.fd);
        for (auto& m : male)
            if (m.kat >= 0) ::close(m.kat);
    }
};

std::string opis_jednostki(const Odczytana& o) {
    return o.jest ? o.nazwa + " (" + o.stacja + ")" : std::string("bez nagłówka"_mz);
}

// The records of a journal, each checked for its form and every path it
// names for lying below the root; Odrzucony when one fails.
void czytaj_plan(std::string_view j, Plan& plan) {
    const auto r = rekordy(j);
    if (r.empty()) {
        // No record yet: a unit that died before its head reached the file
        // (nothing at all, or the file's mark) has nothing to give back.
        const std::string_view znak(kNaglowek, sizeof kNaglowek - 1);
        if (j.size() < znak.size() ? znak.substr(0, j.size()) != j : j.substr(0, znak.size()) != znak)
            throw Odrzucony(std::string("nie jest dziennikiem jednostki"_mz));
        return;
    }
    auto sciezka = [](std::string_view s, char rodzaj) {
        const auto w = w_drzewie(s);
        if (!w || w->filename().empty() || w->filename() == ".")
            throw Odrzucony(std::string("rekord ") + rodzaj + std::string(" wskazuje plik poza drzewem: "_mz) +
                            std::string(s.substr(0, s.find('\0'))));
        // A unit covers no journal: only 'L' names one.
        const std::string n = w->filename().string();
        if ((rodzaj != 'L') == (n.size() > 4 && sys::same_name(n.substr(n.size() - 4), ".JRN")))
            throw Odrzucony(std::string("rekord ") + rodzaj + std::string(" wskazuje zły plik: "_mz) + std::string(s));
        return *w;
    };
    std::set<std::string, std::less<>> male;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const char rodzaj = r[i].rodzaj;
        const std::string_view t = r[i].tresc;
        const std::string jaki = std::string("rekord ") + (rodzaj >= 0x20 && rodzaj < 0x7F ? std::string(1, rodzaj) : "?") +
                                 " nr " + std::to_string(i + 1);
        if ((i == 0) != (rodzaj == 'H')) throw Odrzucony(jaki + std::string(": głowa jednostki nie na początku"_mz));
        switch (rodzaj) {
            case 'H': {
                const std::size_t a = t.find('\0'), b = a == t.npos ? a : t.find('\0', a + 1),
                                  c = b == t.npos ? b : t.find('\0', b + 1);
                if (c == t.npos || c == b + 1 || c - b - 1 > 10 ||
                    !std::all_of(t.begin() + static_cast<long>(b) + 1, t.begin() + static_cast<long>(c),
                                 [](char z) { return z >= '0' && z <= '9'; }))
                    throw Odrzucony(jaki + std::string(": głowa bez nazwy, stacji lub procesu"_mz));
                break;
            }
            case 'F':
            case 'G': {
                const std::size_t glowa = rodzaj == 'F' ? 12 : 28;
                if (t.size() <= glowa) throw Odrzucony(jaki + std::string(": za krótki"_mz));
                Plan::Cel c;
                const auto numer = static_cast<std::uint32_t>(get(t, 0, 4));
                c.sciezka = std::string(t.substr(glowa));
                c.wzgl = sciezka(c.sciezka, rodzaj);
                c.rozmiar = get(t, 4, 8);
                if (rodzaj == 'G') {
                    c.ma_id = true;
                    c.dev = get(t, 12, 8);
                    c.ino = get(t, 20, 8);
                }
                if (!plan.cele.emplace(numer, std::move(c)).second)
                    throw Odrzucony(jaki + std::string(": plik nr "_mz) + std::to_string(numer) +
                                    std::string(" objęty drugi raz"_mz));
                break;
            }
            case 'E':
            case 'B': {
                if (rodzaj == 'E' ? t.size() != 12 : t.size() < 12) throw Odrzucony(jaki + std::string(": zła długość"_mz));
                const auto it = plan.cele.find(static_cast<std::uint32_t>(get(t, 0, 4)));
                if (it == plan.cele.end()) throw Odrzucony(jaki + std::string(": plik nieobjęty"_mz));
                const std::uint64_t v = get(t, 4, 8);
                if (rodzaj == 'E') {
                    it->second.granica = std::max(it->second.granica, v);
                    break;
                }
                // The unit keeps only bytes the file had at its cover.
                const std::uint64_t n = t.size() - 12;
                if (v > it->second.rozmiar || n > it->second.rozmiar - v)
                    throw Odrzucony(jaki + std::string(": bajty poza rozmiarem pliku "_mz) + it->second.sciezka);
                plan.zapisy.push_back({it->first, v, t.substr(12)});
                break;
            }
            case 'P': {
                const std::size_t z = t.size() < 2 ? t.npos : t.find('\0', 1);
                if (z == t.npos || (t[0] != '0' && t[0] != '1') || (t[0] == '0' && z + 1 != t.size()))
                    throw Odrzucony(jaki + std::string(": zły zapis małego pliku"_mz));
                Plan::Maly m;
                m.sciezka = std::string(t.substr(1, z - 1));
                m.wzgl = sciezka(m.sciezka, rodzaj);
                if (t[0] == '1') m.tresc = std::string(t.substr(z + 1));
                // Covered twice: the first record holds it as before the unit.
                if (male.insert(m.sciezka).second) plan.male.push_back(std::move(m));
                break;
            }
            case 'L':
                sciezka(t, rodzaj);
                break;
            default:
                throw Odrzucony(jaki + std::string(": nieznany rodzaj rekordu"_mz));
        }
    }
}

// A failure of the system that may pass (a failing or full disk, no
// descriptors left): the journal stays for the next look. Any other refusal
// of a name the journal gives (a link, a folder, no right to it) is the
// journal's: it would refuse every look the same.
bool przejsciowy(int e) {
    switch (e) {
        case EIO: case ENOMEM: case EMFILE: case ENFILE: case ENOSPC: case EDQUOT: case EAGAIN: case EBUSY:
        case ETXTBSY: case EROFS: case EINTR:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void nie_otwiera_sie(const std::string& sciezka, int e) {
    if (przejsciowy(e)) throw sys::SysError("open to undo", sciezka, e);
    if (e == ELOOP || e == EXDEV) throw Odrzucony(std::string("dowiązanie na drodze do pliku "_mz) + sciezka);
    throw Odrzucony(sciezka + ": " + std::strerror(e));
}

// Each file the plan names, opened and checked under the undo's lock; an
// error of the system (not of the journal) is a SysError: the journal then
// stays for the next look.
void sprawdz_pliki(Plan& plan, const Odczytana& o) {
    const std::string kto = opis_jednostki(o);
    for (auto& [n, c] : plan.cele) {
        c.fd = sys::open_beneath(c.wzgl, O_RDWR);
        if (c.fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                c.brak = true;
                continue;
            }
            nie_otwiera_sie(c.sciezka, errno);
        }
        struct stat st {};
        if (::fstat(c.fd, &st) != 0) throw sys::SysError("fstat", c.sciezka, errno);
        if (!S_ISREG(st.st_mode)) throw Odrzucony(std::string("nie jest zwykłym plikiem: "_mz) + c.sciezka);
        // A second name (a hard link) may lead out of the tree: no table has one.
        if (st.st_nlink != 1)
            throw Odrzucony(std::string("plik ma inne nazwy (dowiązanie twarde): "_mz) + c.sciezka);
        if (c.ma_id && (static_cast<std::uint64_t>(st.st_dev) != c.dev || static_cast<std::uint64_t>(st.st_ino) != c.ino))
            throw Odrzucony("plik " + c.sciezka + std::string(" jest innym plikiem niż ten, który objęła jednostka "_mz) + kto);
        // Larger than the unit could have made it: another writer got
        // there after its death. (After a restart of the machine the last
        // bound may not have reached the disk before the file's growth:
        // a journal from before the start is not held to it.)
        if (c.granica != 0 && !o.sprzed_startu && static_cast<std::uint64_t>(st.st_size) > c.granica)
            throw Odrzucony("plik " + c.sciezka + " ma " + std::to_string(st.st_size) +
                            std::string(" bajtów, więcej niż mogła zapisać jednostka "_mz) + kto + " (" +
                            std::to_string(c.granica) + std::string("); ktoś pisał do niego po niej"_mz));
    }
    for (auto& m : plan.male) {
        m.kat = sys::open_beneath(m.wzgl.parent_path(), O_RDONLY | O_DIRECTORY);
        if (m.kat < 0) {
            if ((errno == ENOENT || errno == ENOTDIR) && !m.tresc) {
                m.brak_kat = true;
                continue;
            }
            if (errno == ENOENT || errno == ENOTDIR)
                throw Odrzucony(std::string("brak folderu pliku "_mz) + m.sciezka);
            nie_otwiera_sie(m.sciezka, errno);
        }
        // The name can be given back in the folder (else every look would
        // stop at it).
        if (::faccessat(m.kat, ".", W_OK | X_OK, AT_EACCESS) != 0) nie_otwiera_sie(m.sciezka, errno);
        struct stat st {};
        if (::fstatat(m.kat, m.wzgl.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) throw Odrzucony(std::string("folder pod nazwą pliku "_mz) + m.sciezka);
            if (S_ISREG(st.st_mode)) {
                m.stary = true;
                m.tryb = st.st_mode & 07777;
                m.grupa = st.st_gid;
            }
        } else if (errno != ENOENT) {
            nie_otwiera_sie(m.sciezka, errno);
        }
    }
}

// A small file given back in its folder: a new file renamed over whatever
// stands under the name (a link is replaced, never followed), or the name
// removed when the file was missing.
void oddaj_maly(const Plan::Maly& m) {
    if (m.brak_kat) return;
    const std::string nazwa = m.wzgl.filename().string();
    sys::fault_point("zapis", m.sciezka);
    if (!m.tresc) {
        if (::unlinkat(m.kat, nazwa.c_str(), 0) != 0 && errno != ENOENT) throw sys::SysError("remove", m.sciezka, errno);
    } else {
        thread_local std::mt19937_64 los{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32)};
        std::string obok;
        int fd = -1;
        for (int k = 0; fd < 0; ++k) {
            obok = "." + nazwa + ".";
            for (int i = 0; i < 8; ++i) obok += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[los() % 36];
            fd = ::openat(m.kat, obok.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
            if (fd < 0 && (errno != EEXIST || k >= 100)) throw sys::SysError("create a file beside", m.sciezka, errno);
        }
        try {
            try {
                pisz_fd(fd, *m.tresc, m.sciezka);
                if (m.stary) {
                    if (::fchmod(fd, m.tryb) != 0) throw sys::SysError("set the permissions of", m.sciezka, errno);
                    if (::fchown(fd, static_cast<uid_t>(-1), m.grupa) != 0) {
                        // Only a member of the group may give it; the mode stands.
                    }
                }
                sync_fd(fd, m.sciezka);
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (::close(fd) != 0 && errno != EINTR) throw sys::SysError("close", m.sciezka, errno);
            sys::fault_point("zapis", m.sciezka);
            if (::renameat(m.kat, obok.c_str(), m.kat, nazwa.c_str()) != 0)
                throw sys::SysError("give back", m.sciezka, errno);
        } catch (...) {
            ::unlinkat(m.kat, obok.c_str(), 0);
            throw;
        }
    }
    ::fsync(m.kat);
}

// Gives back what the journal kept, all of it checked first (czytaj_plan,
// sprawdz_pliki): a journal that fails a check is Odrzucony and nothing has
// changed; a failure of the system on the way is thrown (the journal stays).
void cofnij_dziennik(const std::string& j, const Odczytana& o) {
    Plan plan;
    czytaj_plan(j, plan);
    sprawdz_pliki(plan, o);
    for (const Plan::Bajty& b : plan.zapisy) {
        const Plan::Cel& c = plan.cele.at(b.numer);
        if (c.brak) continue;
        std::size_t done = 0;
        while (done < b.bajty.size()) {
            const ssize_t n = ::pwrite(c.fd, b.bajty.data() + done, b.bajty.size() - done, static_cast<off_t>(b.at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw sys::SysError("undo a write of", c.sciezka, errno);
            done += static_cast<std::size_t>(n);
        }
    }
    for (auto& [n, c] : plan.cele) {
        if (c.brak) continue;
        struct stat st {};
        if (::fstat(c.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > c.rozmiar &&
            ::ftruncate(c.fd, static_cast<off_t>(c.rozmiar)) != 0)
            throw sys::SysError("undo the growth of", c.sciezka, errno);
        sync_fd(c.fd, c.sciezka);
    }
    for (const Plan::Maly& m : plan.male) oddaj_maly(m);
}

// The journal's names in the tree other than `znaleziona` (the name it was
// found by): its 'L' names that lie below the root, reached without a link.
std::vector<std::filesystem::path> nazwy_w_drzewie(const Odczytana& o) {
    std::vector<std::filesystem::path> w;
    for (const auto& n : o.nazwy)
        if (auto r = w_drzewie(n.native()); r && !r->filename().empty()) w.push_back(*r);
    return w;
}

// Removes the journal's names: those it lists that are still this journal
// (device and inode of `fd`), each in its folder reached from the root
// without a link, and `znaleziona`, the name it was found by.
void usun_nazwy(int fd, const Odczytana& o, const std::filesystem::path& znaleziona) {
    struct stat a {};
    if (::fstat(fd, &a) != 0) return;
    std::set<std::filesystem::path> katalogi;
    for (const auto& w : nazwy_w_drzewie(o)) {
        const int kat = sys::open_beneath(w.parent_path(), O_RDONLY | O_DIRECTORY);
        if (kat < 0) continue;
        struct stat b {};
        if (::fstatat(kat, w.filename().c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && b.st_dev == a.st_dev &&
            b.st_ino == a.st_ino && ::unlinkat(kat, w.filename().c_str(), 0) == 0) {
            ::fsync(kat);
            katalogi.insert(w.parent_path().empty() ? std::filesystem::path(".") : w.parent_path());
        }
        ::close(kat);
    }
    // The name it was found by, in the folder the station looked in (held,
    // so that what is looked at is what goes).
    if (!znaleziona.empty()) {
        try {
            const sys::HeldName h = sys::hold_parent(znaleziona);
            struct stat b {};
            if (!h.missing() && ::fstatat(h.dir(), h.name(), &b, AT_SYMLINK_NOFOLLOW) == 0 && b.st_dev == a.st_dev &&
                b.st_ino == a.st_ino && ::unlinkat(h.dir(), h.name(), 0) == 0) {
                sync_katalog(znaleziona.parent_path());
                katalogi.insert(znaleziona.parent_path());
            }
        } catch (const sys::SysError&) {
            // A link on the way: the name is not this journal's.
        }
    }
    for (const auto& k : katalogi) zmiana_nazw(k);
}

// A journal that cannot be undone as it stands: the name it was found by
// becomes "<name>.ODRZUCONY" (the first free of "_1", "_2"...), its other
// names in the tree go, and the log tells it once, naming both. Nothing of it
// is given back. Returns the new name.
std::filesystem::path odloz(int fd, const Odczytana& o, const std::filesystem::path& znaleziona,
                            const std::string& powod) {
    std::filesystem::path nowa;
    for (int k = 0;; ++k) {
        nowa = znaleziona;
        nowa += std::string(kOdlozony) + (k == 0 ? "" : "_" + std::to_string(k));
        if (sys::rename_no_replace(znaleziona, nowa)) break;
        if (k >= 100) throw sys::SysError("set aside the journal", znaleziona, EEXIST);
    }
    sync_katalog(znaleziona.parent_path());
    usun_nazwy(fd, o, {});
    zmiana_nazw(znaleziona.parent_path());
    xbase::log_line(std::string("Dziennik jednostki "_mz) + opis_jednostki(o) + " " + znaleziona.string() +
                    std::string(" odłożony jako "_mz) + nowa.filename().string() +
                    std::string(", nic z niego nie cofnięto: "_mz) + powod);
    return nowa;
}

// The folders a journal is named in: where it was found and its 'L' names
// that lie below the root (no other is locked or touched).
std::set<std::filesystem::path> katalogi_dziennika(const std::filesystem::path& p, const Odczytana& o) {
    std::set<std::filesystem::path> k{p.parent_path()};
    for (const auto& n : o.nazwy)
        if (w_drzewie(n.native())) k.insert(n.parent_path());
    return k;
}

}  // namespace

Jednostka::Jednostka(std::unique_ptr<Stan> s) : s_(std::move(s)) {}

std::unique_ptr<Jednostka> Jednostka::zacznij(const std::filesystem::path& katalog, std::string_view nazwa,
                                              std::string_view dane) {
    {
        std::lock_guard<std::mutex> l(g_mutex);
        if (g_otwarta) throw std::logic_error("a unit of work is open already");
    }
    auto s = std::make_unique<Stan>();
    s->katalog = std::filesystem::absolute(sys::resolve_path(katalog)).lexically_normal();
    // Before the journal is made: its first writes are the unit's too.
    sys::fault_point("jednostka:zaczynana", s->katalog);
    struct stat kat {};
    if (::stat(s->katalog.c_str(), &kat) != 0) throw sys::SysError("stat", s->katalog, errno);
    s->nazwane.emplace_back(kat.st_dev, kat.st_ino);
    {
        // Made and locked under the directory's journal lock: nobody looking
        // for dead units sees it unlocked.
        BlokadaKatalogow b({s->katalog}, LOCK_SH);
        s->dziennik = sys::create_unique(s->katalog, std::string(nazwa) + "_", 6, ".JRN");
        s->plik = s->dziennik.path();
        // The owner holds its journal exclusively while it lives (a station
        // looking at it holds it a moment: wait for that).
        while (::flock(s->dziennik.fd(), LOCK_EX) != 0)
            if (errno != EINTR) throw sys::SysError("lock", s->plik, errno);
        try {
            nowa_nazwa(kat);
        } catch (...) {
            // Unheard of, the journal would not be looked for: no unit.
            std::error_code ignored;
            sys::remove_file(s->plik, ignored);
            throw;
        }
    }
    struct stat st {};
    if (::fstat(s->dziennik.fd(), &st) != 0) throw sys::SysError("fstat", s->plik, errno);
    s->dev_dziennika = st.st_dev;
    s->ino_dziennika = st.st_ino;
    std::string b = kNaglowek;
    std::string h(nazwa);
    h += '\0';
    h += rs().XSTACJA;
    h += '\0';
    h += std::to_string(::getpid());
    h += '\0';
    h += dane;
    rekord(b, 'H', h);
    rekord(b, 'L', s->plik.string());
    try {
        s->dopisz(b, true);
    } catch (...) {
        // Not begun (a full disk): nothing written, no journal left behind.
        sys::fault_point("jednostka:cofanie", s->plik);
        std::error_code ignored;
        sys::remove_file(s->plik, ignored);
        zmiana_nazw(kat);
        throw;
    }
    sync_katalog(s->katalog);
    sys::fault_point("jednostka:zaczeta", s->plik);
    std::unique_ptr<Jednostka> j(new Jednostka(std::move(s)));
    {
        std::lock_guard<std::mutex> l(g_mutex);
        g_otwarta = j->s_.get();
        sys::set_write_watch(&obserwator);
        sys::set_close_watch(&zamkniecie);
        sys::set_fail_watch(&niepowodzenie);
        g_jednostka = j.get();
    }
    return j;
}

Jednostka::~Jednostka() {
    if (!s_ || s_->zakonczona) return;
    try {
        s_->porzuc();
    } catch (const Odrzucony&) {
        // Set aside and told already.
    } catch (const std::exception& e) {
        xbase::log_line(s_->plik.string() + ": " + e.what() + "; the journal stays for the next look");
    } catch (...) {
        xbase::log_line(s_->plik.string() + ": the undo failed; the journal stays for the next look");
    }
    zamknij_obserwacje(s_.get());
    s_->odczep();
}

const std::filesystem::path& Jednostka::plik() const { return s_->plik; }

Jednostka* Jednostka::otwarta() {
    std::lock_guard<std::mutex> l(g_mutex);
    return g_otwarta ? g_jednostka : nullptr;
}

void Jednostka::Stan::nazwij_w(const std::filesystem::path& kat) {
    struct stat kst {};
    if (::stat(kat.c_str(), &kst) != 0) throw sys::SysError("stat", kat, errno);
    for (const auto& [d, i] : nazwane)
        if (d == kst.st_dev && i == kst.st_ino) return;
    // The journal gets a name (a hard link: the same file, held by the same
    // lock) in the other directory, so that a station there finds the unit
    // as it finds the units of its own directory. The name is journalled
    // before it is made; an undo removes only names that are this journal.
    const std::string stem = plik.stem().string();
    for (int k = 0; k < 100; ++k) {
        const std::filesystem::path cel = kat / (k == 0 ? plik.filename().string() : stem + "_" + std::to_string(k) + ".JRN");
        std::string b;
        rekord(b, 'L', cel.string());
        dopisz(b, false);
        if (sys::link_no_replace(plik, cel)) {
            try {
                nowa_nazwa(kst);
            } catch (...) {
                std::error_code ignored;
                sys::remove_file(cel, ignored);
                throw;
            }
            lacza.emplace(kat, cel);
            nazwane.emplace_back(kst.st_dev, kst.st_ino);
            sync_katalog(kat);
            return;
        }
    }
    throw sys::SysError("name the journal in", kat, EEXIST);
}

void Jednostka::obejmij(xbase::Table& t) {
    if (t.shared() && !t.file_locked())
        throw std::logic_error("a unit covers a table held whole: " + t.path().string());
    if (s_->zepsuta) s_->powtorz_blad();
    if (t.cover() != s_.get()) {
        if (t.cover()) throw std::logic_error("the table is covered by another unit: " + t.path().string());
        t.set_cover(s_.get());
        s_->tabele.push_back(&t);
    }
    std::vector<std::filesystem::path> pliki{t.path()};
    if (t.has_production_index()) {
        // The production index: the table's name with ".CDX" (".cdx" beside ".dbf").
        const std::string ext = t.path().extension().string();
        const bool male = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
        pliki.push_back(sys::resolve_path(std::filesystem::path(t.path()).replace_extension(male ? ".cdx" : ".CDX")));
    }
    std::string b;
    for (std::size_t i = 0; i < pliki.size(); ++i) {
        const std::filesystem::path& sciezka = pliki[i];
        struct stat st {};
        if (::stat(sys::resolve_path(sciezka).c_str(), &st) != 0) throw sys::SysError("stat", sciezka, errno);
        bool jest = false;
        for (const auto& p : s_->pliki) jest = jest || (p.dev == st.st_dev && p.ino == st.st_ino);
        if (jest) continue;
        Stan::Plik p{st.st_dev, st.st_ino, s_->nastepny++, static_cast<std::uint64_t>(st.st_size),
                     std::filesystem::absolute(sys::resolve_path(sciezka)).lexically_normal(), {}};
        // Only a file of the tree is covered: an undo touches nothing else.
        if (!w_drzewie(p.sciezka.native())) throw sys::SysError("cover (outside the tree)", p.sciezka, EXDEV);
        s_->nazwij_w(p.sciezka.parent_path());
        // The index's count of the processes writing it is theirs, not the
        // unit's: it is never given back (a killed writer's count stays, and
        // the engine's next exclusive open builds the tags again, as always).
        if (i == 1) p.zachowane.emplace(xbase::cdx::kHdrWriters, xbase::cdx::kHdrWriters + 4);
        std::string f;
        put32(f, p.numer);
        put64(f, p.rozmiar);
        put64(f, static_cast<std::uint64_t>(p.dev));
        put64(f, static_cast<std::uint64_t>(p.ino));
        f += p.sciezka.string();
        rekord(b, 'G', f);
        p.granica = granica_do(p.rozmiar);
        b += rekord_granicy(p.numer, p.granica);
        s_->pliki.push_back(std::move(p));
        // A descriptor learnt as another file's may be this one's.
        s_->deskryptory.clear();
    }
    if (!b.empty()) {
        s_->dopisz(b, false);
        s_->do_utrwalenia = true;
    }
}

bool Jednostka::obejmuje(const xbase::Table& t) const {
    struct stat st {};
    if (::stat(sys::resolve_path(t.path()).c_str(), &st) != 0) return false;
    for (const auto& p : s_->pliki)
        if (p.dev == st.st_dev && p.ino == st.st_ino) return true;
    return false;
}

void Jednostka::obejmij_plik(const std::filesystem::path& plik) {
    if (s_->zepsuta) s_->powtorz_blad();
    const std::filesystem::path p = std::filesystem::absolute(sys::resolve_path(plik)).lexically_normal();
    // Only a file of the tree is covered: an undo touches nothing else.
    const auto w = w_drzewie(p.native());
    if (!w || w->filename().empty()) throw sys::SysError("cover (outside the tree)", p, EXDEV);
    s_->nazwij_w(p.parent_path());
    // Read without following a link: a link under the name is no file of the
    // unit's, and is kept as a name with nothing under it (an undo removes
    // whatever then stands there).
    std::string f;
    const int fd = sys::open_beneath(*w, O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
        sys::File plik_(fd, p);
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw sys::SysError("fstat", p, errno);
        if (!S_ISREG(st.st_mode)) throw sys::SysError("read to keep", p, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) throw sys::SysError("read to keep", p, EBUSY);
        f = "1" + p.string();
        f += '\0';
        f += czytaj(fd);
    } else if (errno == ENOENT || errno == ELOOP) {
        f = "0" + p.string();
        f += '\0';
    } else {
        throw sys::SysError("read to keep", p, errno);
    }
    std::string b;
    rekord(b, 'P', f);
    s_->dopisz(b, false);
    s_->do_utrwalenia = true;
}

// The journal's names go, the other directories' first: a kill between
// leaves the journal in its own directory, which an undo finds.
void Jednostka::Stan::usun_dziennik() {
    for (const auto& [kat, nazwa] : lacza) {
        std::error_code ignored;
        sys::remove_file(nazwa, ignored);
        sync_katalog(kat);
        zmiana_nazw(kat);
    }
    sys::remove_file(plik);
    sync_katalog(katalog);
    zmiana_nazw(katalog);
}

void Jednostka::zakoncz() {
    if (s_->zakonczona) return;
    // Anything of the unit that failed: undone, and the failure told.
    auto porzuc = [&](std::exception_ptr e) {
        s_->zepsuj(e);
        try {
            s_->porzuc();
        } catch (const Odrzucony&) {
            // Set aside and told already.
        } catch (const std::exception& u) {
            xbase::log_line(s_->plik.string() + ": " + u.what() + "; the journal stays for the next look");
        }
        std::rethrow_exception(e);
    };
    try {
        if (s_->zepsuta) s_->powtorz_blad();
        // What the covered tables hold reaches their files inside the unit,
        // the headers' counts too: a kill just past its end leaves no table
        // whose header counts fewer records than it holds.
        for (xbase::Table* t : std::vector<xbase::Table*>(s_->tabele)) t->commit_all();
    } catch (...) {
        porzuc(std::current_exception());
    }
    zamknij_obserwacje(s_.get());
    // Every written file's pages are sent to the disk at once, then each
    // is waited for: the disk takes them together instead of file by file.
    // A file that cannot be brought to disk (a failing or full disk) fails
    // the unit: it is undone and the error goes to its owner.
    std::vector<std::pair<int, const std::filesystem::path*>> fds;
    std::exception_ptr blad;
    for (const auto& p : s_->pliki) {
        if (!p.zapisany) continue;  // nothing of it to bring to disk
        const int fd = ::open(p.sciezka.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT && !blad)
                blad = std::make_exception_ptr(sys::SysError("open to bring to disk", p.sciezka, errno));
            continue;
        }
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        fds.emplace_back(fd, &p.sciezka);
    }
    for (const auto& [fd, sciezka] : fds) {
        try {
            sync_fd(fd, *sciezka);
        } catch (...) {
            if (!blad) blad = std::current_exception();
        }
        ::close(fd);
    }
    if (blad) porzuc(blad);
    sys::fault_point("jednostka:przed_usunieciem", s_->plik);
    s_->usun_dziennik();
    s_->dziennik.close();
    s_->zakonczona = true;
    s_->odczep();
    sys::fault_point("jednostka:zakonczona", s_->plik);
}

void Jednostka::cofnij() {
    if (s_->zakonczona) return;
    s_->porzuc();
}

void Jednostka::Stan::powtorz_blad() const {
    if (blad) std::rethrow_exception(blad);
    throw std::runtime_error(plik.string() + ": the unit of work failed; nothing more of it is written");
}

void Jednostka::Stan::closing(xbase::Table&, bool failed) {
    if (zakonczona) return;
    if (failed) zepsuj(std::current_exception());
    if (zepsuta) porzuc();
}

void Jednostka::Stan::porzuc() {
    if (zakonczona) return;
    zepsuta = true;
    for (xbase::Table* t : tabele) t->abandon();
    zamknij_obserwacje(this);
    sys::fault_point("jednostka:cofanie", plik);
    try {
        const std::string j = czytaj(dziennik.fd());
        const Odczytana o = opis_dziennika(j);
        try {
            cofnij_dziennik(j, o);
        } catch (const Odrzucony& e) {
            // Changed by someone else while the unit lived: undone in
            // nothing, set aside and told (once: the error says no more).
            odloz(dziennik.fd(), o, plik, e.what());
            throw;
        }
        usun_dziennik();
    } catch (...) {
        // The journal stays, and its lock goes with the descriptor: the
        // next look of any station (this one's too) finds the unit dead and
        // undoes it. The tables stay abandoned, writing nothing.
        zakonczona = true;
        dziennik.close();
        odczep();
        throw;
    }
    dziennik.close();
    zakonczona = true;
    for (xbase::Table* t : tabele) {
        try {
            t->resume();
        } catch (const std::exception& e) {
            xbase::log_line(t->path().string() + ": " + e.what() + " (after its unit was undone)");
        }
    }
    odczep();
}

void ustaw_dokonczenie(std::string_view nazwa, Dokonczenie f) {
    auto& m = dokonczenia();
    if (f)
        m[std::string(nazwa)] = std::move(f);
    else if (auto it = m.find(nazwa); it != m.end())
        m.erase(it);
}

void ustaw_zgloszenie_odzyskania(std::function<void(const JednostkaOdzyskana&)> f) { zgloszenie() = std::move(f); }

namespace {

// When the machine started (seconds since the epoch; 0 when unknown).
std::int64_t start_maszyny() {
    static const std::int64_t t = [] {
        std::ifstream f("/proc/stat");
        std::string slowo;
        while (f >> slowo)
            if (slowo == "btime") {
                std::int64_t v = 0;
                f >> v;
                return v;
            }
        return std::int64_t(0);
    }();
    return t;
}

// Undoes the journal named `p` when its process is gone, under the journal
// lock of every directory it is named in. Nothing when it lives or is gone.
std::optional<JednostkaOdzyskana> odzyskaj_dziennik(const std::filesystem::path& p, int proba = 0) {
    // Its names first, read without a lock: the directories to hold.
    std::string tresc;
    {
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        tresc = czytaj(fd);
        ::close(fd);
    }
    BlokadaKatalogow blokada(katalogi_dziennika(p, opis_dziennika(tresc)), LOCK_EX);
    const int fd = sys::open_in_tree(p, O_RDWR);
    if (fd < 0) return std::nullopt;  // taken by another undo meanwhile
    sys::File f(fd, p);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;  // its process lives
    // Still the journal under that name (another undo may have removed it).
    struct stat a {}, b {};
    if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev)
        return std::nullopt;
    const std::string j = czytaj(fd);
    Odczytana o = opis_dziennika(j);
    o.sprzed_startu = a.st_mtim.tv_sec < start_maszyny();
    if (katalogi_dziennika(p, o) != katalogi_dziennika(p, opis_dziennika(tresc))) {
        // Named anew before it died: hold those directories too. (A file
        // that keeps changing is left for the next look.)
        if (proba >= 3) return std::nullopt;
        return odzyskaj_dziennik(p, proba + 1);
    }
    // Before a byte goes back the counters move: a station that found the
    // unit's process living from what it knew (xbase/unit_guard.h) and reads
    // the counter after, looks again.
    for (const auto& k : katalogi_dziennika(p, o)) zmiana_nazw(k);
    try {
        cofnij_dziennik(j, o);
    } catch (const Odrzucony& e) {
        odloz(fd, o, p, e.what());
        return std::nullopt;
    }
    usun_nazwy(fd, o, p);
    f.close();
    if (!o.jest) return std::nullopt;
    JednostkaOdzyskana u{o.nazwa, o.stacja, false, p.parent_path()};
    auto& m = dokonczenia();
    if (auto it = m.find(o.nazwa); it != m.end() && it->second) {
        it->second(p.parent_path(), o.dane);
        u.dokonczona = true;
    }
    return u;
}

}  // namespace

std::vector<JednostkaOdzyskana> odzyskaj_jednostki(const std::filesystem::path& katalog) {
    WStrazy w;
    std::vector<JednostkaOdzyskana> wynik;
    const std::filesystem::path kat = std::filesystem::absolute(sys::resolve_path(katalog)).lexically_normal();
    for (const std::string& e : dzienniki_w(kat)) {
        if (auto u = odzyskaj_dziennik(kat / e)) {
            if (zgloszenie()) zgloszenie()(*u);
            wynik.push_back(std::move(*u));
        }
    }
    return wynik;
}

std::optional<std::vector<std::string>> stacje_jednostek(const std::filesystem::path& katalog,
                                                         std::string_view nazwa) {
    xbase::guard_directory(katalog);
    const std::filesystem::path kat = sys::resolve_path(katalog);
    std::optional<std::vector<std::string>> stacje;
    for (const std::string& e : dzienniki_w(kat)) {
        const int fd = ::open((kat / e).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // ended meanwhile
        const Odczytana o = opis_dziennika(czytaj(fd));
        ::close(fd);
        // A journal without its head yet may be of any unit.
        if (o.jest && o.nazwa != nazwa) continue;
        if (!stacje) stacje.emplace();
        if (!o.stacja.empty() && std::find(stacje->begin(), stacje->end(), o.stacja) == stacje->end())
            stacje->push_back(o.stacja);
    }
    return stacje;
}

// --- the guard of the table layer ---------------------------------------------

namespace {

bool rowne(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
std::int64_t ns_czasu(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Without the shared counters a station knows a directory has no new
// journals by its times. A file system stamps a change with a clock that
// moves in ticks of a few milliseconds: a journal made in the tick of the
// count could leave the times as they were. A count is trusted only when it
// was made this long after the last change.
constexpr std::int64_t kPewnoscNs = 50'000'000;

// The watch of one directory (xbase/unit_guard.h). With the shared counter
// of its journal names a look is one load from memory (quiet()) while the
// counter stays where it was when the directory was last seen without
// journals of other processes' units but living ones whose end was sure to
// be told, and no notice of a change of the counters' file or of such an end
// came since (sys/shared_counters.h): the counters are then the ones every
// station moves. After a notice the file is checked again, and every
// directory is listed again before its counter counts.
class Straznik final : public xbase::GuardedDirectory {
public:
    Straznik(std::filesystem::path katalog, const struct stat& st, sys::SharedCounters* liczniki)
        : GuardedDirectory(liczniki ? liczniki->counter(klucz_nazw(st)) : nullptr),
          katalog_(std::move(katalog)),
          dev_(st.st_dev),
          ino_(st.st_ino),
          liczniki_(liczniki) {}

    bool check() override {
        if (quiet() || g_w_strazy) return false;
        std::vector<std::string> dzienniki;
        std::optional<std::uint64_t> lista;  // of dzienniki, when the counters told
        {
            std::lock_guard<std::mutex> l(m_);
            // No notice since the counters were last trusted: they still are.
            const std::uint64_t zl = trusted_at_.load(std::memory_order_relaxed);
            sys::SharedCounters::Trust t{true, pokolenie_, zl};
            if (!liczniki_)
                t = {};
            else if (zl == kNever || zl != sys::SharedCounters::notices())
                t = liczniki_->trust();
            if (t.trusted) {
                // Counters of another file, or of this one before a change of
                // it, say nothing of what happened meanwhile.
                if (t.generation != pokolenie_) {
                    pokolenie_ = t.generation;
                    widziany_ = kNever;
                }
                // The processes of the journals last found living are asked
                // first: the counter read after them has moved if one of
                // those journals went or an undo of one began since.
                const bool zyja = zyja_wszystkie();
                const std::uint64_t v = odczyt(counter_);
                if (v != widziany_) {
                    // Read before the names: a name made after the read moves the counter again.
                    dzienniki_ = dzienniki_w(katalog_);
                    ++lista_;
                    widziany_ = v;
                    changes_.fetch_add(1, std::memory_order_acq_rel);
                    zapomnij_zywe();
                }
                // Only this process's own unit there counts as none.
                const bool obcych_brak = dzienniki_.empty() || (zywe_kompletne_ && zywe_.empty());
                clean_.store(obcych_brak ? v : kNever, std::memory_order_release);
                trusted_at_.store(t.notices, std::memory_order_release);
                if (obcych_brak || (zyja && zywe_kompletne_)) return false;
                dzienniki = dzienniki_;
                lista = lista_;
            } else {
                clean_.store(kNever, std::memory_order_release);
                trusted_at_.store(kNever, std::memory_order_release);
                widziany_ = kNever;
                zapomnij_zywe();
            }
        }
        if (!lista && !po_czasach(dzienniki)) return false;
        return martwe(std::move(dzienniki), lista);
    }

    ~Straznik() override { zapomnij_zywe(); }

private:
    static std::uint64_t odczyt(std::uint64_t* l) {
        return std::atomic_ref<std::uint64_t>(*l).load(std::memory_order_acquire);
    }

    // The journals of the directory, known by its times; false when none.
    bool po_czasach(std::vector<std::string>& dzienniki) {
        struct stat st {};
        if (::stat(katalog_.c_str(), &st) != 0) return false;  // gone: nothing of it to guard
        std::lock_guard<std::mutex> l(m_);
        const bool ten_sam = pewny_ && rowne(mtime_, st.st_mtim) && rowne(ctime_, st.st_ctim);
        if (!ten_sam) {
            timespec teraz{};
            ::clock_gettime(CLOCK_REALTIME, &teraz);
            dzienniki_ = dzienniki_w(katalog_);
            ++lista_;
            changes_.fetch_add(1, std::memory_order_acq_rel);
            mtime_ = st.st_mtim;
            ctime_ = st.st_ctim;
            pewny_ = ns_czasu(teraz) - std::max(ns_czasu(st.st_mtim), ns_czasu(st.st_ctim)) > kPewnoscNs;
        }
        dzienniki = dzienniki_;
        return !dzienniki.empty();
    }

    // Under m_: true when every journal last found living still lives by
    // its process (one poll of the pidfds of those whose end no notice
    // tells).
    bool zyja_wszystkie() {
        if (!zywe_kompletne_) return false;
        if (zywe_.empty()) return true;
        return ::poll(zywe_.data(), zywe_.size(), 0) == 0;
    }
    void zapomnij_zywe() {
        for (const pollfd& p : zywe_) ::close(p.fd);
        zywe_.clear();
        zywe_kompletne_ = false;
    }

    // Undoes the units of the directory when one of `dzienniki` (not this
    // process's own) is dead. When all live and `lista` (the listing they
    // came from, when the counters told) is still the last one, their
    // processes are remembered for the next looks.
    bool martwe(std::vector<std::string> dzienniki, std::optional<std::uint64_t> lista) {
        WStrazy w;
        dev_t wlasny_dev = 0;
        ino_t wlasny_ino = 0;
        {
            std::lock_guard<std::mutex> l(g_mutex);
            if (g_otwarta) {
                wlasny_dev = g_otwarta->dev_dziennika;
                wlasny_ino = g_otwarta->ino_dziennika;
                // This process's own unit, by its names in this directory: no
                // look at the files (an import's own locks stay cheap).
                for (const auto& [d, i] : g_otwarta->nazwane)
                    if (d == dev_ && i == ino_) {
                        std::erase_if(dzienniki, [&](const std::string& n) {
                            if (n == g_otwarta->plik.filename()) return true;
                            for (const auto& [kat, nazwa] : g_otwarta->lacza)
                                if (n == nazwa.filename()) return true;
                            return false;
                        });
                        break;
                    }
            }
        }
        bool martwy = false;
        // Under the directory's lock no undo is at work: a journal held is
        // held by its unit's process. The end of that hold (the process's
        // end among them) is a notice of the counters (a watch of the
        // journal's last close for writing, which comes before its lock is
        // let go); where no watch can be had, the process's pidfd tells
        // when it ends.
        std::vector<pollfd> zywe;
        bool kompletne = lista.has_value();
        if (!dzienniki.empty()) {
            BlokadaKatalogow b({katalog_}, LOCK_SH);
            for (const std::string& n : dzienniki) {
                const std::filesystem::path p = katalog_ / n;
                const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) {
                    kompletne = false;
                    continue;
                }
                struct stat a {}, c {};
                bool ten = ::fstat(fd, &a) == 0 && !(a.st_dev == wlasny_dev && a.st_ino == wlasny_ino);
                // Watched before it is tried: the end of its hold after the
                // try is a notice, which the counters' next look hears.
                const bool slyszany = ten && lista && sys::SharedCounters::watch_end(fd);
                if (ten && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    // Free: its process is gone, unless it ended and took the name.
                    martwy = martwy || (::stat(p.c_str(), &c) == 0 && c.st_ino == a.st_ino && c.st_dev == a.st_dev);
                    kompletne = false;
                } else if (ten && lista && !slyszany) {
                    const int pidfd = pidfd_dziennika(fd);
                    if (pidfd >= 0)
                        zywe.push_back({pidfd, POLLIN, 0});
                    else
                        kompletne = false;
                }
                ::close(fd);
            }
        }
        if (!martwy) {
            std::lock_guard<std::mutex> l(m_);
            if (kompletne && lista_ == *lista && !zywe_kompletne_) {
                zywe_ = std::move(zywe);
                zywe_kompletne_ = true;
                // None but this process's own: the next look is one read of memory.
                if (zywe_.empty()) clean_.store(widziany_, std::memory_order_release);
            }
        }
        for (const pollfd& p : zywe) ::close(p.fd);
        if (!martwy || odzyskaj_jednostki(katalog_).empty()) return false;
        changes_.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }

    const std::filesystem::path katalog_;
    const dev_t dev_;
    const ino_t ino_;
    sys::SharedCounters* const liczniki_;  // nullptr: no shared counters, the times tell
    std::mutex m_;
    std::uint64_t pokolenie_ = 0;      // of the counters when widziany_ was read
    std::uint64_t widziany_ = kNever;  // the counter when dzienniki_ was read
    std::vector<std::string> dzienniki_;
    std::uint64_t lista_ = 0;  // the number of the listing dzienniki_ holds
    // The processes of dzienniki_ found living (this process's own unit
    // left out), when every other journal of it was: kept while the counter
    // stays at widziany_.
    std::vector<pollfd> zywe_;
    bool zywe_kompletne_ = false;
    timespec mtime_{}, ctime_{};
    bool pewny_ = false;
};

// The watches of this process, by directory (its device, inode and name:
// a directory removed and made again may get the inode back).
std::mutex g_straznicy_mutex;
std::map<std::tuple<dev_t, ino_t, std::string>, std::weak_ptr<Straznik>> g_straznicy;

std::shared_ptr<xbase::GuardedDirectory> straz(const std::filesystem::path& katalog) {
    struct stat st {};
    if (::stat(katalog.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    std::filesystem::path sciezka = std::filesystem::absolute(katalog).lexically_normal();
    auto klucz = std::make_tuple(st.st_dev, st.st_ino, sciezka.native());
    std::lock_guard<std::mutex> l(g_straznicy_mutex);
    if (auto it = g_straznicy.find(klucz); it != g_straznicy.end())
        if (auto s = it->second.lock()) return s;
    std::erase_if(g_straznicy, [](const auto& e) { return e.second.expired(); });
    auto s = std::make_shared<Straznik>(std::move(sciezka), st, sys::SharedCounters::of_group(st.st_gid));
    g_straznicy[std::move(klucz)] = s;
    return s;
}

const bool g_straz_ustawiona = (xbase::set_unit_guard(&straz), true);

}  // namespace

bool straz_jednostek_ustawiona() { return g_straz_ustawiona; }

}  // namespace torva::core
