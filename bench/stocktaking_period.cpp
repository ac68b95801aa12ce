// The start of a new stocktaking period (NOWYROK) on a shop with 2,000,000
// stock operations (TORVA_BENCH_PERIOD_ROWS sets the number) and 200,000
// goods cards (TORVA_BENCH_PERIOD_CARDS): the whole start, and the share of
// it spent in the engine's copy of the rows kept and in its builds of the
// new table's tags. Our own work around them (the card columns moved, the
// archive, the renames) is the rest: `own_share` should stay small.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "stock/stocktaking_period.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;

std::uint32_t setting(const char* name, std::uint32_t fallback) {
    const char* e = std::getenv(name);
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : fallback;
}

// S_1 with OB1 (rows of 10,000 days, half before the stocktaking date
// 2010-01-01 with a count of every card on it), MA1 and XX1; XX1 open.
void make_shop(const std::filesystem::path& root, std::uint32_t rows, std::uint32_t cards) {
    core::nowe_obszary();
    std::filesystem::current_path(root);
    const auto home = root / "S_1";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    for (const char* t : {"XX{n}", "OB{n}"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    const store::TableSpec& ma = *store::find_table(store::Home::Shop, "MA{n}");
    std::vector<xbase::FieldSpec> pola;
    for (const auto& f : store::structure(ma, store::Stage::Indexing, chain, chain.shops[0]))
        pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
    {
        auto t = xbase::Table::create(home / "MA1.DBF", pola).table;
        const int fKOD = t->field_index("KOD"), fCD = t->field_index("CENA_D"), fP2 = t->field_index("ILOSCP2"),
                  fK2 = t->field_index("ILOSCK2");
        for (std::uint32_t i = 0; i < cards; ++i) {
            t->append_blank();
            t->set_text(fKOD, std::to_string(i + 1));
            t->set_scaled(fCD, 199 + i % 1000);
            t->set_scaled(fP2, 1000);
            t->set_scaled(fK2, 2000);
        }
        store::build_tags(*t, store::tags(ma, store::Stage::Indexing, chain.shops[0]));
    }
    {
        auto t = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
        const int fKOD = t->field_index("KOD"), fDATA = t->field_index("DATA"), fRO = t->field_index("RO"),
                  fIL = t->field_index("ILOSC"), fTRESC = t->field_index("TRESC");
        const sys::Date start{2000, 1, 1};
        for (std::uint32_t i = 0; i < rows; ++i) {
            t->append_blank();
            t->set_text(fKOD, std::to_string(i % cards + 1));
            const bool count = i < cards;
            t->set_text(fDATA, count ? "20100101" : start.plus_days(i % 10000).text());
            t->set_text(fRO, count ? "s" : i % 2 ? "p" : "r");
            t->set_text(fTRESC, count ? "SPIS " : i % 2 ? "DOST1" : "VEDUV");
            t->set_scaled(fIL, 1000 + i % 7);
        }
    }
    {
        auto t = xbase::Table::open(home / "XX1.DBF", {.shared = false}).table;
        t->go_top();
        t->set_text(t->field_index("DATAR"), "20100101");
        t->set_text(t->field_index("DATA"), "20100101");
    }
    auto& r = core::rs();
    r.SCIEZKA = "S_1/";
    r.OBROT = "OB1";
    r.MAGA = "XX1";
    r.KARTOTEKA = "MA1";
    r.NRMAG = 1;
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.interaktywnie = false;
    if (!core::OTWORZ_DBF("S_1/XX1", true, 5, o)) throw std::runtime_error("cannot open S_1/XX1");
}

void BM_NowyRok(benchmark::State& state) {
    static bench::Scratch scratch("period");
    const std::uint32_t rows = setting("TORVA_BENCH_PERIOD_ROWS", 2000000u);
    const std::uint32_t cards = setting("TORVA_BENCH_PERIOD_CARDS", 200000u);
    for (auto _ : state) {
        state.PauseTiming();
        make_shop(scratch.path, rows, cards);
        state.ResumeTiming();
        stock::CzasyNowegoRoku c;
        if (!stock::NOWYROK("20240101", &c)) state.SkipWithError("NOWYROK refused");
        const double total = double(c.razem_ms) / 1000.0;
        state.SetIterationTime(total);
        state.counters["rows"] = rows;
        state.counters["rows_kept"] = double(c.wiersze);
        state.counters["cards"] = cards;
        state.counters["total_s"] = total;
        state.counters["copy_s"] = double(c.kopia_ms) / 1000.0;
        state.counters["tags_s"] = double(c.tagi_ms) / 1000.0;
        state.counters["cards_s"] = double(c.karty_ms) / 1000.0;
        state.counters["engine_share"] = c.razem_ms ? double(c.kopia_ms + c.tagi_ms) / double(c.razem_ms) : 0;
        state.counters["own_share"] =
            c.razem_ms ? double(c.razem_ms - c.kopia_ms - c.tagi_ms - c.karty_ms) / double(c.razem_ms) : 0;
    }
}
BENCHMARK(BM_NowyRok)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
