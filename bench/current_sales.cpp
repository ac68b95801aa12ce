// The chain's current sales and its neighbours over the generated chain of
// the statistics (bench/statistics_chain.h; sizes from TORVA_BENCH_*):
//   - the monitor's full refresh of every shop from today's GODZINY record
//     (goal 0.2 s for 50 shops);
//   - the same from the receipt history, no hourly record of today (goal 2 s);
//   - a refresh after 100 new lines a shop (goal 0.1 s);
//   - the receipts against the day's issues of every shop (goal under 2 s);
//   - the year's hour bands of every shop (SP_W_GODZINACH's figures, goal under 1 s).
// The history benchmarks work on a copy of the shops' HISTORIA and GODZINY,
// so that the kept chain stays as it was made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/statistics_chain.h"
#include "console/headless.h"
#include "core/screen_kit.h"
#include "statistics/current_sales.h"
#include "statistics/hour_bands.h"
#include "statistics/receipts_issues.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

double sekundy(Clock::time_point od) { return std::chrono::duration<double>(Clock::now() - od).count(); }

struct Lancuch {
    bench::RozmiaryLancucha r = bench::RozmiaryLancucha::z_otoczenia();
    std::filesystem::path root = bench::lancuch_statystyk(r);
};

Lancuch& lancuch() {
    static Lancuch l;
    return l;
}

void BM_MonitorFromHourlyRecords(benchmark::State& state) {
    Lancuch& l = lancuch();
    bench::uklad_lancucha(l.root, l.r);
    // The chain's last day of GODZINY stands for today.
    const std::string dzien = l.r.dzien(l.r.dni - 1).text();
    for (auto _ : state) {
        auto sklepy = statistics::sklepy_monitora();
        const auto start = Clock::now();
        statistics::odswiez_sklepy(sklepy, dzien);
        const double s = sekundy(start);
        state.SetIterationTime(s);
        std::printf("monitor from GODZINY, %zu shops: %.3f s (goal 0.2 s)\n", sklepy.size(), s);
        if (statistics::razem(sklepy).klienci == 0) state.SkipWithError("no customers counted");
    }
    core::nowe_obszary();
}
BENCHMARK(BM_MonitorFromHourlyRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A copy of the shops' HISTORIA and GODZINY, made the working tree.
struct KopiaHistorii {
    bench::Scratch scratch{"current_sales"};
    explicit KopiaHistorii(const Lancuch& l) {
        for (std::uint32_t n = 1; n <= l.r.sklepy; ++n) {
            const auto z = l.root / ("S_" + std::to_string(n)), do_ = scratch.path / ("S_" + std::to_string(n));
            std::filesystem::create_directories(do_);
            for (const char* p : {"HISTORIA.DBF", "HISTORIA.CDX", "GODZINY.DBF", "GODZINY.CDX"})
                std::filesystem::copy_file(z / p, do_ / p);
        }
        bench::uklad_lancucha(scratch.path, l.r);
    }
};

void BM_MonitorFromTheHistory(benchmark::State& state) {
    Lancuch& l = lancuch();
    KopiaHistorii kopia(l);
    const std::string dzis = bench::RozmiaryLancucha::dzis().text();
    for (auto _ : state) {
        auto sklepy = statistics::sklepy_monitora();
        const bench::Pomiar pomiar;
        statistics::odswiez_sklepy(sklepy, dzis);
        const double s = pomiar.sekundy(), cpu = pomiar.cpu();
        state.SetIterationTime(s);
        state.counters["cpu_s"] = cpu;
        std::printf("monitor from HISTORIA, %zu shops of %u lines: %.3f s, CPU %.3f s (goal 2 s)\n", sklepy.size(),
                    l.r.historia, s, cpu);
        if (statistics::razem(sklepy).klienci == 0) state.SkipWithError("no customers counted");
    }
}
BENCHMARK(BM_MonitorFromTheHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MonitorAfterNewLines(benchmark::State& state) {
    Lancuch& l = lancuch();
    KopiaHistorii kopia(l);
    const sys::Date dzis = bench::RozmiaryLancucha::dzis();
    auto sklepy = statistics::sklepy_monitora();
    statistics::odswiez_sklepy(sklepy, dzis.text());
    std::uint32_t dopisane = l.r.historia;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t n = 1; n <= l.r.sklepy; ++n) {
            auto t = xbase::Table::open(kopia.scratch.path / ("S_" + std::to_string(n)) / "HISTORIA.DBF", {.shared = false}).table;
            bench::dopisz_historie(*t, dzis, dopisane, 100);
            t->close();
        }
        dopisane += 100;
        state.ResumeTiming();
        const auto start = Clock::now();
        statistics::oznacz_zmienione(sklepy);
        statistics::odswiez_sklepy(sklepy, dzis.text());
        const double s = sekundy(start);
        state.SetIterationTime(s);
        std::printf("monitor after 100 new lines a shop, %zu shops: %.3f s (goal 0.1 s)\n", sklepy.size(), s);
    }
}
BENCHMARK(BM_MonitorAfterNewLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReceiptsAgainstIssuesOfADay(benchmark::State& state) {
    Lancuch& l = lancuch();
    bench::uklad_lancucha(l.root, l.r);
    const std::string dzien = l.r.dzien(l.r.dni - 1).text();
    for (auto _ : state) {
        const bench::Pomiar pomiar;
        const auto w = statistics::zgodnosc_rozchodow(dzien);
        const double s = pomiar.sekundy(), cpu = pomiar.cpu();
        state.SetIterationTime(s);
        state.counters["cpu_s"] = cpu;
        std::printf("receipts against the issues of one day, %zu shops: %.3f s, CPU %.3f s (goal 2 s)\n", w.size(), s, cpu);
        if (w.empty()) state.SkipWithError("no shop was read");
    }
    core::nowe_obszary();
}
BENCHMARK(BM_ReceiptsAgainstIssuesOfADay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HourBandsOfTheYear(benchmark::State& state) {
    Lancuch& l = lancuch();
    bench::uklad_lancucha(l.root, l.r);
    const std::string od = l.r.dzien(0).text(), do_ = l.r.dzien(l.r.dni - 1).text();
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto w = statistics::sprzedaz_w_godzinach(od, do_);
        const double s = sekundy(start);
        core::nowe_obszary();
        state.SetIterationTime(s);
        std::printf("hour bands of %u days, %zu shops: %.3f s (goal 1 s)\n", l.r.dni, w ? w->sklepy.size() : 0, s);
        if (!w) state.SkipWithError("a shop's GODZINY did not open");
    }
}
BENCHMARK(BM_HourBandsOfTheYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
