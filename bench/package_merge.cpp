// The merge of a busy shop day's data package into a shop that holds a year,
// with another process holding the shop's tables open (so that every write
// takes its lock):
//   - the package made by the shop-side writer of sim/package: 20,000
//     receipt lines, 3,000 changed goods cards, 1,500 turnover lines of the
//     day's register-sales document, the day's hourly, day-end and
//     per-register records;
//   - the shop: 400,000 turnover rows and 100,000 receipt lines of the year,
//     its goods cards, with every tag of the shop indexing;
//   - first merge (the shop restored before each run) and the same package
//     merged again (every record found and overwritten).
// Each step's time is printed; the goal is under 2 s for the whole merge.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/package_tree.h"
#include "console/headless.h"
#include "core/decimal.h"
#include "core/key_functions.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "exchange/package_merge.h"
#include "sim/package/shop_package.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using bench::num;
using bench::set;
// Times the merge of one shop's day package into a head-office tree that already holds a year of
// that shop's data, while a forked process keeps the package's tables open in shared mode. Tree
// builds everything once: it forks the holder first, fills the year, builds the indexing tags,
// writes the day's package into S_1/TORVA, and keeps copies to restore from in WZOR and PACZKA.
// run restores from those copies with timing paused before each merge, gathers per-step times
// through the merge's step callback and prints the steps of the slowest run. A run goes ahead only
// if the holder has reported every table open.
const std::vector<std::string>& kTables = bench::kTabelePaczki;

// Card codes run 1..kCards at both the head office and the shop; codes 1..kChangedCards are the
// ones the shop marks as changed.
constexpr int kCards = 6000;
constexpr int kChangedCards = 3000;
constexpr int kDayLines = 20000;
constexpr int kDayTurnover = 1500;
constexpr int kYearTurnover = 400000;
constexpr int kYearLines = 100000;
// The package's day; the year's dates from day_of_year stop before it, so none of the year's rows
// carry the package's date.
const std::string kDay = "20241216";

// Maps a day index to a date in the 365 days from 2023-12-17; i % 365 caps the offset at 364,
// which is 2024-12-15, one day before kDay, because the span crosses 29 February 2024.
std::string day_of_year(int i) {
    const sys::Date d = sys::Date{2023, 12, 17}.plus_days(i % 365);
    return d.text();
}

// One benchmark tree under the temp directory, named by process id, built on first use by tree()
// and shared by both benchmarks: S_1 is the head office's shop directory, SKLEP the shop's side,
// WZOR the shop before any merge and PACZKA the package as written.
struct Tree {
    fs::path path, old;
    std::unique_ptr<console::HeadlessSession> session;
    store::Chain chain;
    // Stays 0 when creating the pipes fails, so the destructor has no child to kill.
    pid_t holder = 0;
    bool held = false;  // the other station holds every table of the package

    Tree()
        : path(fs::temp_directory_path() / ("torva_bench_package_merge_" + std::to_string(::getpid()))),
          old(fs::current_path()) {
        fs::remove_all(path);
        fs::create_directories(path / "S_1" / "TORVA");
        start_holder();
        fs::current_path(path);
        core::RunState::reset();
        core::reset_screen_kit();
        session = std::make_unique<console::HeadlessSession>();
        chain.shops = {{1, true, false}};
        bench::centrala_paczek(path, chain);
        year();
        // Builds each package table's Indexing-stage tags for the first shop once the year's rows
        // are in, so the tags cover those rows when the holder and the merge open the tables.
        for (const std::string& t : kTables) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            auto o = xbase::Table::open(store::table_file(path / "S_1", spec, 1), {.shared = false});
            store::build_tags(*o.table, store::tags(spec, store::Stage::Indexing, chain.shops[0]));
            o.table->close();
        }
        shop_day();
        // WZOR is copied only after shop_day, so it holds the year together with its tags;
        // restore_shop copies back only its regular files, leaving S_1/TORVA to restore_package.
        fs::copy(path / "S_1", path / "WZOR", fs::copy_options::recursive);
        auto& r = core::rs();
        r.STACJA = "_BENCH";
        r.XSTACJA = "BENCH";
        r.LISTA_SKLEPOW = {{1, "", true, "", false, "", false}};
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
        // Last step: the holder is told to open the tables only now that they exist with their
        // tags, and construction ends with held telling whether it managed.
        hold_tables();
    }
    ~Tree() {
        // The holder never exits by itself (it waits in pause), so it is killed and reaped before
        // the tree it holds open is removed.
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        core::obszary().close_all();
        session.reset();
        fs::current_path(old);
        fs::remove_all(path);
    }
    // The year at the head office.
    void year() {
        const fs::path s1 = path / "S_1";
        {
            // Head-office cards priced 100+i; the shop's cards below are priced 110+i, so each
            // card the package carries differs from its head-office copy.
            auto m = xbase::Table::open(s1 / "MA1.DBF", {.shared = false}).table;
            for (int i = 1; i <= kCards; ++i) {
                m->append_blank();
                set(*m, "KOD", core::pad_left(std::to_string(i), 5));
                set(*m, "KOD_KASA", "59" + std::to_string(1000000000 + i));
                set(*m, "NAZWA", "TOWAR " + std::to_string(i));
                num(*m, "CENA_D", 100 + i, 2);
            }
            m->close();
        }
        {
            auto ob = xbase::Table::open(s1 / "OB1.DBF", {.shared = false}).table;
            for (int i = 0; i < kYearTurnover; ++i) {
                ob->append_blank();
                set(*ob, "KOD", core::pad_left(std::to_string(i % kCards + 1), 5));
                set(*ob, "DATA", day_of_year(i / 1100));
                set(*ob, "RO", "r");
                set(*ob, "TRESC", "VEDUV");
                set(*ob, "DOWOD", core::pad_left(std::to_string(i / 1100 % 999 + 1), 3));
                set(*ob, "LP", core::pad_left(std::to_string(i % 1100 + 1), 4));
                num(*ob, "ILOSC", 1000, 3);
                num(*ob, "CENA_D", 100 + i % kCards, 2);
            }
            ob->close();
        }
        {
            auto h = xbase::Table::open(s1 / "HISTORIA.DBF", {.shared = false}).table;
            // 100,000 receipt lines at 280 per day (day indexes 0..357), five positions per
            // receipt: line i is position i % 5 + 1 of receipt i / 5 % 9999 + 1, even lines on
            // register 2 and odd ones on register 1.
            for (int i = 0; i < kYearLines; ++i) {
                h->append_blank();
                set(*h, "KASA", i % 2 ? "1" : "2");
                set(*h, "DATA", day_of_year(i / 280));
                set(*h, "GODZINA", "1000");
                set(*h, "KOD", core::pad_left(std::to_string(i % kCards + 1), 5));
                set(*h, "PARAGON", core::pad_left(std::to_string(i / 5 % 9999 + 1), 4));
                num(*h, "POZYCJA", i % 5 + 1, 0);
                num(*h, "WARTOSC", 250, 2);
            }
            h->close();
        }
    }
    // The shop's day, marked, and its package written into S_1/TORVA.
    void shop_day() {
        const fs::path sk = path / "SKLEP";
        bench::sklep_paczek(sk);
        {
            auto m = xbase::Table::open(sk / "MA1.DBF", {.shared = false}).table;
            // All 6,000 shop cards are written, but only codes 1..3000 get the STER_1 mark,
            // matching the 3,000 changed cards the package is to carry.
            for (int i = 1; i <= kCards; ++i) {
                m->append_blank();
                set(*m, "KOD", core::pad_left(std::to_string(i), 5));
                set(*m, "NAZWA", "TOWAR " + std::to_string(i));
                num(*m, "CENA_D", 110 + i, 2);
                if (i <= kChangedCards) set(*m, "STER_1", "*");
            }
            m->close();
        }
        {
            auto h = xbase::Table::open(sk / "HISTORIA.DBF", {.shared = false}).table;
            // 20,000 marked lines of kDay; receipts are numbered i / 5 + 1 without wrapping
            // (1..4000), and every tenth line, 2,000 in all, carries card R with discount 10.
            for (int i = 0; i < kDayLines; ++i) {
                h->append_blank();
                set(*h, "KASA", i % 2 ? "1" : "2");
                set(*h, "DATA", kDay);
                set(*h, "GODZINA", "1200");
                set(*h, "KOD", core::pad_left(std::to_string(i % kCards + 1), 5));
                set(*h, "PARAGON", core::pad_left(std::to_string(i / 5 + 1), 4));
                num(*h, "POZYCJA", i % 5 + 1, 0);
                num(*h, "WARTOSC", 250, 2);
                if (i % 10 == 0) {
                    set(*h, "KARTA", "R");
                    num(*h, "RABAT", 10, 2);
                }
                set(*h, "STER_1", "*");
            }
            h->close();
        }
        {
            // One register-sales document numbered "  1", already padded to three characters,
            // which the 1,500 marked turnover lines below (codes 1..1500) share.
            auto d = xbase::Table::open(sk / "DOWODY.DBF", {.shared = false}).table;
            d->append_blank();
            set(*d, "RO", "r");
            set(*d, "DATA", kDay);
            set(*d, "KONTRAHENT", "VEDUV");
            set(*d, "DOWOD", "  1");
            set(*d, "STER_1", "*");
            d->close();
            auto ob = xbase::Table::open(sk / "OB1.DBF", {.shared = false}).table;
            for (int i = 0; i < kDayTurnover; ++i) {
                ob->append_blank();
                set(*ob, "KOD", core::pad_left(std::to_string(i + 1), 5));
                set(*ob, "DATA", kDay);
                set(*ob, "RO", "r");
                set(*ob, "TRESC", "VEDUV");
                set(*ob, "DOWOD", "  1");
                set(*ob, "LP", core::pad_left(std::to_string(i + 1), 4));
                num(*ob, "ILOSC", 2000, 3);
                set(*ob, "STER_1", "*");
            }
            ob->close();
        }
        // One hourly and one day-end record for kDay; KASY and DOBY_VAT below get one record per
        // register, 1 and 2.
        for (const char* t : {"GODZINY", "DOBY"}) {
            auto g = xbase::Table::open(sk / (std::string(t) + ".DBF"), {.shared = false}).table;
            g->append_blank();
            set(*g, "DATA", kDay);
            set(*g, "STER_1", "*");
            g->close();
        }
        for (const char* t : {"KASY", "DOBY_VAT"}) {
            auto g = xbase::Table::open(sk / (std::string(t) + ".DBF"), {.shared = false}).table;
            for (const char* k : {"1", "2"}) {
                g->append_blank();
                set(*g, "DATA", kDay);
                set(*g, "KASA", k);
                set(*g, "STER_1", "*");
            }
            g->close();
        }
        // Options for zbuduj_paczke to write shop 1's package into S_1/TORVA; PACZKA then keeps a
        // copy for restore_package.
        sim::OpcjePaczki o;
        o.rozpakowana = true;
        o.katalog = path / "S_1" / "TORVA";
        sim::zbuduj_paczke(sk, 1, o);
        fs::copy(path / "S_1" / "TORVA", path / "PACZKA", fs::copy_options::recursive);
    }
    // Another station holds the shop's tables open while the merge runs, as
    // an operator's station browsing the shop does: started first, while this
    // process is small (a fork of the built tree would make every later
    // write of this process copy its pages), it opens every table the
    // package writes, with its indexes, once told they are there, and says
    // whether it holds them all.
    int go_pipe[2] = {-1, -1}, ready_pipe[2] = {-1, -1};
    void start_holder() {
        // If either pipe cannot be made, no child is forked and the later read in hold_tables
        // fails, so held ends up false.
        if (::pipe(go_pipe) != 0 || ::pipe(ready_pipe) != 0) return;
        holder = ::fork();
        // Child branch: it keeps only the read end of go_pipe and the write end of ready_pipe.
        if (holder == 0) {
            ::close(go_pipe[1]);
            ::close(ready_pipe[0]);
            // The tags of the shop's tables use the system's key functions.
            core::zarejestruj_funkcje_kluczy();
            char c;
            // Blocks until the parent sends the go byte; if the parent's write end closes first,
            // read returns 0 and the child exits quietly.
            if (::read(go_pipe[0], &c, 1) != 1) ::_exit(0);
            std::vector<std::unique_ptr<xbase::Table>> open;
            // Reply byte: '1' only if every table in kTables opened; a null table or a thrown open
            // turns it to '0', and the loop still tries the rest.
            char all = '1';
            for (const std::string& t : kTables) {
                const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
                const fs::path file = store::table_file(path / "S_1", spec, 1);
                try {
                    auto o = xbase::Table::open(file, {.shared = true});
                    if (o.table) open.push_back(std::move(o.table));
                    else all = '0';
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "holder: %s: %s\n", file.string().c_str(), e.what());
                    all = '0';
                }
            }
            if (::write(ready_pipe[1], &all, 1) != 1) ::_exit(1);
            // The opened tables stay in open for the child's whole life; it sleeps in pause until
            // the destructor's SIGKILL.
            for (;;) ::pause();
        }
        ::close(go_pipe[0]);
        ::close(ready_pipe[1]);
    }
    void hold_tables() {
        char all = '0';
        // held needs the go byte sent, one reply byte read (this blocks until the child has tried
        // every table) and that byte equal to '1'.
        held = ::write(go_pipe[1], "1", 1) == 1 && ::read(ready_pipe[0], &all, 1) == 1 && all == '1';
        if (!held) std::fprintf(stderr, "the other station does not hold the shop's tables\n");
    }
    void restore_shop() {
        // Only regular files of WZOR are copied back, so its TORVA subdirectory is skipped; any
        // file in S_1 that WZOR lacks is left in place.
        for (const auto& e : fs::directory_iterator(path / "WZOR"))
            if (e.is_regular_file()) fs::copy_file(e.path(), path / "S_1" / e.path().filename(), fs::copy_options::overwrite_existing);
        restore_package();
    }
    void restore_package() {
        // Overwrites S_1/TORVA with the package as written, so every run merges the same files.
        for (const auto& e : fs::directory_iterator(path / "PACZKA"))
            fs::copy_file(e.path(), path / "S_1" / "TORVA" / e.path().filename(), fs::copy_options::overwrite_existing);
    }
};

// A function-local static, built on the first call and destroyed at program exit, when its
// destructor kills the holder and removes the tree.
Tree& tree() {
    static Tree t;
    return t;
}

// Steps print in the map's key order, each name converted from the Mazovia code page to UTF-8.
void print_steps(const char* what, const std::map<std::string, double>& steps, double whole) {
    std::fprintf(stderr, "%s: %.3f s (goal under 2 s)\n", what, whole);
    for (const auto& [k, v] : steps)
        std::fprintf(stderr, "  %-28s %.3f s\n", text::mazovia_to_utf8(k).c_str(), v);
}

// With again false each run restores the whole shop, so the package meets only the year; with
// again true one untimed merge runs first and each run then restores only the package, so every
// record it carries is already in the shop.
void run(benchmark::State& state, bool again) {
    Tree& t = tree();
    if (!t.held) {
        state.SkipWithError("no other station holds the shop's tables");
        return;
    }
    std::map<std::string, double> steps;
    // The callback adds each step's seconds under its name, so a step reported more than once in a
    // merge sums; it captures steps by reference, which is why it is cleared before run returns.
    exchange::ustaw_pomiar_krokow([&](const std::string& k, double s) { steps[k] += s; });
    double slowest = 0;
    std::map<std::string, double> slowest_steps;
    if (again) {
        t.restore_shop();
        core::nowe_obszary();
        exchange::scal_paczke_korvela();
    }
    for (auto _ : state) {
        // Restoring and nowe_obszary run with timing paused, and steps is emptied so it holds only
        // this merge's steps.
        state.PauseTiming();
        if (again) t.restore_package();
        else t.restore_shop();
        core::nowe_obszary();
        steps.clear();
        state.ResumeTiming();
        // The merge is also timed by hand so the slowest run's whole time and its steps can be
        // printed together.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = exchange::scal_paczke_korvela();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("the merge failed");
        if (s > slowest) {
            slowest = s;
            slowest_steps = steps;
        }
    }
    exchange::ustaw_pomiar_krokow({});
    print_steps(again ? "the same package merged again, slowest run" : "the merge, slowest run", slowest_steps, slowest);
}

void BM_PackageMerge(benchmark::State& state) { run(state, false); }
void BM_PackageMergedAgain(benchmark::State& state) { run(state, true); }

// Three iterations each; the printed figure is the slowest of the three.
BENCHMARK(BM_PackageMerge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackageMergedAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
