// The stock analyses over a shop of 200,000 cards (TORVA_BENCH_CARDS) in 100
// goods groups and 2,000,000 stock operations (TORVA_BENCH_STOCK_ROWS):
//   - OBLICZ_ROTACJE over one month for every group (goal: 5 s);
//   - the stock on a date of STANY_ZAPASOW for every group (goal: 2 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/data_range.h"
#include "console/headless.h"
#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "stock/rotation_analysis.h"
#include "stock/stock_analyses.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;

// Reads an unsigned decimal from the environment; the default is used only when the variable is
// unset, so a set but non-numeric value gives 0.
std::uint32_t env(const char* n, std::uint32_t d) {
    const char* e = std::getenv(n);
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : d;
}
std::uint32_t cards() { return env("TORVA_BENCH_CARDS", 200000); }
std::uint32_t rows() { return env("TORVA_BENCH_STOCK_ROWS", 2000000); }
constexpr int kGrupy = 100;

// One scratch directory per process, made on the first call; both benchmarks build and read their
// shop inside it.
const std::filesystem::path& dir() {
    static bench::Scratch s("stock_analyses", true);
    return s.path;
}

// Group numbers padded on the left to three characters; the cards' NUMER field and the ranges from
// wszystkie_grupy both use this, so they match.
std::string numer(int g) { return core::pad_left(std::to_string(g), 3); }

// Shop 1: the cards spread over the groups, each with a delivery and then
// daily sales over the two months before 2024.04.01; the last stocktaking
// on 2024.01.31.
void make_shop() {
    const auto home = dir() / "S_1";
    // An existing S_1 is reused as it stands, so the shop is built only once per scratch
    // directory.
    if (std::filesystem::exists(home)) return;
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    // Each table is created and then taken through the indexing stage before it is filled, so the
    // opens below with open_index keep the indexes up to date as rows are appended.
    for (const char* t : {"XX{n}", "MA{n}", "OB{n}"}) {
        const auto& spec = *store::find_table(store::Home::Shop, t);
        store::create_table(home, spec, chain, chain.shops[0], "SKL01");
        store::upgrade_table(home, spec, store::Stage::Indexing, chain, chain.shops[0]);
    }
    {
        // Record 1 of XX1 carries the last stocktaking date, 2024.01.31, and the one before it.
        auto t = xbase::Table::open(home / "XX1.DBF", {.shared = false}).table;
        t->go(1);
        t->set_text(t->field_index("DATAR"), "20240131");
        t->set_text(t->field_index("POPRZEDNI"), "20230131");
        t->close();
    }
    const std::uint32_t karty = cards();
    {
        auto t = xbase::Table::open(home / "MA1.DBF", {.shared = false, .open_index = true}).table;
        const int fK = t->field_index("KOD"), fN = t->field_index("NAZWA"), fG = t->field_index("NUMER");
        for (std::uint32_t i = 0; i < karty; ++i) {
            t->append_blank();
            t->set_text(fK, core::pad_left(std::to_string(i + 1), 5));
            // Name numbers are i*7919 mod karty, so they do not follow code order: the card with
            // code 2 (i=1) is named TOWAR 7919.
            t->set_text(fN, "TOWAR " + std::to_string((i * 7919u) % karty));
            // Groups cycle through 1..100, so cards 1, 101, 201… all fall in group 1.
            t->set_text(fG, numer(int(i % kGrupy) + 1));
        }
        t->close();
    }
    auto t = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
    const int fK = t->field_index("KOD"), fD = t->field_index("DATA"), fR = t->field_index("RO"),
              fT = t->field_index("TRESC"), fI = t->field_index("ILOSC"), fS = t->field_index("STAN"),
              fC = t->field_index("CENA_D");
    // Rows per card, never below one: the defaults give 2000000/200000 = 10. With fewer rows than
    // cards, each card still gets one row, so the total can be higher than TORVA_BENCH_STOCK_ROWS.
    const std::uint32_t na_karte = std::max<std::uint32_t>(1, rows() / karty);
    const sys::Date koniec{2024, 4, 1};
    for (std::uint32_t i = 0; i < karty; ++i)
        for (std::uint32_t j = 0; j < na_karte; ++j) {
            t->append_blank();
            t->set_text(fK, core::pad_left(std::to_string(i + 1), 5));
            // With 10 rows, j=0 falls 60 days before 2024.04.01, on 2024.02.01, and j=9 falls on
            // 2024.03.26.
            t->set_text(fD, koniec.plus_days(-60 + std::int64_t(j) * 60 / na_karte).text());
            // The first row of each card is the delivery of 50000. Every later row is a sale of
            // 1000, and STAN drops by 1000 per row.
            const bool p = j == 0;
            t->set_text(fR, p ? "p" : "r");
            t->set_text(fT, p ? "DOST1" : "VEDUV");
            t->set_scaled(fI, p ? 50000 : 1000);
            t->set_scaled(fS, 50000 - std::int64_t(j) * 1000);
            t->set_scaled(fC, std::int64_t(100 + i % 1000));
        }
    t->close();
}

catalogue::ZakresDanych wszystkie_grupy() {
    catalogue::ZakresDanych z;
    for (int g = 1; g <= kGrupy; ++g) z.pozycje.push_back({numer(g), "GRUPA " + std::to_string(g)});
    return z;
}

// The scratch directory and shop come first. Shop 1 is listed in LISTA_SKLEPOW before zbuduj_tab_s
// is called, and ZMIENNE(1) runs last.
void prepare_run() {
    dir();
    make_shop();
    core::nowe_obszary();
    core::RunState::reset();
    core::reset_screen_kit();
    auto& r = core::rs();
    r.STACJA = "_BENCH";
    r.LISTA_SKLEPOW = {{1, "SKLEP", true, "", false, "", false}};
    core::zbuduj_tab_s();
    core::ZMIENNE(1);
}

void BM_ObliczRotacje(benchmark::State& state) {
    prepare_run();
    console::HeadlessSession session;
    stock::OpcjeRotacji o;
    // March 2024 lies after the stocktaking and inside the days with sales.
    o.od = {2024, 3, 1};
    o.do_ = {2024, 3, 31};
    o.zakres = wszystkie_grupy().pozycje;
    std::size_t karty = 0;
    for (auto _ : state) {
        auto w = stock::OBLICZ_ROTACJE(o);
        // The card count is reset on each iteration, so the counter reports one run, not a sum
        // over runs.
        karty = 0;
        for (const auto& g : w->grupy) karty += g.karty.size();
        benchmark::DoNotOptimize(karty);
    }
    state.counters["cards"] = double(karty);
}
BENCHMARK(BM_ObliczRotacje)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StanyZapasow(benchmark::State& state) {
    prepare_run();
    console::HeadlessSession session;
    const auto z = wszystkie_grupy();
    for (auto _ : state) {
        // 2024.03.15 falls between the deliveries of 2024.02.01 and the last sales.
        auto w = stock::stany_na_dzien({2024, 3, 15}, z);
        benchmark::DoNotOptimize(w->razem);
    }
}
BENCHMARK(BM_StanyZapasow)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
