#include "core/unit_of_work.h"

#include "core/run_state.h"
#include "sys/error.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/share.h"
#include "sys/write_watch.h"
#include "xbase/cdx_format.h"
#include "xbase/table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace torva::core {

// The journal is a row of records, each [kind][length, 4 bytes][bytes]
// [check, 4 bytes]; a record that does not check (the tail of a journal
// whose process died while writing it) ends the reading: the write it
// stood before was never made.
//   'H' the unit: name \0 station \0 process \0 owner's data
//   'F' a covered file: number (4), size at cover (8), path
//   'P' a small file: exists (1), path \0 content
//   'B' bytes before a write: file number (4), offset (8), the bytes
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

void pisz_fd(int fd, const std::string& b, const std::filesystem::path& p) {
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
    if (::fsync(fd) != 0) throw sys::SysError("fsync", p, errno);
}

void sync_katalog(const std::filesystem::path& katalog) {
    const int fd = ::open(katalog.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::map<std::string, Dokonczenie, std::less<>>& dokonczenia() {
    static std::map<std::string, Dokonczenie, std::less<>> m;
    return m;
}

}  // namespace

struct Jednostka::Stan {
    struct Plik {
        dev_t dev;
        ino_t ino;
        std::uint32_t numer;
        std::uint64_t rozmiar;  // at cover
        std::filesystem::path sciezka;
        std::map<std::uint64_t, std::uint64_t> zachowane;  // [from, to) kept already
        bool zapisany = false;  // written in the unit
    };
    std::filesystem::path katalog, plik;
    sys::File dziennik;  // held exclusively while the unit lives
    std::vector<Plik> pliki;
    std::uint32_t nastepny = 0;
    bool zakonczona = false;
    bool do_utrwalenia = false;  // covers written, not yet on disk: before the next covered write
    std::string bufor;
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
        pisz_fd(dziennik.fd(), b, plik);
        if (na_dysk) sync_fd(dziennik.fd(), plik);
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
void obserwator(int fd, std::uint64_t offset, std::uint64_t length) {
    Jednostka::Stan* s = g_otwarta;
    if (!s || s->pliki.empty()) return;
    const int n = s->plik_deskryptora(fd);
    if (n < 0) return;
    auto& p = s->pliki[static_cast<std::size_t>(n)];
    // The covers reach the disk before the first write they cover.
    if (s->do_utrwalenia) {
        sync_fd(s->dziennik.fd(), s->plik);
        s->do_utrwalenia = false;
    }
    p.zapisany = true;
    if (offset >= p.rozmiar) return;
    const std::uint64_t koniec = length == sys::kWriteToEnd ? p.rozmiar : offset + length;
    s->przed(p, fd, offset, koniec);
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

// Gives back what the journal kept. True when there was a unit in it.
struct Odczytana {
    std::string nazwa, stacja, dane;
    bool jest = false;
};
Odczytana cofnij_dziennik(const std::string& j) {
    Odczytana o;
    struct Cel {
        std::filesystem::path sciezka;
        std::uint64_t rozmiar;
        int fd = -1;
    };
    std::unordered_map<std::uint32_t, Cel> cele;
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> male;
    const auto r = rekordy(j);
    auto otworz = [&](Cel& c) {
        if (c.fd >= 0) return true;
        c.fd = ::open(c.sciezka.c_str(), O_RDWR | O_CLOEXEC);
        if (c.fd < 0 && errno == ENOENT) return false;  // gone since: nothing to give back
        if (c.fd < 0) throw sys::SysError("open to undo", c.sciezka, errno);
        return true;
    };
    try {
        for (const Rekord& k : r) {
            const std::string_view t = k.tresc;
            if (k.rodzaj == 'H') {
                o.jest = true;
                const std::size_t a = t.find('\0'), b = t.find('\0', a + 1), c = t.find('\0', b + 1);
                o.nazwa = std::string(t.substr(0, a));
                o.stacja = std::string(t.substr(a + 1, b - a - 1));
                o.dane = std::string(t.substr(c + 1));
            } else if (k.rodzaj == 'F' && t.size() >= 12) {
                cele[static_cast<std::uint32_t>(get(t, 0, 4))] = {std::string(t.substr(12)), get(t, 4, 8)};
            } else if (k.rodzaj == 'P' && t.size() >= 1) {
                const std::size_t z = t.find('\0', 1);
                const std::filesystem::path p = std::string(t.substr(1, z - 1));
                if (t[0] == '1')
                    male.emplace_back(p, std::string(t.substr(z + 1)));
                else
                    male.emplace_back(p, std::nullopt);
            } else if (k.rodzaj == 'B' && t.size() >= 12) {
                auto it = cele.find(static_cast<std::uint32_t>(get(t, 0, 4)));
                if (it == cele.end() || !otworz(it->second)) continue;
                const std::string_view bajty = t.substr(12);
                const std::uint64_t at = get(t, 4, 8);
                std::size_t done = 0;
                while (done < bajty.size()) {
                    const ssize_t n = ::pwrite(it->second.fd, bajty.data() + done, bajty.size() - done,
                                               static_cast<off_t>(at + done));
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) throw sys::SysError("undo a write of", it->second.sciezka, errno);
                    done += static_cast<std::size_t>(n);
                }
            }
        }
        for (auto& [n, c] : cele) {
            if (!otworz(c)) continue;
            struct stat st {};
            if (::fstat(c.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > c.rozmiar &&
                ::ftruncate(c.fd, static_cast<off_t>(c.rozmiar)) != 0)
                throw sys::SysError("undo the growth of", c.sciezka, errno);
            sync_fd(c.fd, c.sciezka);
        }
    } catch (...) {
        for (auto& [n, c] : cele)
            if (c.fd >= 0) ::close(c.fd);
        throw;
    }
    for (auto& [n, c] : cele)
        if (c.fd >= 0) ::close(c.fd);
    for (const auto& [p, tresc] : male) {
        if (tresc)
            sys::write_whole(p, *tresc);
        else
            std::filesystem::remove(p);
    }
    return o;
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
    s->katalog = std::filesystem::absolute(sys::resolve_path(katalog));
    s->dziennik = sys::create_unique(s->katalog, std::string(nazwa) + "_", 6, ".JRN");
    s->plik = s->dziennik.path();
    // The owner holds its journal exclusively while it lives.
    if (::flock(s->dziennik.fd(), LOCK_EX | LOCK_NB) != 0) throw sys::SysError("lock", s->plik, errno);
    std::string b = kNaglowek;
    std::string h(nazwa);
    h += '\0';
    h += rs().XSTACJA;
    h += '\0';
    h += std::to_string(::getpid());
    h += '\0';
    h += dane;
    rekord(b, 'H', h);
    s->dopisz(b, true);
    sync_katalog(s->katalog);
    sys::fault_point("jednostka:zaczeta", s->plik);
    std::unique_ptr<Jednostka> j(new Jednostka(std::move(s)));
    {
        std::lock_guard<std::mutex> l(g_mutex);
        g_otwarta = j->s_.get();
        sys::set_write_watch(&obserwator);
        sys::set_close_watch(&zamkniecie);
        g_jednostka = j.get();
    }
    return j;
}

Jednostka::~Jednostka() {
    if (!s_ || s_->zakonczona) return;
    try {
        cofnij();
    } catch (...) {
        // The journal stays: the next recovery gives the bytes back.
        zamknij_obserwacje(s_.get());
    }
}

const std::filesystem::path& Jednostka::plik() const { return s_->plik; }

Jednostka* Jednostka::otwarta() {
    std::lock_guard<std::mutex> l(g_mutex);
    return g_otwarta ? g_jednostka : nullptr;
}

void Jednostka::obejmij(xbase::Table& t) {
    if (t.shared() && !t.file_locked())
        throw std::logic_error("a unit covers a table held whole: " + t.path().string());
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
                     std::filesystem::absolute(sys::resolve_path(sciezka)), {}};
        // The index's count of the processes writing it is theirs, not the
        // unit's: it is never given back (a killed writer's count stays, and
        // the engine's next exclusive open builds the tags again, as always).
        if (i == 1) p.zachowane.emplace(xbase::cdx::kHdrWriters, xbase::cdx::kHdrWriters + 4);
        std::string f;
        put32(f, p.numer);
        put64(f, p.rozmiar);
        f += p.sciezka.string();
        rekord(b, 'F', f);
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
    const std::filesystem::path p = std::filesystem::absolute(sys::resolve_path(plik));
    std::string f;
    if (sys::file_exists(p)) {
        f = "1" + p.string();
        f += '\0';
        auto o = sys::open_file(p, sys::Access::Read, sys::Share::Shared);
        if (o.status != sys::OpenStatus::Ok) throw sys::SysError("read to keep", p, EBUSY);
        f += o.file.read_at(0, static_cast<std::size_t>(o.file.size()));
    } else {
        f = "0" + p.string();
        f += '\0';
    }
    std::string b;
    rekord(b, 'P', f);
    s_->dopisz(b, false);
    s_->do_utrwalenia = true;
}

void Jednostka::zakoncz() {
    if (s_->zakonczona) return;
    zamknij_obserwacje(s_.get());
    // Every written file's pages are sent to the disk at once, then each
    // is waited for: the disk takes them together instead of file by file.
    std::vector<int> fds;
    for (const auto& p : s_->pliki) {
        if (!p.zapisany) continue;  // nothing of it to bring to disk
        const int fd = ::open(p.sciezka.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        fds.push_back(fd);
    }
    for (const int fd : fds) {
        ::fsync(fd);
        ::close(fd);
    }
    sys::fault_point("jednostka:przed_usunieciem", s_->plik);
    std::filesystem::remove(s_->plik);
    sync_katalog(s_->katalog);
    s_->dziennik.close();
    s_->zakonczona = true;
}

void Jednostka::cofnij() {
    if (s_->zakonczona) return;
    zamknij_obserwacje(s_.get());
    cofnij_dziennik(czytaj(s_->dziennik.fd()));
    std::filesystem::remove(s_->plik);
    sync_katalog(s_->katalog);
    s_->dziennik.close();
    s_->zakonczona = true;
}

void ustaw_dokonczenie(std::string_view nazwa, Dokonczenie f) {
    auto& m = dokonczenia();
    if (f)
        m[std::string(nazwa)] = std::move(f);
    else if (auto it = m.find(nazwa); it != m.end())
        m.erase(it);
}

std::vector<JednostkaOdzyskana> odzyskaj_jednostki(const std::filesystem::path& katalog) {
    std::vector<JednostkaOdzyskana> wynik;
    const std::filesystem::path kat = sys::resolve_path(katalog);
    for (const auto& e : sys::list_files(kat, "*.JRN")) {
        const std::filesystem::path p = kat / e.name;
        const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;  // taken by another recovery meanwhile
        sys::File f(fd, p);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;  // its process lives
        // Still the journal under that name (another recovery may have removed it).
        struct stat a {}, b {};
        if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0 || a.st_ino != b.st_ino) continue;
        const Odczytana o = cofnij_dziennik(czytaj(fd));
        std::filesystem::remove(p);
        sync_katalog(kat);
        f.close();
        if (!o.jest) continue;
        JednostkaOdzyskana j{o.nazwa, o.stacja, false};
        auto& m = dokonczenia();
        if (auto it = m.find(o.nazwa); it != m.end() && it->second) {
            it->second(kat, o.dane);
            j.dokonczona = true;
        }
        wynik.push_back(std::move(j));
    }
    return wynik;
}

}  // namespace torva::core
