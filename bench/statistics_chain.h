// The generated chain of the statistics benchmarks, made once and kept:
// every benchmark of the statistics reads the same tree.
//
//   auto rozmiary = bench::RozmiaryLancucha::z_otoczenia();
//   const auto root = bench::lancuch_statystyk(rozmiary);  // made when missing
//   bench::uklad_lancucha(root, rozmiary);                 // run state, cwd
//   ...                                                    // today: rozmiary.dzis()
//
// Sizes from the environment (defaults in brackets): TORVA_BENCH_SHOPS (50),
// TORVA_BENCH_GOODS (3000 goods cards a shop, in 30 groups from 20
// suppliers), TORVA_BENCH_DAYS (365 days of GODZINY, DOBY, PARAGONY with 100
// value bands a day, KARTY_NR with 200 card receipts a day, and OB<n> with
// TORVA_BENCH_TURNOVER_DAY (1000) rows a day: sales as "VEDUV", with
// deliveries and repricings among them) and TORVA_BENCH_HISTORY (10000
// receipt lines of today in HISTORIA, receipts of five lines on five
// registers, packaging and card receipts among them; no GODZINY record of
// today). The tree lies in TORVA_BENCH_CHAIN, or in the temporary directory
// under a name made of the sizes; GOTOWE.QL, written last, marks it whole,
// and a tree without it is made again. Several benchmark programs may ask
// for it at once: one makes it under the lock file "<tree>.lock", the others
// wait for it and take it whole.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::bench {

struct RozmiaryLancucha {
    std::uint32_t sklepy = 50, towary = 3000, dni = 365, obroty_dnia = 1000, historia = 10000;
    static constexpr std::uint32_t kGrupy = 30, kDostawcy = 20, kPasma = 100, kKarty = 200, kKasy = 5;

    static RozmiaryLancucha z_otoczenia() {
        RozmiaryLancucha r;
        r.sklepy = from_env("TORVA_BENCH_SHOPS", r.sklepy);
        r.towary = from_env("TORVA_BENCH_GOODS", r.towary);
        r.dni = from_env("TORVA_BENCH_DAYS", r.dni);
        r.obroty_dnia = from_env("TORVA_BENCH_TURNOVER_DAY", r.obroty_dnia);
        r.historia = from_env("TORVA_BENCH_HISTORY", r.historia);
        return r;
    }
    // Today of the chain: the day after the last day of GODZINY.
    static sys::Date dzis() { return sys::Date{2025, 12, 31}; }
    sys::Date dzien(std::uint32_t i) const { return dzis().plus_days(-static_cast<int>(dni) + static_cast<int>(i)); }
    std::string nazwa() const {
        return "torva_statistics_chain_" + std::to_string(sklepy) + "_" + std::to_string(towary) + "_" + std::to_string(dni) +
               "_" + std::to_string(obroty_dnia) + "_" + std::to_string(historia);
    }
};

namespace lancuch {

inline std::string kod(std::uint32_t i) {
    std::string s = std::to_string(i);
    return std::string(s.size() < 5 ? 5 - s.size() : 0, ' ') + s;
}

}  // namespace lancuch

// Appends `ile` receipt lines of `dzien` to HISTORIA, the first being line
// number `od` of the day: receipts of five lines on five registers, each
// register in its own run of times; every 20th line packaging ("O"), every
// 7th receipt on a customer card.
inline void dopisz_historie(xbase::Table& t, const sys::Date& dzien, std::uint32_t od, std::uint32_t ile) {
    const int fk = t.field_or_throw("KASA"), fd = t.field_or_throw("DATA"), fg = t.field_or_throw("GODZINA"),
              fkod = t.field_or_throw("KOD"), fc = t.field_or_throw("CENA"), fi = t.field_or_throw("ILOSC"),
              fw = t.field_or_throw("WARTOSC"), fp = t.field_or_throw("PARAGON"), fs = t.field_or_throw("STER"),
              fpoz = t.field_or_throw("POZYCJA"), fka = t.field_or_throw("KARTA");
    const std::string data = dzien.text();
    for (std::uint32_t l = od; l < od + ile; ++l) {
        const std::uint32_t paragon = l / 5, kasa = paragon % RozmiaryLancucha::kKasy, numer = paragon / RozmiaryLancucha::kKasy + 1;
        const std::uint32_t minuta = 7 * 60 + (numer * 7) % (14 * 60);
        char godz[5];
        std::snprintf(godz, sizeof godz, "%02u%02u", minuta / 60, minuta % 60);
        t.append_blank();
        t.set_text(fk, std::to_string(kasa + 1));
        t.set_text(fd, data);
        t.set_text(fg, godz);
        t.set_text(fkod, "590" + std::to_string(1000000000 + l % 3000));
        t.set_scaled(fc, 199 + (l % 13) * 100);
        t.set_scaled(fi, 1000);
        t.set_scaled(fw, 199 + (l % 13) * 100);
        t.set_text(fp, lancuch::kod(numer % 10000).substr(1));
        t.set_scaled(fpoz, l % 5 + 1);
        if (l % 20 == 19) t.set_text(fs, "O");
        if (paragon % 7 == 0) t.set_text(fka, "*");
    }
}

namespace lancuch {

// A table made from the store's description, filled with the index off by
// `wypelnij`, then indexed in one pass.
template <class F>
void tabela(const std::filesystem::path& dom, const char* nazwa, const store::Chain& chain, const store::Shop& sklep,
            F&& wypelnij) {
    const store::TableSpec* spec = store::find_table(sklep.number ? store::Home::Shop : store::Home::Root, nazwa);
    store::create_table(dom, *spec, chain, sklep, "SKL01");
    const auto plik = store::table_file(dom, *spec, sklep.number);
    {
        auto t = xbase::Table::open(plik, {.shared = false, .open_index = false, .write_without_index = true}).table;
        wypelnij(*t);
        t->close();
    }
    if (!spec->tags.empty()) {
        auto t = xbase::Table::open(plik, {.shared = false, .open_index = true}).table;
        t->reindex();
        t->close();
    }
}

inline void sklep(const std::filesystem::path& root, const RozmiaryLancucha& r, const store::Chain& chain, int n) {
    const auto dom = root / ("S_" + std::to_string(n));
    std::filesystem::create_directories(dom);
    const store::Shop s{n, false, false};
    std::uint64_t los = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(n);
    auto nastepna = [&los](std::uint32_t zakres) {
        los ^= los << 13;
        los ^= los >> 7;
        los ^= los << 17;
        return static_cast<std::uint32_t>(los % zakres);
    };
    tabela(dom, "XX{n}", chain, s, [](xbase::Table&) {});
    tabela(dom, "KONFIG", chain, s, [](xbase::Table& t) {
        t.append_blank();
        t.set_text(t.field_or_throw("TEL"), "1");
        t.set_text(t.field_or_throw("K_1"), "1");
    });
    tabela(dom, "MA{n}", chain, s, [&](xbase::Table& t) {
        const int fk = t.field_or_throw("KOD"), fn = t.field_or_throw("NAZWA"), fg = t.field_or_throw("NUMER"),
                  fd = t.field_or_throw("DOSTAWCA"), fc = t.field_or_throw("CENA_D"), fz = t.field_or_throw("CENA_Z"),
                  fs = t.field_or_throw("ILOSCK2"), fv = t.field_or_throw("VAT");
        for (std::uint32_t i = 1; i <= r.towary; ++i) {
            t.append_blank();
            t.set_text(fk, kod(i));
            t.set_text(fn, "TOWAR " + std::to_string(i));
            t.set_text(fg, kod(1 + i % RozmiaryLancucha::kGrupy).substr(2));
            t.set_text(fd, "D" + std::to_string(1 + i % RozmiaryLancucha::kDostawcy));
            t.set_scaled(fc, 100 + (i % 97) * 37);
            t.set_scaled(fz, 80 + (i % 97) * 30);
            t.set_scaled(fs, 50000);
            t.set_text(fv, "23");
        }
    });
    tabela(dom, "OB{n}", chain, s, [&](xbase::Table& t) {
        const int fk = t.field_or_throw("KOD"), fc = t.field_or_throw("CENA_D"), fz = t.field_or_throw("CENA_Z"),
                  ft = t.field_or_throw("TRESC"), fi = t.field_or_throw("ILOSC"), fd = t.field_or_throw("DATA"),
                  fr = t.field_or_throw("RO"), fw = t.field_or_throw("DOWOD"), fl = t.field_or_throw("LP");
        for (std::uint32_t d = 0; d < r.dni; ++d) {
            const std::string data = r.dzien(d).text();
            for (std::uint32_t j = 0; j < r.obroty_dnia; ++j) {
                const std::uint32_t towar = 1 + nastepna(r.towary);
                t.append_blank();
                t.set_text(fk, kod(towar));
                t.set_text(fd, data);
                t.set_text(fl, std::to_string(j + 1));
                t.set_scaled(fc, 100 + (towar % 97) * 37);
                t.set_scaled(fz, 80 + (towar % 97) * 30);
                if (j % 50 == 49) {  // a delivery
                    t.set_text(ft, "D" + std::to_string(1 + towar % RozmiaryLancucha::kDostawcy));
                    t.set_text(fr, "p");
                    t.set_text(fw, "1");
                    t.set_scaled(fi, 24000);
                } else if (j % 100 == 98) {  // a repricing
                    t.set_text(ft, "PRZEC");
                    t.set_text(fr, "c");
                    t.set_text(fw, "2");
                } else {
                    t.set_text(ft, "VEDUV");
                    t.set_text(fr, "r");
                    t.set_text(fw, "3");
                    t.set_scaled(fi, 1000 * (1 + nastepna(3)));
                }
            }
        }
    });
    tabela(dom, "GODZINY", chain, s, [&](xbase::Table& t) {
        const int fd = t.field_or_throw("DATA"), f24 = t.field_or_throw("GODZINA_24"), k24 = t.field_or_throw("KLIENCI_24"),
                  fk = t.field_or_throw("KARTY"), fik = t.field_or_throw("ILE_KART"), fg = t.field_or_throw("GODZINA");
        int fh[24], kh[24];
        for (int h = 0; h < 24; ++h) {
            fh[h] = t.field_or_throw("GODZINA_" + std::to_string(h));
            kh[h] = t.field_or_throw("KLIENCI_" + std::to_string(h));
        }
        for (std::uint32_t d = 0; d < r.dni; ++d) {
            t.append_blank();
            t.set_text(fd, r.dzien(d).text());
            std::int64_t suma = 0, klienci = 0;
            for (int h = 6; h < 22; ++h) {
                const std::int64_t k = 10 + nastepna(60), v = k * (1500 + nastepna(2000));
                t.set_scaled(fh[h], v);
                t.set_scaled(kh[h], k);
                suma += v;
                klienci += k;
            }
            t.set_scaled(f24, suma);
            t.set_scaled(k24, klienci);
            t.set_scaled(fk, suma / 5);
            t.set_scaled(fik, klienci / 5);
            t.set_text(fg, "2158");
        }
    });
    tabela(dom, "DOBY", chain, s, [&](xbase::Table& t) {
        const int fd = t.field_or_throw("DATA"), ft = t.field_or_throw("TOWARY"), fu = t.field_or_throw("USLUGI");
        for (std::uint32_t d = 0; d < r.dni; ++d) {
            t.append_blank();
            t.set_text(fd, r.dzien(d).text());
            t.set_scaled(ft, 1000000 + nastepna(500000));
            t.set_scaled(fu, nastepna(10000));
        }
    });
    tabela(dom, "PARAGONY", chain, s, [&](xbase::Table& t) {
        const int fd = t.field_or_throw("DATA"), fk = t.field_or_throw("KWOTA"), fi = t.field_or_throw("ILOSC"),
                  fw = t.field_or_throw("WARTOSC");
        for (std::uint32_t d = 0; d < r.dni; ++d) {
            const std::string data = r.dzien(d).text();
            for (std::uint32_t b = 1; b <= RozmiaryLancucha::kPasma; ++b) {
                const std::int64_t il = 1 + nastepna(20);
                t.append_blank();
                t.set_text(fd, data);
                t.set_text(fk, std::string(7 - std::to_string(b).size(), ' ') + std::to_string(b));
                t.set_scaled(fi, il);
                t.set_scaled(fw, il * b * 100 - 50);
            }
        }
    });
    tabela(dom, "KARTY_NR", chain, s, [&](xbase::Table& t) {
        const int fd = t.field_or_throw("DATA"), fg = t.field_or_throw("GODZINA"), fk = t.field_or_throw("KASA"),
                  fp = t.field_or_throw("PARAGON"), fw = t.field_or_throw("WARTOSC"), fn = t.field_or_throw("NUMER");
        for (std::uint32_t d = 0; d < r.dni; ++d) {
            const std::string data = r.dzien(d).text();
            for (std::uint32_t k = 0; k < RozmiaryLancucha::kKarty; ++k) {
                t.append_blank();
                t.set_text(fd, data);
                t.set_text(fg, kod(1000 + (k * 1000 / RozmiaryLancucha::kKarty) % 1000 + 700).substr(1));
                t.set_text(fk, std::to_string(1 + k % RozmiaryLancucha::kKasy));
                t.set_text(fp, kod(k + 1).substr(1));
                t.set_scaled(fw, 2000 + nastepna(8000));
                t.set_text(fn, "2900000" + kod(nastepna(99999)).substr(0));
            }
        }
    });
    tabela(dom, "HISTORIA", chain, s, [&](xbase::Table& t) { dopisz_historie(t, RozmiaryLancucha::dzis(), 0, r.historia); });
}

}  // namespace lancuch

// The chain's tree, made when it is not whole.
inline std::filesystem::path lancuch_statystyk(const RozmiaryLancucha& r) {
    const char* e = std::getenv("TORVA_BENCH_CHAIN");
    const std::filesystem::path root = e ? std::filesystem::path(e) : std::filesystem::temp_directory_path() / r.nazwa();
    if (std::filesystem::exists(root / "GOTOWE.QL")) return root;
    struct Blokada {
        int fd;
        explicit Blokada(const std::filesystem::path& p) : fd(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
            if (fd >= 0) ::flock(fd, LOCK_EX);
        }
        ~Blokada() {
            if (fd >= 0) ::close(fd);
        }
    } blokada(root.string() + ".lock");
    if (std::filesystem::exists(root / "GOTOWE.QL")) return root;  // made while this one waited
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root);
    store::Chain chain;
    for (std::uint32_t n = 1; n <= r.sklepy; ++n) chain.shops.push_back({static_cast<int>(n), false, false});
    const store::Shop wspolny{};
    lancuch::tabela(root, "GRUPY", chain, wspolny, [](xbase::Table& t) {
        for (std::uint32_t g = 1; g <= RozmiaryLancucha::kGrupy; ++g) {
            t.append_blank();
            t.set_text(t.field_or_throw("NUMER"), lancuch::kod(g).substr(2));
            t.set_text(t.field_or_throw("PELNA_NAZ"), "GRUPA " + std::to_string(g));
        }
    });
    lancuch::tabela(root, "DOSTAWCA", chain, wspolny, [](xbase::Table& t) {
        for (std::uint32_t d = 1; d <= RozmiaryLancucha::kDostawcy; ++d) {
            t.append_blank();
            t.set_text(t.field_or_throw("SKROT"), "D" + std::to_string(d));
            t.set_text(t.field_or_throw("NAZWA"), "DOSTAWCA " + std::to_string(d));
        }
    });
    for (std::uint32_t n = 1; n <= r.sklepy; ++n) lancuch::sklep(root, r, chain, static_cast<int>(n));
    std::ofstream(root / "GOTOWE.QL") << "111";
    return root;
}

// The run state of the chain: its shops (every one with communication, as
// its KONFIG says), the station _BENCH, the tree the working directory.
inline void uklad_lancucha(const std::filesystem::path& root, const RozmiaryLancucha& r) {
    std::filesystem::current_path(root);
    core::RunState::reset();
    core::nowe_obszary();
    auto& rs = core::rs();
    rs.STACJA = "_BENCH";
    rs.XSTACJA = "BENCH";
    for (std::uint32_t n = 1; n <= r.sklepy; ++n)
        rs.LISTA_SKLEPOW.push_back({static_cast<int>(n), "SKLEP " + std::to_string(n), true, "SKL01", false, "", false});
    core::zbuduj_tab_s();
    for (std::size_t i = 0; i < rs.TAB_S.size(); ++i) core::oznacz_lacznosc(i);
    rs.CZYNNE_ZIREZU = rs.TAB_S;
    core::ZMIENNE(1);
}

// The chain of the sizes from the environment, made when missing; a
// benchmark program keeps one for its run.
struct LancuchZOtoczenia {
    RozmiaryLancucha r = RozmiaryLancucha::z_otoczenia();
    std::filesystem::path root = lancuch_statystyk(r);
};

// A root of its own over the chain in `zrodlo`: the folders of its `sklepy`
// shops made with their files hard-linked (a folder that is a symbolic link
// is refused by the tables' opens), its GRUPY and DOSTAWCA copied with their
// indexes. What a benchmark writes into a shop's file reaches the kept chain.
inline void korzen_nad_lancuchem(const std::filesystem::path& root, const std::filesystem::path& zrodlo,
                                 std::uint32_t sklepy) {
    for (std::uint32_t n = 1; n <= sklepy; ++n) {
        const auto z = zrodlo / ("S_" + std::to_string(n)), cel = root / ("S_" + std::to_string(n));
        std::filesystem::create_directory(cel);
        for (const auto& e : std::filesystem::directory_iterator(z))
            if (e.is_regular_file()) std::filesystem::create_hard_link(e.path(), cel / e.path().filename());
    }
    for (const char* p : {"GRUPY.DBF", "GRUPY.CDX", "DOSTAWCA.DBF", "DOSTAWCA.CDX"})
        if (std::filesystem::exists(zrodlo / p)) std::filesystem::copy_file(zrodlo / p, root / p);
}

// Seconds from `od` to now.
inline double sekundy_od(std::chrono::steady_clock::time_point od) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - od).count();
}

// The process's CPU seconds so far (user and system, every thread).
inline double sekundy_procesora() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The wall and CPU time of a piece of work, from the object's making.
struct Pomiar {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double procesor = sekundy_procesora();
    double sekundy() const { return sekundy_od(start); }
    double cpu() const { return sekundy_procesora() - procesor; }
};

}  // namespace torva::bench
