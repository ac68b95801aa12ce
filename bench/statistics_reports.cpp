// The combined statement of four groups over the chain's last month
// (bench/statistics_chain.h; TORVA_BENCH_SHOPS=200 for the figure that
// counts), printed against its 2 s. The other chain reports held to 2 s are
// measured beside their neighbours: the monitor's first count and the
// receipts against a day's issues in bench/current_sales.cpp, receipts by
// value and the comparison with the year before in
// bench/chain_comparisons.cpp.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/statistics_chain.h"
#include "console/headless.h"
#include "core/key_functions.h"
#include "purchasing/chain_screens.h"
#include "statistics/combined_statement.h"

namespace {

using namespace torva;
void BM_CombinedStatementOfTheLastMonth(benchmark::State& state) {
    core::zarejestruj_funkcje_kluczy();
    static console::HeadlessSession ekran;
    bench::LancuchZOtoczenia l;
    bench::uklad_lancucha(l.root, l.r);
    const sys::Date do_ = l.r.dzien(l.r.dni - 1), od{do_.year, do_.month, 1};
    for (auto _ : state) {
        const bench::Pomiar pomiar;
        const auto z = statistics::zestawienie_zbiorcze(false, {"  1", "  2", "  3", "  4"}, od, do_, purchasing::postep_sklepow);
        const double s = pomiar.sekundy(), cpu = pomiar.cpu();
        state.SetIterationTime(s);
        state.counters["cpu_s"] = cpu;
        if (!z || z->razem[0].is_zero()) {
            state.SkipWithError("no sales counted");
            break;
        }
        std::printf("combined statement, 4 groups, one month, %zu shops, %zu turnover rows read: %.3f s, CPU %.3f s (goal 2 s)\n",
                    z->wiersze.size(), z->wierszy_obrotu, s, cpu);
    }
    core::nowe_obszary();
}
BENCHMARK(BM_CombinedStatementOfTheLastMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
