// The running stock (ZMIENIAJ_STANY) over a shop's stock operations made
// from the store's description (OB1 with its tags, shared, as the stations
// use it):
//   - one goods item with 10,000 rows, every STAN rewritten under its record
//     lock (the first row's quantity changes before each walk);
//   - every item of a shop with 2,000,000 rows (TORVA_BENCH_STOCK_ROWS sets
//     the number; 100 rows an item), nothing to rewrite, beside a plain walk
//     of the same rows in the same order: the recount is bound by the
//     engine's reads when the two are close (reads_share).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scratch.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

std::uint32_t shop_rows() {
    const char* e = std::getenv("TORVA_BENCH_STOCK_ROWS");
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : 2000000u;
}
constexpr std::uint32_t kRowsPerItem = 100;
constexpr std::uint32_t kOneItemRows = 10000;

const std::filesystem::path& dir() {
    static bench::Scratch s("stock");
    return s.path;
}

std::string date_of(std::uint32_t day) { return sys::Date{2000, 1, 1}.plus_days(day).text(); }

// A shop directory `name` (shop 1) holding OB1 with `items` x `per_item`
// rows (receipts of 5, sales of 2 in turn, one a day) with their STAN
// right, and XX1 without a stocktaking date; both opened shared.
void make_shop(const std::string& name, std::uint32_t items, std::uint32_t per_item) {
    core::nowe_obszary();
    std::filesystem::current_path(dir());
    const auto home = dir() / name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    store::create_table(home, *store::find_table(store::Home::Shop, "XX{n}"), chain, chain.shops[0], "SKL01");
    const store::TableSpec& ob = *store::find_table(store::Home::Shop, "OB{n}");
    store::create_table(home, ob, chain, chain.shops[0]);
    {
        auto t = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
        const int fKOD = t->field_index("KOD"), fDATA = t->field_index("DATA"), fRO = t->field_index("RO"),
                  fIL = t->field_index("ILOSC"), fSTAN = t->field_index("STAN"), fTRESC = t->field_index("TRESC");
        for (std::uint32_t i = 0; i < items; ++i) {
            const std::string kod = std::to_string(i + 1);
            std::int64_t stan = 0;
            for (std::uint32_t j = 0; j < per_item; ++j) {
                t->append_blank();
                t->set_text(fKOD, kod);
                t->set_text(fDATA, date_of(j));
                const bool receipt = j % 2 == 0;
                t->set_text(fRO, receipt ? "p" : "r");
                t->set_text(fTRESC, receipt ? "DOST1" : "VEDUV");
                t->set_scaled(fIL, receipt ? 5000 : 2000);
                stan += receipt ? 5000 : -2000;
                t->set_scaled(fSTAN, stan);
            }
        }
        t->close();
    }
    auto& r = core::rs();
    r.OBROT = "OB1";
    r.MAGA = "XX1";
    for (const char* t : {"OB1", "XX1"}) {
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.indeks = std::string(t) == "OB1";
        o.interaktywnie = false;
        o.alias = t;
        if (!core::OTWORZ_DBF(name + "/" + t, true, 5, o)) throw std::runtime_error("cannot open " + name + "/" + t);
    }
}

void BM_OneItemWith10000Rows(benchmark::State& state) {
    make_shop("ONE", 1, kOneItemRows);
    xbase::Table& t = *core::obszary().table("OB1");
    t.set_order("OB1");
    const int fIL = t.field_index("ILOSC");
    std::int64_t q = 5000;
    std::uint64_t walks = 0;
    double total = 0;
    for (auto _ : state) {
        t.go_top();
        core::obszary().select("OB1");
        core::CHRON_REK(5);
        t.set_scaled(fIL, ++q);  // every later STAN moves by one
        core::ODBLOK("OB1");
        t.go_top();
        auto start = Clock::now();
        bool all = stock::ZMIENIAJ_STANY();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
        if (!all) state.SkipWithError("a row was left");
        ++walks;
    }
    state.counters["rows"] = kOneItemRows;
    state.counters["us_per_row"] = walks ? total * 1e6 / (double(kOneItemRows) * double(walks)) : 0;
}
BENCHMARK(BM_OneItemWith10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole shop: ZMIENIAJ_STANY from the first row of every item, then the
// plain walk of the same rows reading the same fields.
void BM_EveryItemOfAShop(benchmark::State& state) {
    const std::uint32_t rows = shop_rows();
    const std::uint32_t items = std::max<std::uint32_t>(1, rows / kRowsPerItem);
    make_shop("SHOP", items, kRowsPerItem);
    xbase::Table& t = *core::obszary().table("OB1");
    const int fKOD = t.field_index("KOD"), fDATA = t.field_index("DATA"), fRO = t.field_index("RO"),
              fIL = t.field_index("ILOSC"), fSTAN = t.field_index("STAN");
    for (auto _ : state) {
        t.set_order("OB1");
        auto start = Clock::now();
        std::uint32_t walked = 0;
        for (std::uint32_t i = 0; i < items; ++i) {
            std::string kod = std::to_string(i + 1);
            kod.resize(5, ' ');
            if (!t.seek(kod)) continue;
            if (!stock::ZMIENIAJ_STANY()) state.SkipWithError("a row was left");
            ++walked;
        }
        const double recount = std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        std::int64_t sum = 0;
        for (t.go_top(); !t.eof(); t.skip()) {
            sum += t.raw(fKOD)[0] + t.raw(fDATA)[7] + t.raw(fRO)[0] + t.scaled(fIL) + t.scaled(fSTAN);
        }
        benchmark::DoNotOptimize(sum);
        const double reads = std::chrono::duration<double>(Clock::now() - start).count();

        state.SetIterationTime(recount);
        state.counters["rows"] = rows;
        state.counters["items"] = walked;
        state.counters["recount_s"] = recount;
        state.counters["plain_walk_s"] = reads;
        state.counters["reads_share"] = recount > 0 ? reads / recount : 0;
        state.counters["us_per_row"] = recount * 1e6 / double(rows);
    }
}
BENCHMARK(BM_EveryItemOfAShop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
