// The collector files of a stocktaking over a shop made from the store's
// description:
//   - the goods base BAZA.TXT of 200,000 goods cards with 100,000 extra
//     barcodes (TORVA_BENCH_BASE_CARDS sets the number of cards, half as
//     many extra barcodes);
//   - the join of a whole stocktaking of 10,000 collector lines (400 pages)
//     into a shop with 2,000,000 stock operations (TORVA_BENCH_JOIN_LINES,
//     TORVA_BENCH_JOIN_ROWS), 100 rows an item: the pages' rows and
//     documents written and the running stock of every counted item
//     recomputed. The times are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sim/collector_sheet.h"
#include "stock/collector_files.h"
#include "stock/collector_join.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

// Date of the stocktaking: written to XX1's DATAR, set as r.DT and passed to every page written.
constexpr const char* kData = "20240601";

// Distinct 5-character goods codes: numbers up to 99999, then letters and digits.
std::string kod(std::uint32_t i) {
    // Codes 1 to 99999 are their number padded to 5 characters.
    if (i <= 99999) return core::pad_left(std::to_string(i), 5);
    static const char* z = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string w(5, 'A');
    // Above 99999 the number is written in base 36 over z, last digit first; 100000 gives ACFF2,
    // and any number under 36^4 = 1,679,616 starts with A, so these codes cannot clash with the
    // numeric ones.
    for (int k = 4; k >= 0; --k, i /= 36) w[static_cast<std::size_t>(k)] = z[i % 36];
    return w;
}
// Day 0 is 2024-01-01; the stock rows below use days 0 to 297 of 2024.
std::string date_of(std::uint32_t day) { return sys::Date{2024, 1, 1}.plus_days(day).text(); }

bool otworz(const std::string& plik, const std::string& alias) {
    // Work area 0 is selected before each open, and the open is not interactive; the result says
    // whether the table opened.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    o.interaktywnie = false;
    return core::OTWORZ_DBF(plik, true, 5, o);
}

void BM_GoodsBase(benchmark::State& state) {
    bench::Scratch s("collector_base", true);
    const std::uint32_t cards = bench::from_env("TORVA_BENCH_BASE_CARDS", 200000);
    const auto home = s.path / "S_1";
    std::filesystem::create_directories(home);
    store::Chain chain;
    // One shop, number 1, so MA{n} gives MA1.DBF, the file opened below.
    chain.shops = {{1}};
    for (const char* t : {"KODY", "MA{n}"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    {
        // The cards are put in through the table itself, outside the timing, with the table's
        // index open.
        auto t = xbase::Table::open(home / "MA1.DBF", {.shared = false, .open_index = true}).table;
        const int fKOD = t->field_index("KOD"), fKK = t->field_index("KOD_KASA"), fN = t->field_index("NAZWA"),
                  fC = t->field_index("CENA_D");
        for (std::uint32_t i = 0; i < cards; ++i) {
            t->append_blank();
            t->set_text(fKOD, kod(i + 1));
            // Cash codes run from 590000000000 (12 digits) and the extra barcodes from
            // 5800000000000 (13 digits), so the two series never meet.
            t->set_text(fKK, std::to_string(590000000000ull + i));
            t->set_text(fN, "TOWAR, NR " + std::to_string(i + 1));
            t->set_scaled(fC, 199 + i % 1000);
        }
        t->close();
        auto k = xbase::Table::open(home / "KODY.DBF", {.shared = false, .open_index = true}).table;
        const int fZ = k->field_index("KOD_Z"), fK = k->field_index("KOD_K");
        for (std::uint32_t i = 0; i < cards / 2; ++i) {
            k->append_blank();
            // Each extra barcode goes to an odd card: 200,000 cards give 100,000 barcodes on codes
            // 1, 3, ..., 199999.
            k->set_text(fZ, kod(2 * i + 1));
            k->set_text(fK, std::to_string(5800000000000ull + i));
        }
        k->close();
    }
    // Opened through the program's own open call, so the writer below finds them in the work areas
    // by alias.
    otworz("S_1/MA1", "MA1");
    otworz("S_1/KODY", "KODY");
    for (auto _ : state) {
        const auto start = Clock::now();
        stock::ZrodloBazy z{*core::obszary().table("MA1"), "KO1", core::obszary().table("KODY"), true, {}};
        if (!stock::zapisz_baze_towarowa(home / "BAZA.TXT", z)) state.SkipWithError("BAZA.TXT not written");
        const double sek = std::chrono::duration<double>(Clock::now() - start).count();
        // Manual time: only writing BAZA.TXT is counted.
        state.SetIterationTime(sek);
        state.counters["cards"] = cards;
        // One line a card and one an extra barcode.
        state.counters["lines"] = double(cards + cards / 2);
        state.counters["seconds"] = sek;
        std::printf("BAZA.TXT of %u cards and %u extra barcodes: %.3f s, %ju bytes\n", cards, cards / 2, sek,
                    std::uintmax_t(std::filesystem::file_size(home / "BAZA.TXT")));
    }
}
BENCHMARK(BM_GoodsBase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JoinAWholeStocktaking(benchmark::State& state) {
    bench::Scratch s("collector_join", true);
    const std::uint32_t lines = bench::from_env("TORVA_BENCH_JOIN_LINES", 10000);
    const std::uint32_t rows = bench::from_env("TORVA_BENCH_JOIN_ROWS", 2000000);
    constexpr std::uint32_t kPerItem = 100;
    // Each item gets 100 stock rows, with at least one item: 2,000,000 rows give 20,000 items, and
    // rows not a multiple of 100 are rounded down.
    const std::uint32_t items = std::max<std::uint32_t>(1, rows / kPerItem);
    const auto home = s.path / "S_1";
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    {
        auto h = xbase::Table::open(home / "XX1.DBF", {.shared = false, .open_index = false}).table;
        h->go_top();
        // A freshly made XX1 may hold no record, so one is added before DATAR is set.
        if (h->eof()) h->append_blank();
        h->set_text(h->field_index("DATAR"), kData);
        h->close();
        auto t = xbase::Table::open(home / "MA1.DBF", {.shared = false, .open_index = true}).table;
        for (std::uint32_t i = 0; i < items; ++i) {
            t->append_blank();
            t->set_text(t->field_index("KOD"), kod(i + 1));
            t->set_scaled(t->field_index("CENA_Z"), 150);
        }
        t->flush();
        t->close();
        // Half the rows before the stocktaking, half after: receipts and sales in turn.
        auto o = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
        const int fKOD = o->field_index("KOD"), fDATA = o->field_index("DATA"), fRO = o->field_index("RO"),
                  fIL = o->field_index("ILOSC"), fTRESC = o->field_index("TRESC"), fSTAN = o->field_index("STAN");
        for (std::uint32_t i = 0; i < items; ++i) {
            std::int64_t stan = 0;
            // Even rows are receipts of 5000 and odd rows sales of 2000, so STAN runs 5000, 3000,
            // 8000, ... and ends at 150000 after 100 rows; days 0 to 150 (j up to 50) fall before
            // June 1, which is day 152.
            for (std::uint32_t j = 0; j < kPerItem; ++j) {
                o->append_blank();
                o->set_text(fKOD, kod(i + 1));
                o->set_text(fDATA, date_of(j * 3));
                const bool p = j % 2 == 0;
                o->set_text(fRO, p ? "p" : "r");
                o->set_text(fTRESC, p ? "DOST1" : "VEDUV");
                o->set_scaled(fIL, p ? 5000 : 2000);
                stan += p ? 5000 : -2000;
                o->set_scaled(fSTAN, stan);
            }
        }
        // On the disk before the join, as a shop's tables are: the join's
        // first commit to the disk does not write the made-up shop.
        o->flush();
        o->close();
    }
    auto& r = core::rs();
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
    // The shop list is set before ZMIENNE(1), and r.KODY and r.SS are read into the tables after
    // it.
    core::ZMIENNE(1);
    r.DT = kData;
    // The stocktaking: every line another item, pages of 25 from sheet 1.
    std::vector<std::string> plik;
    // Lines spread evenly over the items: 20,000 items and 10,000 lines give krok 2 and codes 1,
    // 3, 5, ...; with more lines than items krok is 1 and % items repeats items.
    const std::uint32_t krok = std::max<std::uint32_t>(1, items / lines);
    for (std::uint32_t i = 0; i < lines; ++i) {
        sim::SheetLine l;
        l.goods_code = kod((i * krok) % items + 1);
        l.price_grosze = 299;
        l.quantity_thousandths = 1000 + i;
        // The sheet number rises by one every stock::kLiniiNaStronie lines.
        l.sheet = 1 + static_cast<int>(i / stock::kLiniiNaStronie);
        l.day = 1, l.month = 6, l.year = 2024;
        plik.push_back(sim::sheet_line(l));
    }
    // The four tables are opened under the aliases given here, outside the timing.
    for (const auto& [f, a] : {std::pair{"S_1/XX1", "XX1"}, {"S_1/MA1", "IKARTOTEKA"}, {"S_1/OB1", "IOBROT"},
                               {"S_1/DOWODY", "IDOWODY"}})
        if (!otworz(f, a)) state.SkipWithError("a table did not open");
    stock::TabeleSpisu t;
    t.maga = "XX1";
    t.tag_kart = r.KODY;
    t.tag_ss = r.SS;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Parsing the sheet file and splitting it into pages is timed along with the page writes.
        const auto linie = stock::linie_kolektora(sim::sheet_file(plik));
        for (const auto& strona : stock::strony_kolektora(linie, stock::arkusz_kolektora(linie))) {
            stock::ZapisanaStrona w;
            if (!stock::zapisz_strone_kolektora(strona, kData, t, w)) state.SkipWithError("a page was not written");
        }
        const double sek = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(sek);
        state.counters["lines"] = lines;
        state.counters["rows"] = rows;
        state.counters["seconds"] = sek;
        std::printf("join of %u collector lines into %u stock operations: %.3f s\n", lines, rows, sek);
    }
}
// One iteration: the join runs once over the made-up shop.
BENCHMARK(BM_JoinAWholeStocktaking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
