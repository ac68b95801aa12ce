// The import of a delivery file with the offer check: 20,000 lines
// (TORVA_BENCH_DELIVERY_LINES) of 200 documents against 100,000 offers
// (TORVA_BENCH_DELIVERY_OFFERS) of 20 suppliers, every line's barcode in
// the supplier's offer, one line in ten above its offer price (logged).
// Goal: 20,000 lines a second or more (lines_per_s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/headless.h"
#include "bench/scratch.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "purchasing/delivery_import.h"
#include "store/creator.h"
#include "store/schema.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

// The EAN-13 of a number.
std::string ean(std::uint64_t n) {
    // Holds "590", 9 digits, the check digit and the terminator: 14 bytes.
    char b[16];
    // The number is zero-padded to 9 digits after the "590" prefix, giving 12 digits.
    std::snprintf(b, sizeof b, "590%09llu", static_cast<unsigned long long>(n));
    int s = 0;
    // Counting from the rightmost of the 12 digits, weights alternate 3, 1, 3 and so on. For n = 0
    // only '5' (weight 1) and '9' (weight 3) count, so s = 5 + 27 = 32.
    for (int i = 0; i < 12; ++i) s += (b[11 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The outer % 10 turns a sum already divisible by 10 into check digit 0 rather than 10; s = 32
    // gives 8, so "5900000000008".
    b[12] = static_cast<char>('0' + (10 - s % 10) % 10);
    b[13] = 0;
    return b;
}

void BM_DeliveryImport(benchmark::State& state) {
    // Both sizes can be set through the environment; otherwise the defaults of 20,000 lines and
    // 100,000 offers apply.
    const std::uint32_t lines = bench::from_env("TORVA_BENCH_DELIVERY_LINES", 20000);
    const std::uint32_t offers = bench::from_env("TORVA_BENCH_DELIVERY_OFFERS", 100000);
    for (auto _ : state) {
        // Each iteration builds its shop in a new scratch directory.
        bench::Scratch scratch("delivery", true);
        // Run state, work areas and screen kit are reset before the shop is set up.
        core::RunState::reset();
        core::nowe_obszary();
        core::reset_screen_kit();
        console::HeadlessSession session;
        auto& r = core::rs();
        r.STACJA = "_BENCH";
        r.XSTACJA = "BENCH";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}};
        core::zbuduj_tab_s();
        store::Chain chain;
        chain.shops = {{1}};
        // Each of the three tables is created in the scratch root for the chain's one shop.
        for (const char* t : {"DOSTAWCA", "LOG_DOST", "OD_KOGO"})
            store::create_table(scratch.path, *store::find_table(store::Home::Root, t), chain, chain.shops[0]);
        {
            auto t = xbase::Table::open(scratch.path / "DOSTAWCA.DBF", {false, false, true}).table;
            t->append_blank();
            // SKROT_2 "ABCDE" is the first field of every delivery line, and NUMER equals the
            // number in KTO.
            t->set_text(t->field_or_throw("SKROT"), "DOST1");
            t->set_text(t->field_or_throw("SKROT_2"), "ABCDE");
            t->set_text(t->field_or_throw("NUMER"), "5260250274");
            t->close();
            // KTO maps the supplier's number to "OF000", one of the 20 offer suppliers.
            auto k = xbase::Table::create(scratch.path / "KTO.DBF", {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0}}).table;
            k->append_blank();
            k->set_text(0, "5260250274");
            k->set_text(1, "OF000");
            k->close();
            auto o = xbase::Table::open(scratch.path / "OD_KOGO.DBF", {false, false, true}).table;
            // One lock covers the bulk append of the offers.
            o->lock_file();
            for (std::uint32_t i = 0; i < offers; ++i) {
                o->append_blank();
                // Offer i has barcode ean(i / 20) and supplier OF(i % 20), so each barcode has 20
                // offers, one per supplier. Offer 45 has ean(2), supplier OF005 and CENA 300 + 5.
                o->set_text(o->field_or_throw("KOD"), ean(i / 20));
                char d[8];
                std::snprintf(d, sizeof d, "OF%03u", i % 20);
                o->set_text(o->field_or_throw("DOSTAWCA"), d);
                o->set_scaled(o->field_or_throw("CENA"), 300 + static_cast<std::int64_t>(i % 20));
            }
            o->close();
        }
        std::string tekst;
        for (std::uint32_t i = 0; i < lines; ++i) {
            const char* cena = i % 10 == 0 ? "9.99" : "2.50";
            // Barcode i % (offers / 20) is always among the offered ones; by default that is 5,000
            // barcodes. The document number i / 100 puts 100 lines in each document, so 20,000
            // lines make 200 documents.
            tekst += "ABCDE:20241231:" + ean(i % (offers / 20)) + "::TOWAR " + std::to_string(i) + ":T:" + cena +
                     ":4.99:szt:2:23:FV/" + std::to_string(i / 100) + ":+:V:SKL01:2:\r\n";
        }
        // Binary mode keeps the "\r\n" line ends exactly as written.
        std::ofstream(scratch.path / "DOWODY.TXT", std::ios::binary) << tekst;
        // The headless session's script gets "T" before the import starts.
        session.script().parse("T");
        // Only the import is timed; building the tables and the text is left out.
        const auto t0 = Clock::now();
        const bool ok = purchasing::wczytaj_plik_dowodow(scratch.path / "DOWODY.TXT");
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok) state.SkipWithError("the import failed");
        state.SetIterationTime(s);
        state.counters["lines"] = lines;
        state.counters["offers"] = offers;
        // A zero duration reports 0 instead of dividing by zero.
        state.counters["lines_per_s"] = s > 0 ? lines / s : 0;
    }
}

BENCHMARK(BM_DeliveryImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
