// The shop goods-card browser and the price screen over large data:
//   - each list selection of PRZEGL1 built and shown for a shop of 200,000
//     cards (TORVA_BENCH_CARDS) and 2,000,000 stock operations
//     (TORVA_BENCH_STOCK_ROWS), through the headless console (goal: 0.5 s);
//     the selections that ask first (a group, a supplier, a producer, the
//     margins, a name fragment) answered with the first entry offered
//     (selection 14 is not in ZIREZU: it says so, nothing to time);
//   - the best-before check POLICZ_NADWYZKI over the same shop, its list shown
//     (goal: 2 s, printed beside the figure);
//   - one move of the highlight in the price screen with 50 active shops
//     (goal: 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/best_before.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/shop_browser.h"
#include "console/headless.h"
#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "stock/card_producers.h"
#include "stock/margin_analyses.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

std::uint32_t env(const char* n, std::uint32_t d) {
    const char* e = std::getenv(n);
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : d;
}
std::uint32_t cards() { return env("TORVA_BENCH_CARDS", 200000); }
std::uint32_t rows() { return env("TORVA_BENCH_STOCK_ROWS", 2000000); }

const std::filesystem::path& dir() {
    static bench::Scratch s("browser", true);
    return s.path;
}

std::string date_of(std::uint32_t day) { return sys::today().plus_days(-int(day)).text(); }

// Shop `n` with `karty` cards (every 7th with a negative stock, every 5th
// with none, every 3rd with a shelf life, some below their minimum, chosen,
// outside the discount or sold on the weighing scales; in 20 groups, from 50
// suppliers and 30 producers, every 4th with a high margin) and `obroty`
// rows spread over them; the shop's producers beside them.
void make_shop(int n, std::uint32_t karty, std::uint32_t obroty) {
    const auto home = dir() / ("S_" + std::to_string(n));
    if (std::filesystem::exists(home)) return;
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{n}};
    for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "KODY", "HISTORIA"}) {
        const auto& spec = *store::find_table(store::Home::Shop, t);
        store::create_table(home, spec, chain, chain.shops[0], "SKL01");
        store::upgrade_table(home, spec, store::Stage::Indexing, chain, chain.shops[0]);
    }
    const std::string s = std::to_string(n);
    {
        auto t = xbase::Table::open(home / ("MA" + s + ".DBF"), {.shared = false, .open_index = true}).table;
        const int fK = t->field_index("KOD"), fKK = t->field_index("KOD_KASA"), fN = t->field_index("NAZWA"),
                  fI = t->field_index("ILOSCK2"), fC = t->field_index("CENA_D"), fT = t->field_index("TERMIN");
        const int fM = t->field_index("MINIMUM"), fTY = t->field_index("TYPUJ"), fG15 = t->field_index("GRUPA_15");
        const int fNR = t->field_index("NUMER"), fDO = t->field_index("DOSTAWCA"), fKP = t->field_index("KOD_PROD"),
                  fZ = t->field_index("CENA_Z");
        for (std::uint32_t i = 0; i < karty; ++i) {
            t->append_blank();
            t->set_text(fK, core::pad_left(std::to_string(i + 1), 5));
            t->set_text(fKK, std::to_string(5900000000000ull + i));
            t->set_text(fN, "TOWAR " + std::to_string((i * 7919u) % karty));
            t->set_scaled(fI, i % 7 == 0 ? std::int64_t(-1000) : i % 5 == 0 ? 0 : std::int64_t(10000 + i % 100 * 1000));
            t->set_scaled(fC, std::int64_t(100 + i % 1000));
            t->set_scaled(fZ, std::int64_t(100 + i % 1000) * (i % 4 == 0 ? 50 : 80) / 100);
            t->set_text(fNR, core::pad_left(std::to_string(i % 20 + 1), 3));
            t->set_text(fDO, "D" + core::pad_left(std::to_string(i % 50), 4, '0'));
            t->set_text(fKP, core::pad_left(std::to_string(i % 30 + 1), 4, '0'));
            if (i % 3 == 0) t->set_scaled(fT, std::int64_t(7 + i % 20));
            if (i % 11 == 0) t->set_scaled(fM, std::int64_t(100));
            if (i % 13 == 0) t->set_text(fTY, "*");
            if (i % 17 == 0) t->set_text(fG15, "*");
            if (i % 19 == 0) t->set_text(fKK, "29" + core::pad_left(std::to_string(i % 10000), 4, '0'));
        }
        t->close();
    }
    {
        store::create_table(home, *store::find_table(store::Home::Root, "PRODUKT"), chain);
        auto t = xbase::Table::open(home / "PRODUKT.DBF", {.shared = false, .open_index = true}).table;
        for (int i = 1; i <= 30; ++i) {
            t->append_blank();
            t->set_text(t->field_index("KOD"), core::pad_left(std::to_string(i), 4, '0'));
            t->set_text(t->field_index("NAZWA"), "PRODUCENT " + std::to_string(i));
            t->set_text(t->field_index("SKROT"), "P" + std::to_string(i));
        }
    }
    if (obroty) {
        auto t = xbase::Table::open(home / ("OB" + s + ".DBF"), {.shared = false, .open_index = true}).table;
        const int fK = t->field_index("KOD"), fD = t->field_index("DATA"), fR = t->field_index("RO"),
                  fT = t->field_index("TRESC"), fI = t->field_index("ILOSC"), fS = t->field_index("STAN");
        const std::uint32_t na_karte = std::max<std::uint32_t>(1, obroty / karty);
        for (std::uint32_t i = 0; i < karty; ++i)
            for (std::uint32_t j = 0; j < na_karte; ++j) {
                t->append_blank();
                t->set_text(fK, core::pad_left(std::to_string(i + 1), 5));
                t->set_text(fD, date_of(na_karte - j));
                const bool p = j == 0;
                t->set_text(fR, p ? "p" : "r");
                t->set_text(fT, p ? "DOST1" : "VEDUV");
                t->set_scaled(fI, p ? 50000 : 1000);
                t->set_scaled(fS, 50000 - std::int64_t(j) * 1000);
            }
        t->close();
    }
}

void prepare_run(int sklepy) {
    core::nowe_obszary();
    core::RunState::reset();
    core::reset_screen_kit();
    auto& r = core::rs();
    r.STACJA = "_BENCH";
    r.LISTA_SKLEPOW.clear();
    for (int i = 1; i <= sklepy; ++i) r.LISTA_SKLEPOW.push_back({i, "SKLEP", true, "", false, "", false});
    core::zbuduj_tab_s();
    r.CZYNNE_ZIREZU = r.TAB_S;
    if (sklepy > 0) core::ZMIENNE(1);
    store::Chain chain;
    for (const char* t : {"GRUPY", "DOSTAWCA", "ZAKRES", "MA", "KODY"})
        if (!std::filesystem::exists(dir() / (std::string(t) + ".DBF")))
            store::create_table(dir(), *store::find_table(store::Home::Root, t), chain);
    // The groups and suppliers the cards name, once.
    auto g = xbase::Table::open(dir() / "GRUPY.DBF", {.shared = false, .open_index = true}).table;
    for (int i = int(g->record_count()) + 1; i <= 20; ++i) {
        g->append_blank();
        g->set_text(g->field_index("NUMER"), core::pad_left(std::to_string(i), 3));
        g->set_text(g->field_index("NAZWA"), "GRUPA " + std::to_string(i));
        g->set_text(g->field_index("PELNA_NAZ"), "GRUPA " + std::to_string(i));
    }
    g->close();
    auto d = xbase::Table::open(dir() / "DOSTAWCA.DBF", {.shared = false, .open_index = true}).table;
    for (int i = int(d->record_count()); i < 50; ++i) {
        d->append_blank();
        d->set_text(d->field_index("SKROT"), "D" + core::pad_left(std::to_string(i), 4, '0'));
        d->set_text(d->field_index("NAZWA"), "DOSTAWCA " + std::to_string(i));
    }
}

// The keys of a selection's own questions, between its choice and its list.
std::string answers(int wybor) {
    switch (wybor) {
    case 4: return "{Enter}{wait 1}{Enter}";  // the first group, all its cards
    case 6: case 7: case 8: return "{Enter}";  // the first group, supplier, producer
    case 9: return "10{Enter}40{Enter}{wait 1}{Enter}";  // margins under 10 % or over 40 %, with barcodes
    case 11: return "TOWAR 1{Enter}";
    }
    return "";
}

// Selection `wybor` of PRZEGL1: opened, asked, built, shown, left. A run
// that shows an empty list's box or a missing function is an error.
void BM_Przegl1Selection(benchmark::State& state) {
    make_shop(1, cards(), rows());
    const int wybor = int(state.range(0));
    catalogue::UslugiPrzegladu u;
    u.producent = [](bool tylko_zwroc) { return stock::WSKAZ_PRODUCENTA(tylko_zwroc); };
    u.analiza_marzy = [] { stock::POZA_MARZA(); };
    catalogue::ustaw_uslugi_przegladu(std::move(u));
    for (auto _ : state) {
        prepare_run(1);
        core::rs().PRODUCENT = true;
        console::HeadlessSession s;
        std::string k;
        for (int i = 1; i < wybor; ++i) k += "{Down}";
        // a list without cards is said in a box and the selection is offered again
        s.script().parse(k + "{Enter}{wait 1}" + answers(wybor) + "{wait 1}");
        std::string pusto;
        s.script().then([&] {
            for (int r = 0; r < 25 && pusto.empty(); ++r) {
                const std::string w = s.row(r);
                for (const char* z : {"Brak", "BRAK", "niedost"})
                    if (w.find(z) != std::string::npos) pusto = w;
            }
        });
        s.script().parse("{F10}{wait 1}{F10}");
        const auto start = Clock::now();
        catalogue::PRZEGL1(false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!pusto.empty()) state.SkipWithError(("no list: " + pusto).c_str());
    }
    catalogue::ustaw_uslugi_przegladu({});
    state.counters["cards"] = cards();
}
BENCHMARK(BM_Przegl1Selection)->DenseRange(1, 13)->Arg(15)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// POLICZ_NADWYZKI as the menu starts it: the shop's tables opened, the rows
// worked out, the list in the order of its last column shown and left with Esc.
// The slowest of the runs is set against the goal in the label.
void BM_PoliczNadwyzki(benchmark::State& state) {
    constexpr double kCel = 2.0;
    make_shop(1, cards(), rows());
    double najdluzej = 0;
    for (auto _ : state) {
        prepare_run(1);
        console::HeadlessSession s;
        s.script().parse("{Esc}{wait 1}{Esc}{wait 1}{Esc}");
        const auto start = Clock::now();
        catalogue::POLICZ_NADWYZKI();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(t);
        najdluzej = std::max(najdluzej, t);
    }
    state.counters["cards"] = cards();
    char opis[96];
    std::snprintf(opis, sizeof opis, "slowest %.2f s, goal under %.0f s: %s", najdluzej, kCel,
                  najdluzej < kCel ? "met" : "MISSED");
    state.SetLabel(opis);
    core::nowe_obszary();
}
BENCHMARK(BM_PoliczNadwyzki)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One move of the highlight: 200 moves through the common base with 50
// shops, the time divided by the moves.
void BM_PrzegCenMove(benchmark::State& state) {
    constexpr int kSklepy = 50, kRuchy = 200;
    for (int i = 1; i <= kSklepy; ++i) make_shop(100 + i, 1000, 0);
    prepare_run(0);
    auto& r = core::rs();
    r.LISTA_SKLEPOW.clear();
    for (int i = 1; i <= kSklepy; ++i) r.LISTA_SKLEPOW.push_back({100 + i, "SKLEP", true, "", false, "", false});
    core::zbuduj_tab_s();
    r.CZYNNE_ZIREZU = r.TAB_S;
    {
        auto g = xbase::Table::open(dir() / "GRUPY.DBF", {.shared = false, .open_index = true}).table;
        if (g->record_count() == 0) {
            g->append_blank();
            g->set_text(g->field_index("NAZWA"), "GRUPA");
        }
        auto m = xbase::Table::open(dir() / "MA.DBF", {.shared = false, .open_index = true}).table;
        for (std::uint32_t i = m->record_count(); i < 1000; ++i) {
            m->append_blank();
            m->set_text(m->field_index("KOD"), core::pad_left(std::to_string(i + 1), 5));
            m->set_text(m->field_index("NAZWA"), "TOWAR " + std::to_string(i));
        }
    }
    for (auto _ : state) {
        core::nowe_obszary();
        console::HeadlessSession s;
        std::string k;
        for (int i = 0; i < kRuchy; ++i) k += "{Down}";
        s.script().parse(k + "{F10}");
        // the opening of the shops is timed apart by a run without moves
        const auto start = Clock::now();
        catalogue::PRZEG_CEN();
        const double z_ruchami = std::chrono::duration<double>(Clock::now() - start).count();
        core::nowe_obszary();
        console::HeadlessSession s2;
        s2.script().parse("{F10}");
        const auto start2 = Clock::now();
        catalogue::PRZEG_CEN();
        const double bez = std::chrono::duration<double>(Clock::now() - start2).count();
        state.SetIterationTime(std::max(0.0, z_ruchami - bez) / kRuchy);
    }
}
BENCHMARK(BM_PrzegCenMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
