// The document check of a shop (SPRAWDZ_DOWODY) over one month of a busy
// shop: 30 day-sales documents of 3,000 lines each and 600 deliveries among
// 2,000,000 stock operations (TORVA_BENCH_CHECK_ROWS sets the number; the
// rows beyond the month's documents belong to earlier months). Goal: under
// 0.5 s, so that the consistency view over 50 shops stays under half a minute.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/headless.h"
#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "purchasing/document_checks.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

// Day 0 is 1 March 2025 and day 29 is 30 March; negative days reach back into earlier months.
std::string date_of(int day) { return sys::Date{2025, 3, 1}.plus_days(day).text(); }

void make_shop(const std::filesystem::path& root, std::uint32_t rows) {
    const auto home = root / "S_1";
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    // The table is opened unshared with its index, so each append is indexed as it is written.
    auto ob = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
    auto dw = xbase::Table::open(home / "DOWODY.DBF", {.shared = false, .open_index = true}).table;
    const int oKOD = ob->field_index("KOD"), oDATA = ob->field_index("DATA"), oRO = ob->field_index("RO"),
              oTRESC = ob->field_index("TRESC"), oDOWOD = ob->field_index("DOWOD"), oLP = ob->field_index("LP"),
              oIL = ob->field_index("ILOSC"), oCD = ob->field_index("CENA_D");
    const int dKONTR = dw->field_index("KONTRAHENT"), dDATA = dw->field_index("DATA"), dRO = dw->field_index("RO"),
              dDOWOD = dw->field_index("DOWOD"), dNUMER = dw->field_index("NUMER"), dTOW = dw->field_index("TOWARY_D");
    // Counts the stock rows written by both lambdas; it drives the KOD cycle and the end of the
    // earlier-months loop.
    std::uint32_t written = 0;
    auto line = [&](const std::string& tresc, const std::string& data, const char* ro, const std::string& dowod, int lp) {
        ob->append_blank();
        // KOD cycles through 1 to 20,000.
        ob->set_text(oKOD, std::to_string(1 + written % 20000));
        ob->set_text(oTRESC, tresc);
        ob->set_text(oDATA, data);
        ob->set_text(oRO, ro);
        ob->set_text(oDOWOD, dowod);
        ob->set_text(oLP, std::to_string(lp));
        ob->set_scaled(oIL, 1000);
        ob->set_scaled(oCD, 199);
        ++written;
    };
    // Each document writes one DOWODY header and as many stock rows, all with the same contractor,
    // date, RO and number. TOWARY_D is 199 times the line count, the sum of the lines' CENA_D.
    auto document = [&](const std::string& kontr, const std::string& data, const char* ro, const std::string& dowod,
                        int lines) {
        dw->append_blank();
        dw->set_text(dKONTR, kontr);
        dw->set_text(dDATA, data);
        dw->set_text(dRO, ro);
        dw->set_text(dDOWOD, dowod);
        dw->set_text(dNUMER, dowod);
        dw->set_scaled(dTOW, 199LL * lines);
        for (int i = 0; i < lines; ++i) line(kontr, data, ro, dowod, i + 1);
    };
    // Each day has one "r" document of 3,000 lines and 20 "p" deliveries of 10 lines: 3,200 rows a
    // day, 96,000 for the month, and 30 * 21 = 630 documents.
    for (int d = 0; d < 30; ++d) {
        document("VEDUV", date_of(d), "r", "001", 3000);
        // Contractors DOST0 to DOST9 each deliver twice a day, numbered 100 to 119.
        for (int k = 0; k < 20; ++k) document("DOST" + std::to_string(k % 10), date_of(d), "p", std::to_string(100 + k), 10);
    }
    // Earlier months: the rest of the rows, one document of 1,000 lines a day.
    for (int d = 1; written < rows; ++d) {
        const std::string data = sys::Date{2025, 3, 1}.plus_days(-d).text();
        // The last document takes only the rows still missing. With the default 2,000,000 rows,
        // 1,904,000 remain, which is 1,904 days of 1,000 lines. The month is always written in
        // full, so any request below 96,000 leaves only the month.
        document("VEDUV", data, "r", "001", static_cast<int>(std::min<std::uint32_t>(1000, rows - written)));
    }
    ob->close();
    dw->close();
}

void BM_DocumentCheckOfAMonth(benchmark::State& state) {
    bench::Scratch scratch("checks");
    const std::uint32_t rows = bench::from_env("TORVA_BENCH_CHECK_ROWS", 2000000);
    make_shop(scratch.path, rows);
    // The current directory becomes the scratch root before the run state is set up.
    std::filesystem::current_path(scratch.path);
    core::RunState::reset();
    core::nowe_obszary();
    core::reset_screen_kit();
    console::HeadlessSession session;
    auto& r = core::rs();
    r.STACJA = "_BENCH";
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}};
    core::zbuduj_tab_s();
    core::ZMIENNE(1);
    for (auto _ : state) {
        const auto start = Clock::now();
        // The check covers exactly the month, day 0 to day 29.
        const auto wynik = purchasing::SPRAWDZ_DOWODY(date_of(0), date_of(29), true);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        // No result means a table could not be opened; a non-empty list means documents were
        // reported although every header total matches its lines.
        if (!wynik) state.SkipWithError("a table could not be opened");
        else if (!wynik->empty()) state.SkipWithError("documents that should agree were listed");
        state.SetIterationTime(s);
        std::printf("SPRAWDZ_DOWODY: 630 documents of a month, %u stock operations: %.3f s\n", rows, s);
        state.counters["rows"] = rows;
        state.counters["check_s"] = s;
    }
    // Work areas are released once the check is done.
    core::nowe_obszary();
}
BENCHMARK(BM_DocumentCheckOfAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
