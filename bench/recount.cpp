// The stock recount of a shop (ZLICZ, without indexing and without lists)
// over a shop made from the store's description: 200,000 goods cards and
// 2,000,000 stock operations (TORVA_BENCH_RECOUNT_CARDS and
// TORVA_BENCH_RECOUNT_ROWS set the numbers), ten a card, a stocktaking
// line first, then receipts and register sales; beside it a plain walk of
// the same operations in the same order and of the cards in code order,
// reading the fields the recount reads. The recount is bound by the
// engine's reads when the two are close (reads_share); the time is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/headless.h"
#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "stock/recount.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

std::string date_of(std::uint32_t day) { return sys::Date{2024, 1, 1}.plus_days(day).text(); }

void make_shop(const std::filesystem::path& root, std::uint32_t cards, std::uint32_t rows) {
    const auto home = root / "S_1";
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    for (const char* t : {"XX{n}", "KODY", "MA{n}", "OB{n}"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    const std::uint32_t per_card = std::max<std::uint32_t>(1, rows / cards);
    {
        auto t = xbase::Table::open(home / "MA1.DBF", {.shared = false, .open_index = true}).table;
        const int fKOD = t->field_index("KOD"), fNAZWA = t->field_index("NAZWA"), fCENA = t->field_index("CENA_D");
        for (std::uint32_t i = 0; i < cards; ++i) {
            t->append_blank();
            t->set_text(fKOD, std::to_string(i + 1));
            t->set_text(fNAZWA, "TOWAR " + std::to_string(i + 1));
            t->set_scaled(fCENA, 199);
        }
        t->close();
    }
    auto t = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
    const int fKOD = t->field_index("KOD"), fDATA = t->field_index("DATA"), fRO = t->field_index("RO"),
              fIL = t->field_index("ILOSC"), fTRESC = t->field_index("TRESC"), fCZ = t->field_index("CENA_Z"),
              fCD = t->field_index("CENA_D");
    for (std::uint32_t i = 0; i < cards; ++i) {
        const std::string kod = std::to_string(i + 1);
        for (std::uint32_t j = 0; j < per_card; ++j) {
            t->append_blank();
            t->set_text(fKOD, kod);
            t->set_text(fDATA, date_of(j));
            const char* ro = j == 0 ? "s" : j % 2 ? "p" : "r";
            t->set_text(fRO, ro);
            t->set_text(fTRESC, j == 0 ? "SPIS" : j % 2 ? "DOST1" : "VEDUV");
            t->set_scaled(fIL, j == 0 ? 10000 : j % 2 ? 5000 : 2000);
            t->set_scaled(fCZ, 120);
            t->set_scaled(fCD, 199);
        }
    }
    t->close();
}

void BM_RecountOfAShop(benchmark::State& state) {
    bench::Scratch scratch("recount");
    const std::uint32_t cards = bench::from_env("TORVA_BENCH_RECOUNT_CARDS", 200000);
    const std::uint32_t rows = bench::from_env("TORVA_BENCH_RECOUNT_ROWS", 2000000);
    make_shop(scratch.path, cards, rows);
    std::filesystem::current_path(scratch.path);
    core::RunState::reset();
    core::nowe_obszary();
    core::reset_screen_kit();
    console::HeadlessSession session;
    auto& r = core::rs();
    r.STACJA = "_BENCH";
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}};
    core::zbuduj_tab_s();
    core::ZMIENNE(1);
    // The first recount adds PRZED_F2 to the cards and writes every STAN;
    // the one measured finds the shop as a recount left it.
    {
        stock::OpcjeZliczania o;
        o.listy = false;
        auto start = Clock::now();
        stock::ZLICZ(o);
        std::printf("ZLICZ, first run (the cards rebuilt with PRZED_F2, every STAN written): %.2f s\n",
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (auto _ : state) {
        stock::OpcjeZliczania o;
        o.listy = false;
        auto start = Clock::now();
        if (!stock::ZLICZ(o)) state.SkipWithError("the recount stopped");
        const double recount = std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        std::int64_t sum = 0;
        {
            auto ob = xbase::Table::open(scratch.path / "S_1/OB1.DBF").table;
            ob->set_order("OB1");
            const int fKOD = ob->field_index("KOD"), fDATA = ob->field_index("DATA"), fRO = ob->field_index("RO"),
                      fIL = ob->field_index("ILOSC"), fSTAN = ob->field_index("STAN"), fCZ = ob->field_index("CENA_Z");
            for (ob->go_top(); !ob->eof(); ob->skip())
                sum += ob->raw(fKOD)[0] + ob->raw(fDATA)[7] + ob->raw(fRO)[0] + ob->scaled(fIL) + ob->scaled(fSTAN) +
                       ob->scaled(fCZ);
            auto ma = xbase::Table::open(scratch.path / "S_1/MA1.DBF").table;
            ma->set_order("KO1");
            const int fKOD2 = ma->field_index("KOD"), fK2 = ma->field_index("ILOSCK2");
            for (ma->go_top(); !ma->eof(); ma->skip()) sum += ma->raw(fKOD2)[0] + ma->scaled(fK2);
        }
        benchmark::DoNotOptimize(sum);
        const double reads = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(recount);
        std::printf("ZLICZ: %u cards, %u stock operations: %.2f s (plain walk %.2f s)\n", cards, rows, recount, reads);
        state.counters["cards"] = cards;
        state.counters["rows"] = rows;
        state.counters["recount_s"] = recount;
        state.counters["plain_walk_s"] = reads;
        state.counters["reads_share"] = recount > 0 ? reads / recount : 0;
    }
    core::nowe_obszary();
}
BENCHMARK(BM_RecountOfAShop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
