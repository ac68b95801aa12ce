// A full or failing disk at a chosen write of a unit of work, in this
// process: the fault point every write passes ("zapis", sys/fault.h: the
// tables' and indexes' bytes, the unit's journal, each fsync and rename)
// fails the `ktory`-th write that a unit makes to a file of the folders
// watched, in one of two ways (awarie()): with ENOSPC, and the disk stays
// full (every write to those folders after it fails too, until the unit's
// undo begins: no second write of the routine may throw over the first, nor
// reach the files before the undo); or with EIO once, as a failing sector
// (the writes after it would go through: none of the failed unit's may be
// made). The undo itself is not what is tested here: it finds room.
//
// A dry run counts the writes each unit of a routine makes and the file of
// each, so that the cases can name every one (or, for a routine of more
// than a few hundred, every write of the journal, the first and the last
// of each file and a spread sample, the sample's seed printed). Only
// writes between a unit's start (before its journal is made) and its end
// (its journal about to go) count: what a screen writes around it comes
// earlier or later from run to run. Nor do the writes that make an index
// journal's side file (".CDJ") count: the engine goes on without one that
// cannot be made (a killed writer's index then cannot be put right, which
// it logs), so they are no write of the unit's; nor the index's count of
// the processes writing it, which no unit gives back (one left behind
// makes the next exclusive open build the tags again, as after a killed
// writer), and which a full disk never fails: four bytes overwritten.
//
// Beside it, the folders' files read whole, to show that a routine that
// failed left every byte as it found it.
#pragma once

#include "console/headless.h"
#include "console/console.h"
#include "core/run_state.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "xbase/cdx_format.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torva::testing {

class PelnyDysk {
public:
    // Folders whose files count: a file directly in one of them (the root's
    // tables) or, with `z_podkatalogami`, anywhere below (a shop's folder).
    struct Katalog {
        std::filesystem::path sciezka;
        bool z_podkatalogami = true;
    };
    // `urzadzenia`: names of files there that stand for devices (a printer's
    // port), which no disk failure reaches.
    explicit PelnyDysk(std::vector<Katalog> katalogi, std::vector<std::string> urzadzenia = {}) {
        for (auto& k : katalogi) k.sciezka = std::filesystem::weakly_canonical(std::filesystem::absolute(k.sciezka));
        stan().katalogi = std::move(katalogi);
        stan().urzadzenia = std::move(urzadzenia);
    }
    ~PelnyDysk() {
        sys::set_fault_hook(nullptr);
        stan() = {};
    }
    PelnyDysk(const PelnyDysk&) = delete;
    PelnyDysk& operator=(const PelnyDysk&) = delete;

    // How the disk fails at the chosen write.
    struct Awaria {
        int blad;     // ENOSPC or EIO
        bool trwala;  // every write after it fails too, until the unit's undo begins
        std::string nazwa() const { return blad == ENOSPC ? "a full disk (ENOSPC)" : "a failing disk (EIO)"; }
    };
    static const std::vector<Awaria>& awarie() {
        static const std::vector<Awaria> a{{ENOSPC, true}, {EIO, false}};
        return a;
    }

    // What a dry run counted: the writes of each unit of work of the run,
    // in the order the units ran, and the file of each write.
    struct Zapisy {
        std::vector<int> jednostki;
        std::vector<std::filesystem::path> pliki;
        int wszystkie() const { return static_cast<int>(pliki.size()); }
    };
    Zapisy policz(const std::function<void()>& przebieg) {
        Stan& s = stan();
        s.do_awarii(0, {ENOSPC, true});
        s.licz = true;
        s.jednostki = {};
        sys::set_fault_hook(&hak);
        przebieg();
        sys::set_fault_hook(nullptr);
        s.licz = false;
        return s.jednostki;
    }
    // `przebieg` with its `ktory`-th write failing as `awaria` says; the
    // file it was to go to (empty when the run made fewer writes).
    std::filesystem::path przy_zapisie(int ktory, const Awaria& awaria, const std::function<void()>& przebieg) {
        Stan& s = stan();
        s.do_awarii(ktory, awaria);
        sys::set_fault_hook(&hak);
        przebieg();
        sys::set_fault_hook(nullptr);
        s.trwa = false;
        return std::exchange(s.plik, {});
    }
    // A program run in a child process, a real process of its own (its
    // exit status, its standard error), with its `ktory`-th write failing as
    // `awaria` says.
    struct Proces {
        int kod = 0;                 // the exit status, or minus the signal that ended it
        std::filesystem::path plik;  // the file whose write failed (empty: none)
        std::string blad;            // what it wrote on its standard error
    };
    Proces w_procesie(int ktory, const Awaria& awaria, const std::function<int()>& program) {
        stan().do_awarii(ktory, awaria);
        Proces w;
        std::FILE* bledy = std::tmpfile();
        int rura[2];
        if (!bledy || ::pipe(rura) != 0) {
            ADD_FAILURE() << "no pipe or scratch file for the child";
            return w;
        }
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(rura[0]);
            ::dup2(::fileno(bledy), 2);
            sys::set_fault_hook(&hak);
            int kod = 99;
            try {
                kod = program();
            } catch (...) {
            }
            const std::string p = stan().plik.string();
            if (::write(rura[1], p.data(), p.size()) < 0) kod = 98;
            ::_exit(kod);
        }
        ::close(rura[1]);
        std::string p;
        char b[512];
        for (ssize_t n; (n = ::read(rura[0], b, sizeof b)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            p.append(b, static_cast<std::size_t>(n));
        }
        ::close(rura[0]);
        int st = 0;
        ::waitpid(pid, &st, 0);
        w.kod = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1;
        w.plik = p;
        std::rewind(bledy);
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, bledy)) > 0;) w.blad.append(b, n);
        std::fclose(bledy);
        return w;
    }

    // The writes a routine's dry run `z` is failed at: every one up to a
    // few hundred; beyond, every write of a unit's journal, the first and
    // the last write of each file, and a spread sample of the rest (its
    // seed printed, so that a failure names its case: "write k of n").
    // Under a Partia, only the writes of its batch.
    static std::vector<int> przypadki(const Zapisy& z) {
        return partia().wybierz(wszystkie_przypadki(z));
    }

    // A long table of cases shared out among tests that ctest runs side by
    // side: while a Partia lives, przypadki() gives batch `numer` of `ile`
    // (every ile-th case, from the numer-th), so that the batches together
    // take every case once. A parameterised test names its batches with
    // partie(ile) and opens its own with Partia(GetParam(), ile).
    class Partia {
    public:
        Partia(int numer, int ile) {
            if (ile < 1 || numer < 0 || numer >= ile) throw std::invalid_argument("no such batch of the cases");
            partia() = {numer, ile};
        }
        ~Partia() { partia() = {}; }
        Partia(const Partia&) = delete;
        Partia& operator=(const Partia&) = delete;
    };
    static auto partie(int ile) { return ::testing::Range(0, ile); }

    static std::vector<int> wszystkie_przypadki(const Zapisy& z) {
        constexpr int kWszystkie = 300, kProbka = 100;
        const int n = z.wszystkie();
        std::vector<int> out;
        if (n <= kWszystkie) {
            std::printf("the full-disk cases: each of %d writes\n", n);
            for (int k = 1; k <= n; ++k) out.push_back(k);
            return out;
        }
        std::set<int> wybrane;
        std::map<std::filesystem::path, std::pair<int, int>> skrajne;
        for (int k = 1; k <= n; ++k) {
            const auto& p = z.pliki[static_cast<std::size_t>(k - 1)];
            if (const auto e = p.extension(); e == ".JRN" || e == ".jrn") wybrane.insert(k);
            auto [it, nowy] = skrajne.try_emplace(p, k, k);
            it->second.second = k;
        }
        for (const auto& [p, s] : skrajne) wybrane.insert({s.first, s.second});
        const unsigned ziarno = std::random_device{}();
        std::printf("the full-disk cases' sample of %d writes, seed %u\n", n, ziarno);
        std::mt19937 los(ziarno);
        for (int i = 0; i < kProbka; ++i) wybrane.insert(1 + static_cast<int>(los() % static_cast<unsigned>(n)));
        return {wybrane.begin(), wybrane.end()};
    }
    // The case's name for a failure's trace: the failure, the write and its file.
    static std::string przypadek(const Zapisy& z, int ktory, const Awaria& a) {
        return a.nazwa() + " at write " + std::to_string(ktory) + " of " + std::to_string(z.wszystkie()) + " in " +
               std::to_string(z.jednostki.size()) + " unit(s) (" +
               z.pliki[static_cast<std::size_t>(ktory - 1)].filename().string() + ")";
    }
    // True once the run under przy_zapisie has had its write fail.
    static bool zawiodl() { return !stan().plik.empty(); }

    // Every file of the folders (below them where they count so) by its
    // path relative to the first folder's parent, with its bytes; names
    // for which `pomin` says true are left out.
    static std::map<std::string, std::string> pliki(
        const std::function<bool(const std::filesystem::path&)>& pomin = {}) {
        std::map<std::string, std::string> out;
        const auto baza = stan().katalogi.front().sciezka.parent_path();
        auto dodaj = [&](const std::filesystem::path& p) {
            if (!std::filesystem::is_regular_file(p) || (pomin && pomin(p))) return;
            std::ifstream f(p, std::ios::binary);
            out[std::filesystem::relative(p, baza).string()] = std::string(std::istreambuf_iterator<char>(f), {});
        };
        for (const auto& k : stan().katalogi) {
            if (k.z_podkatalogami)
                for (const auto& e : std::filesystem::recursive_directory_iterator(k.sciezka)) dodaj(e.path());
            else
                for (const auto& e : std::filesystem::directory_iterator(k.sciezka)) dodaj(e.path());
        }
        return out;
    }
    // The folders' files (read with `pomin`) as the last unit of the failing
    // run found them when it began: for a routine that writes before its
    // unit (a line taken off a page at once), what the unit must leave. The
    // indexes' counts of the processes writing them, which are the opens'
    // and no unit's, are left out (zeroed) there and in `teraz`, the files
    // now, to compare with.
    struct NaPoczatku {
        std::map<std::string, std::string> wtedy, teraz;
    };
    NaPoczatku na_poczatku_jednostki(const std::function<bool(const std::filesystem::path&)>& pomin) const {
        auto bez_licznikow = [&](const std::map<std::string, std::string>& pl) {
            std::map<std::string, std::string> out;
            for (auto [n, b] : pl) {
                if (pomin && pomin(n)) continue;
                if (const auto e = std::filesystem::path(n).extension(); (e == ".CDX" || e == ".cdx") &&
                                                                         b.size() >= xbase::cdx::kHdrWriters + 4)
                    std::fill_n(b.begin() + xbase::cdx::kHdrWriters, 4, '\0');
                out.emplace(n, std::move(b));
            }
            return out;
        };
        return {bez_licznikow(stan().na_poczatku), bez_licznikow(pliki(pomin))};
    }
    // The names whose bytes differ between two readings (or that one lacks).
    static std::vector<std::string> roznice(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b) {
        std::vector<std::string> out;
        for (const auto& [nazwa, tresc] : a)
            if (auto it = b.find(nazwa); it == b.end() || it->second != tresc) out.push_back(nazwa);
        for (const auto& [nazwa, tresc] : b)
            if (!a.contains(nazwa)) out.push_back(nazwa);
        return out;
    }
    // The folders' files made as `pliki` read them (those it left out, by
    // the same `pomin`, apart): the tree before a dry run, back again.
    void przywroc(const std::map<std::string, std::string>& przed,
                  const std::function<bool(const std::filesystem::path&)>& pomin = {}) const {
        const auto baza = stan().katalogi.front().sciezka.parent_path();
        for (const auto& [nazwa, tresc] : pliki(pomin))
            if (!przed.contains(nazwa)) std::filesystem::remove(baza / nazwa);
        for (const auto& [nazwa, tresc] : przed)
            std::ofstream(baza / nazwa, std::ios::binary | std::ios::trunc) << tresc;
    }
    // The keys `klawisze` typed one at a time; once the write has failed,
    // the keys not yet typed give way to those `po` puts in the script (what
    // the operator types once the program has stopped the work).
    static void wpisz(console::KeyScript& skrypt, std::string_view klawisze,
                      const std::function<void(console::KeyScript&)>& po) {
        for (std::size_t i = 0; i < klawisze.size();) {
            std::size_t n = 1;
            if (klawisze[i] == '{') n = klawisze.find('}', i) - i + 1;
            else while (i + n < klawisze.size() && (static_cast<unsigned char>(klawisze[i + n]) & 0xC0) == 0x80) ++n;
            skrypt.then([&skrypt, po] {
                if (!zawiodl()) return;
                skrypt = console::KeyScript{};
                po(skrypt);
            });
            skrypt.parse(klawisze.substr(i, n));
            i += n;
        }
    }

    // What a failed run left other than before: the names whose bytes
    // changed since `przed` (read with the same `pomin`; none: since the
    // failed unit began, na_poczatku_jednostki), and the unit journals left.
    std::vector<std::string> zmiany(const std::map<std::string, std::string>& przed,
                                    const std::function<bool(const std::filesystem::path&)>& pomin) const {
        std::vector<std::string> out;
        if (przed.empty()) {
            const auto p = na_poczatku_jednostki(pomin);
            out = roznice(p.wtedy, p.teraz);
        } else {
            out = roznice(przed, pliki(pomin));
        }
        for (const auto& j : dzienniki()) out.push_back(j + " (a journal left)");
        return out;
    }

    // The screen as text, all rows.
    static std::string ekran() {
        std::string s;
        for (int r = 0; r < 25; ++r) s += console::console().screen().row_utf8(r) + "\n";
        return s;
    }
    // What the operator types once a routine of ZIREZU's menus has met the
    // full disk: the box in front (kept in `okno`) closed with Enter, then,
    // the screen behind it kept in `potem`, the keys `dalej` (Esc to leave
    // a submenu; none after an item of the main menu, run alone). Each
    // comes after a pause, which a routine looking for a key without
    // waiting (a progress window's F10) does not pass: only a screen that
    // waits for one takes it.
    static std::function<void(console::KeyScript&)> po_bledzie(std::string& okno, std::string& potem,
                                                               std::string dalej = "{Esc}") {
        return [&okno, &potem, dalej](console::KeyScript& s) {
            s.parse("{wait 1}").then([&okno] { okno = ekran(); }).parse("{Enter}");
            if (!dalej.empty()) s.parse("{wait 1}").then([&potem] { potem = ekran(); }).parse(dalej);
        };
    }
    // `menu` run (a submenu of ZIREZU's, or an item of the main menu alone)
    // with the keys `klawisze` typed by wpisz and, once the disk has failed,
    // po_bledzie(okno, potem, dalej); every key is taken, and the script is
    // left empty. (With nothing to type after the box, a pause follows the
    // keys, where the failure is seen when it came with the last of them; a
    // run that did not fail leaves it.)
    static void w_menu(console::KeyScript& skrypt, std::string_view klawisze, std::string& okno, std::string& potem,
                       const std::function<void()>& menu, const std::string& dalej = "{Esc}") {
        wpisz(skrypt, std::string(klawisze) + (dalej.empty() ? "{wait 1}" : ""), po_bledzie(okno, potem, dalej));
        try {
            menu();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << (zawiodl() ? "the box:\n" + okno : std::string()) << "the screen:\n"
                          << ekran();
            throw;
        }
        if (!dalej.empty() || zawiodl()) {
            EXPECT_TRUE(skrypt.empty()) << ekran();
        }
        skrypt = console::KeyScript{};
    }
    // ZIREZU's first line for the failure.
    static std::string opis(const Awaria& a) {
        return a.blad == ENOSPC ? "Brak miejsca na dysku" : "Błąd odczytu lub zapisu na dysku";
    }
    // The lines of ZIREZU's box for a full or failing disk that `okno` lacks
    // (the file's name among them).
    static std::vector<std::string> braki_okna(const std::string& okno, const std::filesystem::path& plik,
                                               const Awaria& a) {
        std::vector<std::string> out;
        for (const std::string& t : {opis(a), plik.filename().string(), std::string("Praca nie została zapisana.")})
            if (okno.find(t) == std::string::npos) out.push_back(t);
        return out;
    }

    // A routine of ZIREZU's menus run by `przebieg` (typing its keys with
    // wpisz and po_bledzie(okno, potem)) at each case of its dry run `z`,
    // each way the disk fails: the folders made as `przed_calosc` first;
    // then ZIREZU's box for the failure with the file's name, the submenu
    // (showing `menu`; none: an item of the main menu, which returns)
    // taking the next key, the folders as `przed` (read with `pomin`; none:
    // as the failed unit found them, for a routine that writes before its
    // unit), no journal left, and what `dalej` checks besides. A routine
    // that tells the failure in a box of its own names the lines it lacks by
    // `braki` instead.
    using Braki = std::function<std::vector<std::string>(const std::string& okno, const std::filesystem::path& plik,
                                                         const Awaria& a)>;
    void przypadki_zirezu(const Zapisy& z, const std::map<std::string, std::string>& przed_calosc,
                          const std::map<std::string, std::string>& przed,
                          const std::function<bool(const std::filesystem::path&)>& pomin,
                          const std::function<void()>& przebieg, std::string& okno, std::string& potem,
                          std::string_view menu, const std::function<void()>& dalej, const Braki& braki = braki_okna) {
        for (const int ktory : przypadki(z))
            for (const Awaria& a : awarie()) {
                SCOPED_TRACE(przypadek(z, ktory, a));
                przywroc(przed_calosc);
                okno.clear();
                potem.clear();
                const std::filesystem::path plik = przy_zapisie(ktory, a, przebieg);
                ASSERT_FALSE(plik.empty());
                for (const auto& t : braki(okno, plik, a)) ADD_FAILURE() << t << "\n" << okno;
                if (!menu.empty()) {
                    EXPECT_TRUE(potem.find(menu) != std::string::npos && potem.find(opis(a)) == std::string::npos)
                        << "the menu takes the next key\n" << potem;
                }
                for (const auto& n : zmiany(przed, pomin)) ADD_FAILURE() << n;
                dalej();
            }
    }

    // The unit journals left in the folders.
    std::vector<std::string> dzienniki() const {
        std::vector<std::string> out;
        for (const auto& [nazwa, tresc] : pliki())
            if (nazwa.size() > 4 && nazwa.compare(nazwa.size() - 4, 4, ".JRN") == 0) out.push_back(nazwa);
        return out;
    }

private:
    struct Wybor {
        int numer = 0, ile = 1;
        std::vector<int> wybierz(const std::vector<int>& wszystkie) const {
            if (ile == 1) return wszystkie;
            std::vector<int> out;
            for (std::size_t i = static_cast<std::size_t>(numer); i < wszystkie.size(); i += static_cast<std::size_t>(ile))
                out.push_back(wszystkie[i]);
            std::printf("batch %d of %d: %zu of the %zu cases\n", numer + 1, ile, out.size(), wszystkie.size());
            return out;
        }
    };
    static Wybor& partia() {
        static Wybor w;
        return w;
    }
    struct Stan {
        std::vector<Katalog> katalogi;
        std::vector<std::string> urzadzenia;
        bool licz = false;
        int zapisy = 0, ktory = 0;
        Awaria awaria{ENOSPC, true};
        bool trwa = false;  // the disk stays full: every write fails
        std::filesystem::path licznik_pisarzy;  // the index whose count of its writers is written next
        std::filesystem::path plik;
        bool w_jednostce = false;
        Zapisy jednostki;
        std::map<std::string, std::string> na_poczatku;  // see na_poczatku_jednostki()
        // Ready for a run whose `k`-th write fails as `a` says. Every run
        // starts alike: the flush of every open table that a release of
        // locks makes at most every 5 s (ODBLOK) counts from its start.
        void do_awarii(int k, const Awaria& a) {
            core::rs().ostatni_zapis_ms = sys::ticks_ms();
            zapisy = 0;
            ktory = k;
            awaria = a;
            trwa = false;
            w_jednostce = false;
            plik.clear();
        }
    };
    static Stan& stan() {
        static Stan s;
        return s;
    }
    static bool w_katalogach(const std::filesystem::path& plik) {
        if (plik.empty()) return false;  // a point that names no file
        for (const auto& u : stan().urzadzenia)
            if (plik.filename() == u) return false;
        const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(plik));
        for (const auto& k : stan().katalogi) {
            if (p == k.sciezka || p.parent_path() == k.sciezka) return true;
            if (!k.z_podkatalogami) continue;
            const auto r = p.lexically_relative(k.sciezka);
            if (!r.empty() && *r.begin() != "..") return true;
        }
        return false;
    }
    static void hak(std::string_view punkt, const std::filesystem::path& plik) {
        Stan& s = stan();
        if (punkt == "jednostka:zaczynana") {
            s.w_jednostce = true;
            if (s.licz) s.jednostki.jednostki.push_back(0);
            else if (s.plik.empty()) s.na_poczatku = pliki();
        }
        if (punkt == "jednostka:przed_usunieciem") s.w_jednostce = false;
        if (punkt == "jednostka:cofanie") {
            s.w_jednostce = false;
            s.trwa = false;
        }
        // The write of the index's count, when it follows its point.
        const std::filesystem::path licznik = std::exchange(s.licznik_pisarzy, {});
        if (punkt == "cdx:writers") s.licznik_pisarzy = plik;
        if (punkt != "zapis" || !w_katalogach(plik) || plik == licznik) return;
        if (s.trwa) throw sys::SysError("write", plik, s.awaria.blad);
        if (!s.w_jednostce) return;
        if (const auto e = plik.extension(); e == ".CDJ" || e == ".cdj") return;
        ++s.zapisy;
        if (s.licz) {
            ++s.jednostki.jednostki.back();
            s.jednostki.pliki.push_back(plik);
        }
        if (!s.licz && s.zapisy == s.ktory) {
            s.plik = plik;
            s.trwa = s.awaria.trwala;
            throw sys::SysError("write", plik, s.awaria.blad);
        }
    }
};

}  // namespace torva::testing
