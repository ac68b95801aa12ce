// The end of day of a busy shop: one day of 20,000 receipt lines on two
// registers, in receipts of five lines over 3,000 goods cards, with the
// printout going to a file:
//   - the first end of day of the date (every sales row posted);
//   - a repeat with the history unchanged (every row found and kept).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/one_shop.h"
#include "console/headless.h"
#include "core/decimal.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/day_end.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 3000;
constexpr int kLines = 20000;
constexpr int kLinesPerReceipt = 5;
const std::string kDay = "20240315";

struct Shop : bench::JedenSklep {
    // The shop is built under the name "day_end" with its clock set to 15 March 2024, 21:00, the
    // evening of kDay.
    Shop() : JedenSklep("day_end", sys::DateTime{sys::Date{2024, 3, 15}, 21, 0, 0, 0}) {
        auto& r = core::rs();
        // Two registers, "1" and "2", the same values the history writes into KASA.
        r.KASA_PORT = {{"", "1", false}, {"", "2", false}};
        r.DRUKARKA_PORT = "LPT.OUT";
        // Creating the file empties LPT.OUT, so the printout lands in an empty file in the current
        // directory.
        std::ofstream("LPT.OUT");
        tabele({"HISTORIA", "ZWROTY", "GODZINY", "KASY", "DOBY", "DOBY_VAT", "PARAGONY", "RAP_FISK", "XX{n}", "OB{n}",
                "MA{n}", "KODY", "DOWODY", "FAKTURY", "BRAKI_T"});
        {
            // The goods cards are written with the table open unshared, before any index is built.
            auto m = xbase::Table::open(path / "S_1" / "MA1.DBF", {.shared = false}).table;
            for (int i = 1; i <= kCards; ++i) {
                m->append_blank();
                m->set_text(m->field_or_throw("KOD"), core::pad_left(std::to_string(i), 5));
                // The register code is "59" followed by 1000000000 + i: card 7 gives
                // "591000000007". The history uses the same formula on its card number, so every
                // sales line matches a card.
                m->set_text(m->field_or_throw("KOD_KASA"), "59" + std::to_string(1000000000 + i));
                m->set_text(m->field_or_throw("NAZWA"), "TOWAR " + std::to_string(i));
                // Cards whose number is not a multiple of 3 get rate 23, the others 8; the history
                // applies the same rule, so the rates of line and card agree.
                m->set_text(m->field_or_throw("VAT"), i % 3 ? "23" : "8");
                core::Decimal(1000000, 3).to_field(*m, m->field_or_throw("ILOSCK2"));
                // Selling price (100 + i) at two decimals, the same price the history writes for
                // the card.
                core::Decimal(100 + i, 2).to_field(*m, m->field_or_throw("CENA_D"));
                core::Decimal(60 + i, 2).to_field(*m, m->field_or_throw("CENA_Z"));
            }
            m->close();
        }
        {
            auto h = xbase::Table::open(path / "S_1" / "HISTORIA.DBF", {.shared = false}).table;
            // A fixed seed makes every run generate the same history.
            std::uint64_t state = 12345;
            auto next = [&] {
                // A 64-bit linear congruential step: unsigned arithmetic wraps modulo 2^64, and
                // only the upper bits are returned.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                return state >> 33;
            };
            for (int i = 0; i < kLines; ++i) {
                const int receipt = i / kLinesPerReceipt + 1;
                // 4,000 receipts are spread over 12 hours from 08:00: receipt 2000 gives 480 +
                // 2000 * 720 / 4000 = 840, that is 14:00, and receipt 4000 gives 20:00.
                // Multiplying before dividing keeps the minutes exact.
                const int minute = 8 * 60 + receipt * 12 * 60 / (kLines / kLinesPerReceipt);
                const int card = static_cast<int>(next() % kCards) + 1;
                const int qty = static_cast<int>(next() % 3) + 1;
                h->append_blank();
                // Odd receipts go to register 1 and even receipts to register 2.
                h->set_text(h->field_or_throw("KASA"), receipt % 2 ? "1" : "2");
                h->set_text(h->field_or_throw("DATA"), kDay);
                char czas[8];
                // Four digits plus the terminator fit the 8-byte buffer.
                std::snprintf(czas, sizeof czas, "%02d%02d", minute / 60, minute % 60);
                h->set_text(h->field_or_throw("GODZINA"), czas);
                h->set_text(h->field_or_throw("KOD"), "59" + std::to_string(1000000000 + card));
                h->set_text(h->field_or_throw("PLU"), core::pad_left(std::to_string(card), 5));
                h->set_text(h->field_or_throw("PARAGON"), core::pad_left(std::to_string(receipt), 4));
                h->set_text(h->field_or_throw("VAT"), card % 3 ? "23" : "8");
                core::Decimal::whole(i % kLinesPerReceipt + 1).to_field(*h, h->field_or_throw("POZYCJA"));
                core::Decimal::whole(qty).to_field(*h, h->field_or_throw("ILOSC"));
                core::Decimal(100 + card, 2).to_field(*h, h->field_or_throw("CENA"));
                // Line value is quantity times price, in the same two-decimal units as CENA.
                core::Decimal(qty * (100 + card), 2).to_field(*h, h->field_or_throw("WARTOSC"));
            }
            h->close();
        }
        // Indexes are built only after all rows are written, so they cover every card and line.
        indeksuj({"HISTORIA", "ZWROTY", "GODZINY", "KASY", "DOBY", "DOBY_VAT", "PARAGONY", "RAP_FISK", "OB{n}", "MA{n}",
                  "KODY", "DOWODY", "FAKTURY", "BRAKI_T"});
        // A stock change routine is installed for the end of day to use; the destructor clears it
        // again.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
    }
    ~Shop() {
        // Work areas are released before the stock routine is cleared.
        core::nowe_obszary();
        core::ustaw_zmiane_stanow({});
    }
    // The shop sales routine's opens, then its code "11".
    int end_of_day() {
        auto& r = core::rs();
        // Fresh work areas on every run, so each end of day starts from the same set of opened
        // tables.
        core::nowe_obszary();
        auto& wa = core::obszary();
        // The last three names come from the run state, so the shop's own tables are opened next
        // to the fixed list.
        for (const std::string& t : std::vector<std::string>{"DOBY", "DOBY_VAT", "GODZINY", "KASY", "HISTORIA", "DOWODY",
                                                             "FAKTURY", "KODY", "ZWROTY", r.KARTOTEKA, r.OBROT, r.MAGA}) {
            wa.select(0);
            core::OTWORZ_DBF(r.SCIEZKA + t, true, 5);
        }
        wa.table(r.KARTOTEKA)->set_order(r.KODY_KASA);
        // 0 is taken as success by both benchmarks.
        const int w = sales::ZAKONCZENIE_DNIA(kDay);
        // All tables are closed, so the next run opens them again from scratch.
        wa.close_all();
        return w;
    }
};

Shop& shop() {
    // One shop is shared by both benchmarks; they run in registration order, so the repeat meets
    // the history the first end of day has already posted.
    static Shop s;
    return s;
}

void BM_FirstEndOfDay(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        // Manual time covers the opens and the end of day together.
        const auto t0 = Clock::now();
        const int w = s.end_of_day();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        // A nonzero result marks the run as failed instead of reporting a time.
        if (w != 0) state.SkipWithError("the end of day stopped");
    }
    state.counters["lines"] = kLines;
}
// Exactly one iteration, because only the first end of day of the date posts every row.
BENCHMARK(BM_FirstEndOfDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RepeatedEndOfDay(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state)
        if (s.end_of_day() != 0) state.SkipWithError("the end of day stopped");
    state.counters["lines"] = kLines;
}
// With the history unchanged, every iteration repeats the same work, so the library can choose the
// iteration count.
BENCHMARK(BM_RepeatedEndOfDay)->Unit(benchmark::kMillisecond);

}  // namespace
