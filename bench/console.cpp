// The console's speed: what a screen change costs on the terminal, and a
// browser over a 1,000,000-record table answering PgDn.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "console/headless.h"
#include "console/keys.h"
#include "console/rows.h"
#include "console/terminal.h"
#include "core/choosers.h"
#include "core/table_rows.h"
#include "xbase/table.h"

using namespace torva;

namespace {

// Screens that differ from each other in `cells` cells.
void fill_pair(console::Screen& a, console::Screen& b, int cells) {
    a.fill(console::Region{}, 'a', 0x17);
    b.fill(console::Region{}, 'a', 0x17);
    for (int i = 0; i < cells; ++i) b.put_char(i / console::kCols, i % console::kCols, 'b', 0x4F);
}

// A present of a screen that changed in N cells: the terminal receives the
// changed cells only (bytes per present reported).
void BM_TerminalPresent(benchmark::State& state) {
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    int changed_cells = 0;
    long bytes = 0;
    std::int64_t presents = 0;
    {
        console::TerminalBackend term(out, in, "xterm-256color");
        console::Screen a, b;
        fill_pair(a, b, static_cast<int>(state.range(0)));
        term.present(a);
        bool flip = false;
        for (auto _ : state) {
            long before = std::ftell(out);
            term.present(flip ? a : b);
            std::fflush(out);
            bytes += std::ftell(out) - before;
            changed_cells = term.last_changed_cells();
            flip = !flip;
            ++presents;
        }
    }
    state.counters["changed_cells"] = changed_cells;
    state.counters["bytes_per_present"] = presents ? static_cast<double>(bytes) / presents : 0;
    std::fclose(out);
    std::fclose(in);
}
BENCHMARK(BM_TerminalPresent)->Arg(0)->Arg(1)->Arg(80)->Arg(console::kRows * console::kCols);

class MillionRecords {
public:
    MillionRecords() {
        dir_ = std::filesystem::temp_directory_path() / ("torva_bench_console_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        auto opened = xbase::Table::create(dir_ / "MILION.DBF", {{"NAZWA", 'C', 30, 0}, {"CENA", 'N', 9, 2}});
        table_ = std::move(opened.table);
        for (int i = 1; i <= 1000000; ++i) {
            table_->append_blank();
            table_->set_text(0, "Towar numer " + std::to_string(i));
            table_->set_scaled(1, i % 100000);
        }
        table_->commit();
    }
    ~MillionRecords() {
        table_->close();
        std::filesystem::remove_all(dir_);
    }
    xbase::Table& table() { return *table_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<xbase::Table> table_;
};

MillionRecords& million() {
    static MillionRecords m;
    return m;
}

std::string row_of(const xbase::Table& t) { return t.text(0) + "\xB3" + t.text(1); }

// XCHOICE over the table, driven by a script of PgDn keys: our own time per
// key (the headless back end waits for nothing).
void BM_TableBrowserPgDn(benchmark::State& state) {
    auto& t = million().table();
    constexpr int kKeys = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        console::HeadlessSession s;
        t.go(400000);
        core::TableRows rows(t, row_of);
        for (int i = 0; i < kKeys; ++i) s.script().key(console::key::PgDn);
        s.script().key(console::key::Esc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(core::XCHOICE(2, 5, 21, 60, rows));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    state.counters["per_PgDn"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kKeys), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableBrowserPgDn)->Unit(benchmark::kMillisecond);

}  // namespace
