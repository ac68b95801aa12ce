// The loyalty recounts: POLICZ_PUNKTY over 50 shops of 100,000 KARTY_NR
// records each for 50,000 cards (TORVA_BENCH_PKT_SHOPS, TORVA_BENCH_PKT_ROWS
// and TORVA_BENCH_PKT_CARDS set the numbers; goal under 5 s), and
// PRZELICZ_KARTY over one shop of 200,000 records (TORVA_BENCH_PKT_SHOP_ROWS;
// goal under 1 s). The shops are made once from the store's description,
// with the tags the shop indexing builds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/headless.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/card_balances.h"
#include "sales/loyalty_points.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "xbase/table.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;

// An unset variable gives the fallback. Text that is not a number parses to 0, and values above 32
// bits are truncated by the cast.
std::uint32_t from_env(const char* name, std::uint32_t fallback) {
    const char* e = std::getenv(name);
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : fallback;
}

// The process id in the directory name keeps concurrent runs apart. The old working directory is
// remembered so the destructor can return to it.
struct Scratch {
    fs::path path, old;
    Scratch() : path(fs::temp_directory_path() / ("torva_bench_points_" + std::to_string(::getpid()))), old(fs::current_path()) {
        fs::create_directories(path);
        fs::current_path(path);
    }
    // Work areas are closed before the directory is removed. The error_code overloads keep the
    // destructor from throwing.
    ~Scratch() {
        core::nowe_obszary();
        std::error_code ec;
        fs::current_path(old, ec);
        fs::remove_all(path, ec);
    }
};

// The path of S_n is relative, so it lands in the scratch directory, the current directory. The
// table is created and upgraded to the indexing stage first, which is why its file name comes from
// table_file.
void make_shop(const store::Chain& chain, int n, std::uint32_t rows, std::uint32_t cards) {
    const fs::path home = "S_" + std::to_string(n);
    fs::create_directories(home);
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "KARTY_NR");
    store::create_table(home, *spec, chain, store::Shop{n});
    store::upgrade_table(home, *spec, store::Stage::Indexing, chain, store::Shop{n});
    auto t = xbase::Table::open(store::table_file(home, *spec, n), {.shared = false}).table;
    const int fD = t->field_index("DATA"), fK = t->field_index("KASA"), fP = t->field_index("PARAGON"),
              fN = t->field_index("NUMER"), fW = t->field_index("WARTOSC"), fPW = t->field_index("PUNKTY_W"),
              fPS = t->field_index("PUNKTY_S");
    // xorshift64 seeded per shop, so every shop gets different but repeatable rows.
    std::uint64_t x = 88172645463325252ull + static_cast<std::uint64_t>(n);
    for (std::uint32_t i = 0; i < rows; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        t->append_blank();
        // Months cycle through 2026: row 0 is dated 20260115, row 11 is dated 20261215, and row 12
        // starts again in January.
        t->set_text(fD, "2026" + core::pad_left(std::to_string(1 + i % 12), 2, '0') + "15");
        // Every fiftieth row (i % 50 == 49) has a blank KASA, PARAGON "PKT." and no PUNKTY_W.
        const bool gift = i % 50 == 49;
        t->set_text(fK, gift ? " " : "1");
        t->set_text(fP, gift ? "PKT." : core::pad_left(std::to_string(i % 10000), 4));
        // NUMER is 13 characters: "209", four digits, "0" and a five-digit card number below
        // `cards`. It has the same length as the WZOR pattern written into CFGKART.
        t->set_text(fN, "209" + core::pad_left(std::to_string(x % 10000), 4, '0') + "0" +
                            core::pad_left(std::to_string(x % cards), 5, '0'));
        t->set_scaled(fW, static_cast<std::int64_t>(x % 20000));
        t->set_scaled(fPW, gift ? 0 : static_cast<std::int64_t>(x % 40));
        t->set_scaled(fPS, static_cast<std::int64_t>(x % 7));
    }
    store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, store::Shop{n}));
    t->close();
}

// scratch is declared first, so the working directory is switched before the session exists, and
// it is removed only after the session is destroyed.
struct Tree {
    Scratch scratch;
    console::HeadlessSession session;
    Tree(std::uint32_t shops, std::uint32_t rows, std::uint32_t cards) {
        core::RunState::reset();
        auto& r = core::rs();
        store::Chain chain;
        for (std::uint32_t n = 1; n <= shops; ++n) {
            // Shops are numbered from 1 both in the run state's list and in the chain.
            // zbuduj_tab_s runs only after the list is complete.
            r.LISTA_SKLEPOW.push_back({static_cast<int>(n), "SKLEP " + std::to_string(n), true, "", false, "", false});
            chain.shops.push_back({static_cast<int>(n)});
        }
        core::zbuduj_tab_s();
        for (std::uint32_t n = 1; n <= shops; ++n) make_shop(chain, static_cast<int>(n), rows, cards);
        // PUNKTY starts empty in the scratch root, with its indexing tags built.
        const store::TableSpec* p = store::find_table(store::Home::Root, "PUNKTY");
        store::create_table(".", *p, chain);
        auto t = xbase::Table::open("PUNKTY.DBF", {.shared = false}).table;
        store::build_tags(*t, store::tags(*p, store::Stage::Indexing));
        t->close();
        auto c = xbase::Table::create("CFGKART.DBF", {{"WZOR", 'C', 13, 0}});
        c.table->append_blank();
        c.table->set_text(0, "209DDDDRNNNNN");
        c.table->close();
    }
};

// The tree is built once, outside the timing loop. The work areas are cleared after each recount
// so the next one starts with nothing open.
void BM_PoliczPunkty(benchmark::State& state) {
    Tree tree(from_env("TORVA_BENCH_PKT_SHOPS", 50), from_env("TORVA_BENCH_PKT_ROWS", 100000),
              from_env("TORVA_BENCH_PKT_CARDS", 50000));
    for (auto _ : state) {
        if (!sales::POLICZ_PUNKTY()) state.SkipWithError("POLICZ_PUNKTY refused");
        core::nowe_obszary();
    }
}
BENCHMARK(BM_PoliczPunkty)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PrzeliczKarty(benchmark::State& state) {
    Tree tree(1, from_env("TORVA_BENCH_PKT_SHOP_ROWS", 200000), from_env("TORVA_BENCH_PKT_CARDS", 50000));
    for (auto _ : state) {
        // ZMIENNE(1) is called afresh in each iteration, after the previous iteration's
        // nowe_obszary.
        core::ZMIENNE(1);
        if (!sales::PRZELICZ_KARTY(true)) state.SkipWithError("PRZELICZ_KARTY refused");
        core::nowe_obszary();
    }
}
BENCHMARK(BM_PrzeliczKarty)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
