// The readout import of a busy shop: a register file of 1,000,000 lines
// (TORVA_BENCH_READOUT_LINES sets the number), 50 days of 20,000 lines, in
// receipts of five lines over 2,000 goods cards:
//   - imported into an empty shop (lines per second), the journal of its
//     units of work on;
//   - killed halfway (a child process, SIGKILL) and resumed: the undo of the
//     dead unit (the catch-up) and the rest stored;
//   - the resume point found on the same file once all is imported, by the
//     whole run (tables opened, the register's marker found, nothing to
//     store) and by the marker search alone on a file whose marker offset
//     no longer holds (the file rewritten in front).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/station_settings.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_table.h"
#include "sales/readout_import.h"
#include "sales/readout_marker.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

std::uint64_t lines_wanted() {
    const char* e = std::getenv("TORVA_BENCH_READOUT_LINES");
    return e ? std::strtoull(e, nullptr, 10) : 1000000u;
}
constexpr int kCards = 2000;
constexpr int kLinesPerDay = 20000;
constexpr int kLinesPerReceipt = 5;

struct Shop {
    std::filesystem::path path, old;
    std::filesystem::path file;
    std::uint64_t lines = 0;
    Shop()
        : path(std::filesystem::temp_directory_path() / ("torva_bench_readout_" + std::to_string(::getpid()))),
          old(std::filesystem::current_path()) {
        std::filesystem::create_directories(path / "S_1" / "ODCZYTY");
        std::filesystem::current_path(path);
        // The evening after the file's last day; the history keeps 60 days,
        // so that no run of the benchmark cleans it up.
        sys::freeze_clock(sys::DateTime{sys::Date{2024, 1, 1}.plus_days(static_cast<std::int64_t>(lines_wanted() / kLinesPerDay)), 21, 0, 0, 0});
        core::RunState::reset();
        auto& r = core::rs();
        r.STACJA = "_BENCH";
        r.XSTACJA = "BENCH";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        store::Chain chain;
        chain.shops = {{1}};
        for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK", "XX{n}",
                              "OB{n}", "MA{n}", "KONFIG"})
            store::create_table(path / "S_1", *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "B");
        store::create_table(path, *store::find_table(store::Home::Root, "PUNKTY"), chain, chain.shops[0]);
        {
            auto p = xbase::Table::create(path / "POLSKA.DBF", core::struktura_polska()).table;
            p->append_blank();
            p->set_text(p->field_or_throw("STANOWISKO"), "BENCH");
            p->close();
        }
        {
            auto k = xbase::Table::open(path / "S_1" / "KONFIG.DBF", {.shared = false}).table;
            k->append_blank();
            k->set_text(k->field_or_throw("K_1"), "1");
            k->close();
        }
        {
            auto m = xbase::Table::open(path / "S_1" / "MA1.DBF", {.shared = false}).table;
            for (int i = 1; i <= kCards; ++i) {
                m->append_blank();
                m->set_text(m->field_or_throw("KOD"), core::pad_left(std::to_string(i), 5));
                m->set_text(m->field_or_throw("KOD_KASA"), "59" + std::to_string(1000000000 + i));
                core::Decimal(100 + i, 2).to_field(*m, m->field_or_throw("CENA_KASA"));
            }
            m->close();
        }
        core::TabVatu t;
        std::ofstream("ELZAB.FIS") << core::elzab_fis(t) << "\r\n";
        std::ofstream("CZAS_PAR.QL") << "60";
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });

        // The readout file.
        file = path / "S_1" / "ODCZYTY" / "Z_KASY.1";
        std::ofstream f(file, std::ios::binary);
        const std::uint64_t n = lines_wanted();
        std::uint64_t state = 12345;
        auto next = [&] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return state >> 33;
        };
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t day = i / kLinesPerDay, in_day = i % kLinesPerDay;
            const sys::Date d = sys::Date{2024, 1, 1}.plus_days(static_cast<std::int64_t>(day));
            const std::string ds = d.text();
            const std::uint64_t receipt = in_day / kLinesPerReceipt + 1;
            const int minute = static_cast<int>(8 * 60 + receipt * 12 * 60 / (kLinesPerDay / kLinesPerReceipt));
            char czas[8];
            std::snprintf(czas, sizeof czas, "%02d:%02d", minute / 60, minute % 60);
            const int card = static_cast<int>(next() % kCards) + 1;
            const int qty = static_cast<int>(next() % 3) + 1;
            f << "$0\t" << receipt << "\t" << receipt << "\t" << (in_day % kLinesPerReceipt + 1) << "\t0\t" << card
              << "\t" << qty << "\t" << qty * (100 + card) << "\t" << ds.substr(2, 2) << "-" << ds.substr(4, 2) << "-"
              << ds.substr(6, 2) << "\t" << czas << "\t1\t\t\t" << qty * (100 + card) << "\r\n";
        }
        lines = n;
        f.close();
        // The empty shop kept aside for the run that is killed.
        std::filesystem::copy(path / "S_1", path / "S_1_PUSTY", std::filesystem::copy_options::recursive);
    }
    // The shop empty again, as it was made.
    void fresh() {
        core::nowe_obszary();
        std::filesystem::remove_all(path / "S_1");
        std::filesystem::copy(path / "S_1_PUSTY", path / "S_1", std::filesystem::copy_options::recursive);
    }
    double import_seconds = 0;  // of the uninterrupted import
    ~Shop() {
        core::nowe_obszary();
        core::ustaw_zmiane_stanow({});
        sys::unfreeze_clock();
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        std::filesystem::remove_all(path, ec);
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

void BM_ImportIntoAnEmptyShop(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sales::WynikOdczytu w = sales::ODCZYT2_PLIKOW("1");
        const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!w.ok() || w.linie != static_cast<std::int64_t>(s.lines)) state.SkipWithError(sales::opis(w).c_str());
        state.SetIterationTime(sec);
        s.import_seconds = sec;
        state.counters["lines"] = static_cast<double>(s.lines);
        state.counters["lines_per_second"] = static_cast<double>(s.lines) / sec;
    }
}
BENCHMARK(BM_ImportIntoAnEmptyShop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ResumeWhenAllIsImported(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        sales::WynikOdczytu w = sales::ODCZYT2_PLIKOW("1");
        if (!w.ok() || w.linie != 0) state.SkipWithError("the second run stored lines");
    }
    (void)s;
}
BENCHMARK(BM_ResumeWhenAllIsImported)->Unit(benchmark::kMillisecond);

// The import killed (SIGKILL of a child process running it) halfway through
// the time an uninterrupted import takes, on a fresh copy of the empty shop,
// then resumed as the next run resumes it: the dead run's open unit undone
// (undo_seconds: the whole catch-up, since the resumed run then starts right
// after the marker of its last commit point), then the rest stored.
void BM_ImportKilledAndResumed(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        s.fresh();
        const pid_t pid = ::fork();
        if (pid == 0) {
            sales::ODCZYT2_PLIKOW("1");
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>((s.import_seconds > 0 ? s.import_seconds : 1.0) / 2));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        core::nowe_obszary();
        const auto t0 = Clock::now();
        const auto undone = core::odzyskaj_jednostki(s.path / "S_1");
        const auto t1 = Clock::now();
        sales::WynikOdczytu w = sales::ODCZYT2_PLIKOW("1");
        const auto t2 = Clock::now();
        if (!w.ok()) state.SkipWithError(sales::opis(w).c_str());
        const double undo = std::chrono::duration<double>(t1 - t0).count();
        const double rest = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(undo + rest);
        state.counters["units_undone"] = static_cast<double>(undone.size());
        state.counters["undo_seconds"] = undo;
        state.counters["resumed_lines"] = static_cast<double>(w.linie);
        state.counters["resumed_lines_per_second"] = static_cast<double>(w.linie) / rest;
    }
}
BENCHMARK(BM_ImportKilledAndResumed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_MarkerFoundAfterTheFileMoved(benchmark::State& state) {
    Shop& s = shop();
    auto z = sales::czytaj_znacznik(s.file);
    if (!z) {
        state.SkipWithError("no marker");
        return;
    }
    z->koniec += 7;  // no longer where it stood: searched from the end
    auto f = sys::open_file(s.file, sys::Access::Read, sys::Share::Shared);
    for (auto _ : state) benchmark::DoNotOptimize(sales::po_znaczniku(f.file, *z));
}
BENCHMARK(BM_MarkerFoundAfterTheFileMoved)->Unit(benchmark::kMicrosecond);

}  // namespace
