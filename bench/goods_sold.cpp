// The goods sold and the purchase value of sales of a busy shop:
//   - DZIENNE_TOWARY for a day of 20,000 history lines on 5 registers over
//     3,000 goods cards: an earlier day (each line at its price) and today
//     (by register code), the list left at once;
//   - MARZE_OBLICZ over a month of 90,000 shop-sales rows (3,000 items a
//     day) in a turnover of 2,000,000 rows with a delivery of each item
//     every tenth day.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/one_shop.h"
#include "console/headless.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/goods_sold.h"
#include "sales/sales_margin.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;

// Each card gets a 5-character KOD; the 20,000 history lines form 4,000 receipts of 5 lines each,
// and the receipts are spread over the 5 registers.
constexpr int kCards = 3000;
constexpr int kLines = 20000;
constexpr int kRegisters = 5;
// kToday is the date of the clock Shop freezes (21:00 on 15 March 2024), so kYesterday plays the
// earlier, closed day and kToday the current one.
const std::string kToday = "20240315";
const std::string kYesterday = "20240314";

// Turns a YYYYMMDD text into a date, moves it by `days` through sys_days and formats it back; for
// example date_plus("20240315", -29) gives "20240215", since February 2024 has 29 days. The date
// is dereferenced unchecked, so the text must be a valid date.
std::string date_plus(const std::string& d, int days) {
    return core::DTOS(std::chrono::year_month_day(std::chrono::sys_days(*core::STOD(d)) + std::chrono::days(days)));
}

// KOD_KASA is "59" followed by 1000000000 + i, which is the same code history_day writes into
// HISTORIA's KOD, so every history line finds its card.
struct Shop : bench::JedenSklep {
    explicit Shop(const char* name) : JedenSklep(name, sys::DateTime{sys::Date{2024, 3, 15}, 21, 0, 0, 0}) {
        tabele({"HISTORIA", "GODZINY", "XX{n}", "OB{n}", "MA{n}", "KODY", "DOWODY"});
        // Opened exclusively while it is filled; field_or_throw throws if the creator gave the
        // table no such field.
        auto m = xbase::Table::open(path / "S_1" / "MA1.DBF", {.shared = false}).table;
        for (int i = 1; i <= kCards; ++i) {
            m->append_blank();
            m->set_text(m->field_or_throw("KOD"), core::pad_left(std::to_string(i), 5));
            m->set_text(m->field_or_throw("KOD_KASA"), "59" + std::to_string(1000000000 + i));
            m->set_text(m->field_or_throw("NAZWA"), "TOWAR " + std::to_string(i));
            // NUMER cycles 1..20: card 19 gets "20" and card 20 gets "1".
            m->set_text(m->field_or_throw("NUMER"), core::pad_left(std::to_string(i % 20 + 1), 3));
        }
        m->close();
    }
};

// The fixed seed makes the earlier day and today hold identical lines, so the two benchmarks
// differ only in the date. The generator is a 64-bit linear congruential step that returns the top
// 31 bits.
void history_day(const std::filesystem::path& shop, const std::string& day) {
    auto h = xbase::Table::open(shop / "HISTORIA.DBF", {.shared = false}).table;
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < kLines; ++i) {
        const int receipt = i / 5 + 1;
        // Receipts are spread over 12 hours from 8:00. Receipt 1 gives 480 + 720/4000 = 480,
        // written "0800"; receipt 4000 gives 480 + 720 = 1200, written "2000".
        const int minute = 8 * 60 + receipt * 12 * 60 / (kLines / 5);
        // The three draws per line (card, quantity, price step) must stay in this order, or
        // different data is generated.
        const int card = static_cast<int>(next() % kCards) + 1;
        const int qty = static_cast<int>(next() % 3) + 1;
        // Prices are in hundredths: card 7 sells at 1.07 or 1.17.
        const int price = 100 + card + static_cast<int>(next() % 2) * 10;  // some items at two prices
        h->append_blank();
        h->set_text(h->field_or_throw("KASA"), std::to_string(receipt % kRegisters + 1));
        h->set_text(h->field_or_throw("DATA"), day);
        // Eight bytes hold the four HHMM digits and the terminator.
        char czas[8];
        std::snprintf(czas, sizeof czas, "%02d%02d", minute / 60, minute % 60);
        h->set_text(h->field_or_throw("GODZINA"), czas);
        h->set_text(h->field_or_throw("KOD"), "59" + std::to_string(1000000000 + card));
        h->set_text(h->field_or_throw("PARAGON"), core::pad_left(std::to_string(receipt), 4));
        // Because i % 5 restarts exactly where i / 5 moves to the next receipt, POZYCJA runs 1..5
        // within each receipt.
        core::Decimal::whole(i % 5 + 1).to_field(*h, h->field_or_throw("POZYCJA"));
        core::Decimal::whole(qty).to_field(*h, h->field_or_throw("ILOSC"));
        core::Decimal(price, 2).to_field(*h, h->field_or_throw("CENA"));
        // For example, quantity 3 at 117 hundredths gives a WARTOSC of 3.51.
        core::Decimal(qty * price, 2).to_field(*h, h->field_or_throw("WARTOSC"));
    }
    h->close();
}

// select(0) before each open gives each table its own work area. The card table is then ordered by
// KODY_KASA, so history register codes can be looked up on it.
void open_for_goods() {
    auto& r = core::rs();
    core::nowe_obszary();
    auto& wa = core::obszary();
    for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA, r.OBROT}) {
        wa.select(0);
        core::OTWORZ_DBF(r.SCIEZKA + t, true, 5);
    }
    wa.table(r.KARTOTEKA)->set_order(r.KODY_KASA);
}

// Everything before the loop is untimed set-up. The tags are built only after the history is
// appended.
void goods_sold(benchmark::State& state, const std::string& day) {
    Shop shop("goods_sold");
    history_day(shop.path / "S_1", day);
    shop.indeksuj({"HISTORIA", "MA{n}", "KODY", "OB{n}"});
    open_for_goods();
    for (auto _ : state) {
        // The key script is used up, so F10 is queued again before every call; DZIENNE_TOWARY then
        // leaves its list at once.
        shop.session->script().key(console::key::F10);
        benchmark::DoNotOptimize(sales::DZIENNE_TOWARY(day));
    }
    // Closes the work areas while the shop's files still exist.
    core::nowe_obszary();
}

void BM_GoodsSoldEarlierDay(benchmark::State& state) { goods_sold(state, kYesterday); }
void BM_GoodsSoldToday(benchmark::State& state) { goods_sold(state, kToday); }
BENCHMARK(BM_GoodsSoldEarlierDay)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GoodsSoldToday)->Unit(benchmark::kMillisecond)->Iterations(5);

// 2,000,000 turnover rows: a shop-sales row of each item on each of 667
// days up to the 15th, the last 30 the month computed; a delivery of each
// item every tenth day besides them.
constexpr int kDays = 2000000 / kCards;
// The month computed runs from date_plus(kToday, -29), that is "20240215", to kToday: 30 days
// inclusive.
constexpr int kMonth = 30;

void BM_PurchaseValueOfAMonth(benchmark::State& state) {
    Shop shop("sales_margin");
    // Starting kDays - 1 days back makes the last generated day kToday itself.
    const std::string first = date_plus(kToday, -(kDays - 1));
    {
        auto ob = xbase::Table::open(shop.path / "S_1" / "OB1.DBF", {.shared = false}).table;
        // The field indices are looked up once here instead of for each of the roughly two million
        // appended rows.
        const int f_kod = ob->field_or_throw("KOD"), f_data = ob->field_or_throw("DATA"), f_ro = ob->field_or_throw("RO"),
                  f_tresc = ob->field_or_throw("TRESC"), f_ilosc = ob->field_or_throw("ILOSC"),
                  f_cena_z = ob->field_or_throw("CENA_Z"), f_cena_d = ob->field_or_throw("CENA_D"),
                  f_dowod = ob->field_or_throw("DOWOD");
        std::string day = first;
        for (int d = 0; d < kDays; ++d, day = date_plus(day, 1)) {
            for (int i = 1; i <= kCards; ++i) {
                const std::string kod = core::pad_left(std::to_string(i), 5);
                // An item gets a delivery when (d + i) % 10 == 0: item 10 on day 0 and item 1 on
                // day 9. Each item therefore gets one every tenth day, out of step with the
                // others, about 200,000 extra rows in all.
                if ((d + i) % 10 == 0) {
                    ob->append_blank();
                    ob->set_text(f_kod, kod);
                    ob->set_text(f_data, day);
                    ob->set_text(f_ro, "p");
                    ob->set_text(f_tresc, "DOST1");
                    core::Decimal::whole(20).to_field(*ob, f_ilosc);
                    // The purchase price, 0.60 to 1.15, changes with the item and the day of the
                    // week, so deliveries of one item carry different values.
                    core::Decimal(60 + i % 50 + d % 7, 2).to_field(*ob, f_cena_z);
                    core::Decimal(100 + i, 2).to_field(*ob, f_cena_d);
                }
                ob->append_blank();
                ob->set_text(f_kod, kod);
                ob->set_text(f_data, day);
                // Sales rows carry RO "r", TRESC "VEDUV" and DOWOD "  1", the same values written
                // into DOWODY below for each day of the month.
                ob->set_text(f_ro, "r");
                ob->set_text(f_tresc, "VEDUV");
                ob->set_text(f_dowod, "  1");
                core::Decimal::whole(i % 4 + 1).to_field(*ob, f_ilosc);
                core::Decimal(50, 2).to_field(*ob, f_cena_z);
                core::Decimal(100 + i, 2).to_field(*ob, f_cena_d);
            }
        }
        ob->close();
        auto g = xbase::Table::open(shop.path / "S_1" / "GODZINY.DBF", {.shared = false}).table;
        auto dw = xbase::Table::open(shop.path / "S_1" / "DOWODY.DBF", {.shared = false}).table;
        // GODZINY and DOWODY get one row for each of the 30 days of the month only, not for the
        // whole history.
        day = date_plus(kToday, -(kMonth - 1));
        for (int d = 0; d < kMonth; ++d, day = date_plus(day, 1)) {
            g->append_blank();
            g->set_text(g->field_or_throw("DATA"), day);
            dw->append_blank();
            dw->set_text(dw->field_or_throw("KONTRAHENT"), "VEDUV");
            dw->set_text(dw->field_or_throw("DATA"), day);
            dw->set_text(dw->field_or_throw("RO"), "r");
            dw->set_text(dw->field_or_throw("DOWOD"), "  1");
        }
        g->close();
        dw->close();
    }
    shop.indeksuj({"OB{n}", "GODZINY", "DOWODY"});
    const std::string od = date_plus(kToday, -(kMonth - 1));
    for (auto _ : state) {
        // The work areas are cleared before each call, so MARZE_OBLICZ opens its tables itself
        // every iteration.
        core::nowe_obszary();
        benchmark::DoNotOptimize(sales::MARZE_OBLICZ(11, 19, 42, true, od, kToday));
    }
}
// A single iteration, given the two million rows set up first.
BENCHMARK(BM_PurchaseValueOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
