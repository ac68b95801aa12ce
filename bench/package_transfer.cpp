// The exports and the fetch of the shop data exchange:
//   - KOPIUJ_RAPORT over a month of a busy shop: 30 days, each with the
//     register report (1,500 turnover lines of sales), 20 supplier
//     documents of 20 lines, a return and a repricing, into the report
//     package, packed (goal under 2 s);
//   - KOPIUJ_FAKTURY over a month of 3,000 purchase invoices from 50
//     suppliers, packed (goal under 1 s);
//   - one package fetched over the network link ("SIE") from the shop
//     program's simulator (3,000 changed cards, 20,000 receipt lines),
//     copied, unpacked and handed to the merge: timed from the moment the
//     simulator has answered (its request gone) to the merge's start, so
//     neither the simulator's nor the merge's own time counts (goal under 1 s).
// Each run's time is printed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/package_tree.h"
#include "console/headless.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "exchange/invoice_export.h"
#include "exchange/package_transfer.h"
#include "exchange/report_package.h"
#include "sim/package/shop_package.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/process.h"
#include "xbase/table.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using bench::num;
using bench::set;
// Times three parts of the shop data exchange against one shared tree: the month's report export,
// the month's invoice export, and a package fetched from a separately run shop simulator up to the
// point where the merge would start. Tree, built once by tree(), fills the head office with
// suppliers, cards, a month of documents, turnover and repricings and 3,000 invoices, then sets
// the run state that run_state rebuilds before every run. The exports are timed directly around
// their calls. The fetch takes its start from a thread watching the simulator's request file and
// its end from the fault hook's unpack point, and prints the difference.
const std::vector<std::string>& kTables = bench::kTabelePaczki;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 6000;

// Day d of the month from 2026-11-01; the benchmarks use day(0)..day(29), which is 1 to 30
// November.
std::string day(int d) { return sys::Date{2026, 11, 1}.plus_days(d).text(); }

// The tree lives under the temp directory, named by process id; STACJA is set to BENCH in the
// environment, the name run_state uses as XSTACJA and the fetch uses in LOKALIZ.
struct Tree {
    fs::path path, old;
    std::unique_ptr<console::HeadlessSession> session;
    store::Chain chain;

    Tree() : path(fs::temp_directory_path() / ("torva_bench_transfer_" + std::to_string(::getpid()))), old(fs::current_path()) {
        fs::remove_all(path);
        fs::create_directories(path / "S_1" / "TORVA");
        fs::current_path(path);
        ::setenv("STACJA", "BENCH", 1);
        core::RunState::reset();
        core::reset_screen_kit();
        core::nowe_obszary();
        session = std::make_unique<console::HeadlessSession>();
        chain.shops = {{1, true, false}};
        bench::centrala_paczek(path, chain);
        month();
        run_state();
    }
    ~Tree() {
        core::obszary().close_all();
        session.reset();
        fs::current_path(old);
        fs::remove_all(path);
    }
    // Static so each benchmark can rebuild the same state before each run; it resets first, so
    // nothing an earlier run left in the run state carries over, and sets NR_SKLEPU only after
    // ZMIENNE(1).
    static void run_state() {
        core::RunState::reset();
        auto& r = core::rs();
        r.STACJA = "_BENCH";
        r.XSTACJA = "BENCH";
        r.MOZLIWOSCI = "L";
        r.POLSKA_TYP = 2;
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
    }
    // A month of the shop: documents and turnover; and a month of invoices.
    void month() {
        const fs::path s1 = path / "S_1";
        // The shop's suppliers, known in the common register too (so that a
        // merge maps them without asking).
        for (const fs::path& rejestr : {s1 / "DOSTAWCA.DBF", path / "DOSTAWCA.DBF"}) {
            auto d = xbase::Table::open(rejestr, {.shared = false}).table;
            // Fifty suppliers H0001..H0050 with second short names R0001..R0050; the same rows go
            // into both registers.
            for (int i = 1; i <= 50; ++i) {
                d->append_blank();
                set(*d, "SKROT", "H" + core::pad_left(std::to_string(i), 4, '0'));
                set(*d, "SKROT_2", "R" + core::pad_left(std::to_string(i), 4, '0'));
                set(*d, "NAZWA", "HURTOWNIA " + std::to_string(i));
                set(*d, "NAZWAODB", "HURTOWNIA " + std::to_string(i));
                set(*d, "NUMER", std::to_string(1234567000 + i));
            }
            d->close();
        }
        {
            // 6,000 cards priced 100+i; turnover lines reach all of them through kod % kCards + 1.
            auto m = xbase::Table::open(s1 / "MA1.DBF", {.shared = false}).table;
            for (int i = 1; i <= kCards; ++i) {
                m->append_blank();
                set(*m, "KOD", core::pad_left(std::to_string(i), 5));
                set(*m, "NAZWA", "TOWAR " + std::to_string(i));
                num(*m, "CENA_D", 100 + i, 2);
            }
            m->close();
        }
        // All three tables stay open while the month is written and are closed at the end.
        auto dow = xbase::Table::open(s1 / "DOWODY.DBF", {.shared = false}).table;
        auto ob = xbase::Table::open(s1 / "OB1.DBF", {.shared = false}).table;
        auto prz = xbase::Table::open(s1 / "PRZECENY.DBF", {.shared = false}).table;
        int lp = 0;
        // Appends one turnover line; lp counts lines over the whole month and LP keeps lp % 10000
        // zero-padded, so the 10,000th line gets 0000; at 1,900 lines a day that wraps roughly
        // every five days.
        auto line = [&](const std::string& data, const char* ro, const std::string& tresc, int dowod, int kod) {
            ob->append_blank();
            set(*ob, "KOD", core::pad_left(std::to_string(kod % kCards + 1), 5));
            set(*ob, "DATA", data);
            set(*ob, "RO", ro);
            set(*ob, "TRESC", tresc);
            set(*ob, "DOWOD", core::pad_left(std::to_string(dowod), 3));
            set(*ob, "LP", core::pad_left(std::to_string(++lp % 10000), 4, '0'));
            num(*ob, "ILOSC", 2000, 3);
            num(*ob, "CENA_Z", 80 + kod % 100, 2);
            num(*ob, "CENA_D", 100 + kod % 100, 2);
        };
        // Appends one document header with fixed sums; dowod is padded to three characters, so 31
        // becomes " 31", the value the repricing rows hold in OBROT_D.
        auto doc = [&](const std::string& data, const char* ro, const std::string& kontrahent, int dowod,
                       const std::string& numer) {
            dow->append_blank();
            set(*dow, "RO", ro);
            set(*dow, "DATA", data);
            set(*dow, "KONTRAHENT", kontrahent);
            set(*dow, "DOWOD", core::pad_left(std::to_string(dowod), 3));
            set(*dow, "NUMER", numer);
            num(*dow, "TOWARY_D", 150000, 2);
            num(*dow, "USLUGI_D", 1200, 2);
            num(*dow, "ZAKUP_T", 90000, 2);
            num(*dow, "VAT_D", 20000, 2);
        };
        // Each day: the register report (document 1, 1,500 sales lines), 20 supplier documents
        // numbered 2..21 with 20 lines each on codes 1..400, a return (30) and a repricing (31)
        // without turnover lines, and 50 repricing rows for codes 1..50.
        for (int d = 0; d < 30; ++d) {
            const std::string data = day(d);
            doc(data, "r", "VEDUV", 1, std::to_string(d + 1));
            for (int i = 0; i < 1500; ++i) line(data, "r", "VEDUV", 1, i);
            for (int s = 0; s < 20; ++s) {
                const std::string h = "H" + core::pad_left(std::to_string(s + 1), 4, '0');
                doc(data, "p", h, s + 2, "FV " + std::to_string(d * 100 + s));
                for (int i = 0; i < 20; ++i) line(data, "p", h, s + 2, s * 20 + i);
            }
            doc(data, "r", "ZWROT", 30, "Z" + std::to_string(d));
            doc(data, "r", "ZM_CE", 31, "C" + std::to_string(d));
            for (int i = 0; i < 50; ++i) {
                prz->append_blank();
                set(*prz, "DATA", data);
                set(*prz, "KOD", core::pad_left(std::to_string(i + 1), 5));
                num(*prz, "ILOSC_S", 3333, 3);
                num(*prz, "CENA_S", 200, 2);
                num(*prz, "CENA_N", 250, 2);
                set(*prz, "OBROT_D", " 31");
            }
        }
        // 3,000 purchase invoices received over the month.
        for (int i = 0; i < 3000; ++i) {
            dow->append_blank();
            set(*dow, "RO", "P");
            set(*dow, "CZY_V", "V");
            // Invoices go 100 per day (i % 30) and 60 per supplier (i % 50); invoice 31, for
            // example, falls on day(1) from H0032.
            const std::string data = day(i % 30);
            set(*dow, "DATA", data);
            set(*dow, "DATA_FA", data);
            set(*dow, "KONTRAHENT", "H" + core::pad_left(std::to_string(i % 50 + 1), 4, '0'));
            set(*dow, "NUMER", "F" + std::to_string(i));
            num(*dow, "ZAKUP_T", 10000 + i, 2);
            num(*dow, "FAKTURA_22", 8000 + i, 2);
            num(*dow, "VAT_22", 1840, 2);
            num(*dow, "DNI", 14, 0);
        }
        dow->close();
        ob->close();
        prz->close();
    }
};

// One tree for all three benchmarks, destroyed at program exit.
Tree& tree() {
    static Tree t;
    return t;
}

void BM_KopiujRaport(benchmark::State& state) {
    // Taken before the loop so the month's build never falls inside a timed run; t serves only to
    // force that build.
    Tree& t = tree();
    for (auto _ : state) {
        // The run state is rebuilt inside the timed loop, so it counts toward the benchmark's own
        // time but not toward the printed figure, which starts after it.
        Tree::run_state();
        const auto p = Clock::now();
        const auto w = exchange::KOPIUJ_RAPORT(true, day(0), day(29));
        const double s = std::chrono::duration<double>(Clock::now() - p).count();
        if (w != exchange::WynikRaportu::Gotowe) state.SkipWithError("KOPIUJ_RAPORT failed");
        std::printf("KOPIUJ_RAPORT, a month of a busy shop: %.3f s (goal < 2 s)\n", s);
    }
    (void)t;
}
BENCHMARK(BM_KopiujRaport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KopiujFaktury(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        Tree::run_state();
        const auto p = Clock::now();
        // The same month's invoices; only a Gotowe result counts as success.
        const auto w = exchange::KOPIUJ_FAKTURY(day(0), day(29), false);
        const double s = std::chrono::duration<double>(Clock::now() - p).count();
        if (w != exchange::WynikFaktur::Gotowe) state.SkipWithError("KOPIUJ_FAKTURY failed");
        std::printf("KOPIUJ_FAKTURY, 3,000 invoices: %.3f s (goal < 1 s)\n", s);
    }
    (void)t;
}
BENCHMARK(BM_KopiujFaktury)->Unit(benchmark::kMillisecond)->Iterations(3);

// The fetch: the time from the simulator's answer to the merge's start.
std::atomic<std::int64_t> g_merge_start{0};
// Fault hook: records, in microseconds of the steady clock, the first time the fetch reports the
// package unpacked; later reports are ignored until the benchmark zeroes g_merge_start for the
// next run.
void on_point(std::string_view point, const fs::path&) {
    if (point == "paczka:rozpakowana" && g_merge_start == 0)
        g_merge_start = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Benchmark time covers the fetch call, while the printed figure is only the span from the
// watcher's answer to the unpack point.
void BM_FetchOverNetwork(benchmark::State& state) {
    Tree& t = tree();
    const fs::path sk = t.path / "SKLEP";
    // The build directory is taken as the parent of the executable's directory; the simulators
    // live under its sim/ directory.
    const std::string bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
    ::setenv("TORVA_SORVIK_B", (bin + "/sim/torva_sim_sorvik_b").c_str(), 1);
    ::setenv("TORVA_SORVIK_A", (bin + "/sim/torva_sim_sorvik_b").c_str(), 1);
    {
        bench::sklep_paczek(sk);
        // A LOKALIZ row pairs station BENCH with location SKLEP.
        auto k = xbase::Table::create(t.path / "S_1" / "LOKALIZ.DBF", {{"STACJA", 'C', 8, 0}, {"LOKAL", 'C', 40, 0}});
        k.table->append_blank();
        set(*k.table, "STACJA", "BENCH");
        set(*k.table, "LOKAL", "SKLEP");
        k.table->close();
        fs::remove(t.path / "S_1" / "KONFIG.DBF");
        // KONFIG is recreated with one row whose column, named after the station, holds SIEC.
        auto c = xbase::Table::create(t.path / "S_1" / "KONFIG.DBF", {{"K_1", 'C', 1, 0}, {"BENCH", 'C', 20, 0}});
        c.table->append_blank();
        set(*c.table, "BENCH", "SIEC");
        c.table->close();
    }
    // The hook stays installed for the whole loop and is removed after it.
    sys::set_fault_hook(&on_point);
    for (auto _ : state) {
        state.PauseTiming();
        // The shop's busy day, marked again for each run.
        for (const char* tb : {"MA1", "HISTORIA"}) fs::remove(sk / (std::string(tb) + ".DBF"));
        // Dropping and recreating MA1 and HISTORIA empties them, so each run refills the same
        // 3,000 marked cards and 20,000 marked lines of day(29).
        sim::utworz_tabele_sklepu(sk, 1, {"MA{n}", "HISTORIA"});
        {
            auto m = xbase::Table::open(sk / "MA1.DBF", {.shared = false}).table;
            for (int i = 1; i <= 3000; ++i) {
                m->append_blank();
                set(*m, "KOD", core::pad_left(std::to_string(i), 5));
                set(*m, "NAZWA", "TOWAR " + std::to_string(i));
                num(*m, "CENA_D", 110 + i, 2);
                set(*m, "STER_1", "*");
            }
            m->close();
            auto h = xbase::Table::open(sk / "HISTORIA.DBF", {.shared = false}).table;
            for (int i = 0; i < 20000; ++i) {
                h->append_blank();
                set(*h, "KASA", i % 2 ? "1" : "2");
                set(*h, "DATA", day(29));
                set(*h, "GODZINA", "1200");
                set(*h, "KOD", core::pad_left(std::to_string(i % 3000 + 1), 5));
                set(*h, "PARAGON", core::pad_left(std::to_string(i / 5 + 1), 4));
                num(*h, "POZYCJA", i % 5 + 1, 0);
                num(*h, "WARTOSC", 250, 2);
                set(*h, "STER_1", "*");
            }
            h->close();
        }
        std::error_code ec;
        // Removes a BLAD.QL left by an earlier run; the error_code form does not throw when there
        // is none.
        fs::remove(t.path / "S_1" / "BLAD.QL", ec);
        Tree::run_state();
        // The shop simulator runs as a child process for this run only and is stopped and waited
        // for after the fetch.
        sys::ChildProgram shop({bin + "/sim/torva_sim_sklep", sk.string(), "1", "--limit", "60"});
        // The answer's moment: the request gone (watched every millisecond).
        std::atomic<std::int64_t> answered{0};
        std::atomic<bool> stop{false};
        std::thread watch([&] {
            const fs::path start = sk / "TORVA" / "START.QL";
            // answered is set once, the first time START.QL is missing after having been seen; if
            // it never appears, answered stays 0 and the run is skipped.
            bool seen = false;
            while (!stop) {
                const bool there = fs::exists(start);
                if (there) seen = true;
                if (seen && !there) {
                    answered = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Zeroed here so on_point records this run's unpack point only.
        g_merge_start = 0;
        // The wait for the shop reads keys: the script holds it until the
        // shop has answered.
        t.session->script().then([&] {
            // Capped at 60 s so a silent simulator cannot hold the session's key read forever.
            const auto koniec = Clock::now() + std::chrono::seconds(60);
            while (answered == 0 && Clock::now() < koniec) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        state.ResumeTiming();
        exchange::OpcjeTransferu o;
        // The fetch runs with its screen, whose wait for the shop reads the keys the script
        // supplies.
        o.bez_ekranu = false;
        sys::unfreeze_clock();
        bool blad = false;
        try {
            exchange::KOPIUJ_ZIREZU(o);
        } catch (const std::exception& e) {
            std::printf("fetch: %s\n", e.what());
            for (int r = 0; r < 25; ++r) std::printf("%s\n", t.session->row(r).c_str());
            std::fflush(stdout);
            blad = true;
        }
        // Timing is paused while the watcher and the simulator are shut down.
        state.PauseTiming();
        stop = true;
        watch.join();
        shop.stop();
        shop.wait();
        // Microseconds to seconds: a difference of 350000 prints as 0.350 s.
        const double s = (g_merge_start - answered) / 1e6;
        // Any missing point marks the benchmark errored and ends the loop.
        if (blad || answered == 0 || g_merge_start == 0) {
            state.SkipWithError("no package taken in");
            break;
        }
        std::printf("fetch over SIE: package copied and unpacked in %.3f s (goal < 1 s)\n", s);
        std::fflush(stdout);
        state.ResumeTiming();
    }
    // Cleared so no later code calls on_point.
    sys::set_fault_hook(nullptr);
}
BENCHMARK(BM_FetchOverNetwork)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
