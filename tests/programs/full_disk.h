// A full disk at a chosen write of a unit of work, in this process: the
// fault point every engine write passes ("zapis", sys::write_fully) fails
// the `ktory`-th write that a unit makes to a file of the folders watched
// with ENOSPC, once, as a disk that is full at that moment; every write
// after it goes through again (room was made), so an undo can give its
// bytes back. A dry run counts the writes each unit of a routine makes, so
// that the cases can name the first write, one in the middle and the last
// one before the unit ends. Only writes between a unit's start and its end
// count: what a screen writes around it (a work table, a header touched on
// opening) comes earlier or later from run to run. Nor do the writes that
// make an index journal's side file (".CDJ"): the engine goes on without
// one that cannot be made (a killed writer's index then cannot be put
// right, which it logs), so they are no write of the unit's.
//
// Beside it, the folders' files read whole, to show that a routine that
// failed left every byte as it found it.
#pragma once

#include "console/headless.h"
#include "console/console.h"
#include "sys/error.h"
#include "sys/fault.h"
#include "sys/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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
    explicit PelnyDysk(std::vector<Katalog> katalogi) {
        for (auto& k : katalogi) k.sciezka = std::filesystem::weakly_canonical(std::filesystem::absolute(k.sciezka));
        stan().katalogi = std::move(katalogi);
    }
    ~PelnyDysk() {
        sys::set_fault_hook(nullptr);
        stan() = {};
    }
    PelnyDysk(const PelnyDysk&) = delete;
    PelnyDysk& operator=(const PelnyDysk&) = delete;

    // What a dry run counted: the writes of each unit of work of the run,
    // in the order the units ran.
    struct Zapisy {
        std::vector<int> jednostki;
        int wszystkie() const {
            int n = 0;
            for (int j : jednostki) n += j;
            return n;
        }
    };
    Zapisy policz(const std::function<void()>& przebieg) {
        stan().licz = true;
        stan().plik.clear();
        stan().zapisy = 0;
        stan().ktory = 0;
        stan().w_jednostce = false;
        stan().jednostki = {};
        sys::set_fault_hook(&hak);
        przebieg();
        sys::set_fault_hook(nullptr);
        stan().licz = false;
        return stan().jednostki;
    }
    // `przebieg` with its `ktory`-th write failing for want of room; the
    // file it was to go to (empty when the run made fewer writes).
    std::filesystem::path przy_zapisie(int ktory, const std::function<void()>& przebieg) {
        stan().zapisy = 0;
        stan().ktory = ktory;
        stan().w_jednostce = false;
        stan().plik.clear();
        sys::set_fault_hook(&hak);
        przebieg();
        sys::set_fault_hook(nullptr);
        return std::exchange(stan().plik, {});
    }
    // The cases of a routine's dry run: its first write, one in the middle
    // and its last before its (last) unit ends.
    static std::vector<int> przypadki(const Zapisy& z) {
        const int n = z.wszystkie();
        return {1, (1 + n) / 2, n};
    }
    // True once the run under przy_zapisie has had its write fail.
    static bool zawiodl() { return !stan().plik.empty(); }

    // Every file of the folders (below them where they count so) by its
    // path relative to the first folder's parent, with its bytes; names
    // for which `pomin` says true are left out.
    std::map<std::string, std::string> pliki(
        const std::function<bool(const std::filesystem::path&)>& pomin = {}) const {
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
    // changed since `przed` (read with the same `pomin`), and the unit
    // journals left.
    std::vector<std::string> zmiany(const std::map<std::string, std::string>& przed,
                                    const std::function<bool(const std::filesystem::path&)>& pomin) const {
        std::vector<std::string> out = roznice(przed, pliki(pomin));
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
    // the screen behind it kept in `potem`, Esc to leave the menu.
    static std::function<void(console::KeyScript&)> po_bledzie(std::string& okno, std::string& potem) {
        return [&okno, &potem](console::KeyScript& s) {
            s.then([&okno] { okno = ekran(); }).parse("{Enter}").then([&potem] { potem = ekran(); }).parse("{Esc}");
        };
    }
    // `menu` run (a menu of ZIREZU's) with the keys `klawisze` typed by
    // wpisz and, once the disk has failed, po_bledzie(okno, potem); every
    // key is taken, and the script is left empty.
    static void w_menu(console::KeyScript& skrypt, std::string_view klawisze, std::string& okno, std::string& potem,
                       const std::function<void()>& menu) {
        wpisz(skrypt, klawisze, po_bledzie(okno, potem));
        menu();
        EXPECT_TRUE(skrypt.empty()) << ekran();
        skrypt = console::KeyScript{};
    }
    // The lines of ZIREZU's box for a full disk that `okno` lacks (the file's
    // name among them).
    static std::vector<std::string> braki_okna(const std::string& okno, const std::filesystem::path& plik) {
        std::vector<std::string> out;
        for (const std::string& t : {std::string("Brak miejsca na dysku"), plik.filename().string(),
                                     std::string("Praca nie została zapisana.")})
            if (okno.find(t) == std::string::npos) out.push_back(t);
        return out;
    }

    // A routine of ZIREZU's menus run by `przebieg` (typing its keys with
    // wpisz and po_bledzie(okno, potem)) at each case of its dry run `z`:
    // the folders made as `przed_calosc` first; then ZIREZU's box for a full
    // disk with the file's name, the menu (showing `menu`) taking the next
    // key, the folders as `przed` (read with `pomin`), no journal left, and
    // what `dalej` checks besides.
    void przypadki_zirezu(const Zapisy& z, const std::map<std::string, std::string>& przed_calosc,
                          const std::map<std::string, std::string>& przed,
                          const std::function<bool(const std::filesystem::path&)>& pomin,
                          const std::function<void()>& przebieg, std::string& okno, std::string& potem,
                          std::string_view menu, const std::function<void()>& dalej) {
        for (const int ktory : przypadki(z)) {
            SCOPED_TRACE("write " + std::to_string(ktory) + " of " + std::to_string(z.wszystkie()));
            przywroc(przed_calosc);
            okno.clear();
            potem.clear();
            const std::filesystem::path plik = przy_zapisie(ktory, przebieg);
            ASSERT_FALSE(plik.empty());
            for (const auto& t : braki_okna(okno, plik)) ADD_FAILURE() << t << "\n" << okno;
            EXPECT_TRUE(potem.find(menu) != std::string::npos && potem.find("Brak miejsca") == std::string::npos)
                << "the menu takes the next key\n" << potem;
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
    struct Stan {
        std::vector<Katalog> katalogi;
        bool licz = false;
        int zapisy = 0, ktory = 0;
        std::filesystem::path plik;
        bool w_jednostce = false;
        Zapisy jednostki;
    };
    static Stan& stan() {
        static Stan s;
        return s;
    }
    static bool w_katalogach(const std::filesystem::path& plik) {
        const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(plik));
        for (const auto& k : stan().katalogi) {
            if (p.parent_path() == k.sciezka) return true;
            if (!k.z_podkatalogami) continue;
            const auto r = p.lexically_relative(k.sciezka);
            if (!r.empty() && *r.begin() != "..") return true;
        }
        return false;
    }
    static void hak(std::string_view punkt, const std::filesystem::path& plik) {
        Stan& s = stan();
        if (punkt == "jednostka:zaczeta") {
            s.w_jednostce = true;
            if (s.licz) s.jednostki.jednostki.push_back(0);
        }
        if (punkt == "jednostka:przed_usunieciem") s.w_jednostce = false;
        if (punkt != "zapis" || !s.w_jednostce || !w_katalogach(plik)) return;
        if (const auto e = plik.extension(); e == ".CDJ" || e == ".cdj") return;
        ++s.zapisy;
        if (s.licz) ++s.jednostki.jednostki.back();
        if (!s.licz && s.zapisy == s.ktory) {
            s.plik = plik;
            throw sys::SysError("write at", plik, ENOSPC);
        }
    }
};

}  // namespace torva::testing
