// The chain comparisons over the generated chain of the statistics
// (bench/statistics_chain.h; sizes from TORVA_BENCH_*; 50 shops and a year by
// default), each run as the menu runs it, on the headless console with the
// keys an operator types, from the first key to the list on the screen:
//   - customers by month over 3 years (goal under 1 s);
//   - receipts by value over the year (the band records, goal under 2 s),
//     and over its last month (its days' records only, the same goal);
//   - the comparison with the year before over GODZINY (24 months read
//     back) and KARTY_NR (the period's days and the same dates a year
//     earlier), goal under 2 s, and the ten-day layout (1 s);
//   - OBROTY_R brought up to date for a new day (goal under 0.2 s);
//   - net sales, and working and free days, over the year (1 s each);
//   - the price-change effects over a month (1 s);
//   - the card check over every KARTY_NR record (goal under 5 s); the card
//     system holds no card of the chain, so every record is looked up and
//     none is written.
// Each prints its time and the records read. OBROTY_R, the station table,
// the card configuration and the card system lie in scratch roots of their
// own beside (or copied from) the kept chain's shop directories.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "bench/statistics_chain.h"
#include "console/headless.h"
#include "core/screen_kit.h"
#include "sim/siblings/sibling_systems.h"
#include "statistics/card_check.h"
#include "statistics/chain_rankings.h"
#include "statistics/customer_stats.h"
#include "statistics/decades.h"
#include "statistics/price_change_effects.h"
#include "statistics/turnover_rankings.h"
#include "statistics/year_comparison.h"

namespace {

using namespace torva;

struct Lancuch : bench::LancuchZOtoczenia {
    std::uint64_t sklepy() const { return r.sklepy; }
};

Lancuch& lancuch() {
    static Lancuch l;
    return l;
}

console::HeadlessSession& ekran() {
    static console::HeadlessSession s;
    return s;
}

// The scratch root: the chain's shops linked, OBROTY_R made (and filled) by
// the store's creator, POLSKA with this station's card system, CFGKART.
struct Korzen {
    bench::Scratch scratch{"chain_comparisons"};
    explicit Korzen(const Lancuch& l) {
        store::Chain chain;
        for (std::uint32_t n = 1; n <= l.r.sklepy; ++n) chain.shops.push_back({static_cast<int>(n), false, false});
        bench::korzen_nad_lancuchem(scratch.path, l.root, l.r.sklepy);
        {
            sys::FrozenClock zegar{{bench::RozmiaryLancucha::dzis(), 12, 0, 0, 0}};
            std::filesystem::current_path(scratch.path);
            store::create_table(scratch.path, *store::find_table(store::Home::Root, "OBROTY_R"), chain);
        }
        bench::uklad_lancucha(scratch.path, l.r);
    }
};

// The card check's root: every shop's KARTY_NR with the chain's records in
// the structure the shop indexing gives it (with PRACOWNIK and CZLONEK),
// POLSKA with this station's card system, CFGKART and the card system.
struct KorzenKart {
    bench::Scratch scratch{"chain_comparisons_cards"};
    explicit KorzenKart(const Lancuch& l) {
        store::Chain chain;
        for (std::uint32_t n = 1; n <= l.r.sklepy; ++n) chain.shops.push_back({static_cast<int>(n), false, false});
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "KARTY_NR");
        for (std::uint32_t n = 1; n <= l.r.sklepy; ++n) {
            const store::Shop sklep{static_cast<int>(n), false, false};
            const auto dom = scratch.path / ("S_" + std::to_string(n));
            std::filesystem::create_directories(dom);
            std::vector<xbase::FieldSpec> pola;
            for (const auto& f : store::structure(*spec, store::Stage::Indexing, chain, sklep))
                pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
            auto cel = xbase::Table::create(dom / "KARTY_NR.DBF", pola).table;
            auto zr = xbase::Table::open(l.root / ("S_" + std::to_string(n)) / "KARTY_NR.DBF",
                                         {.shared = false, .read_only = true, .open_index = false})
                          .table;
            std::vector<std::pair<int, int>> mapa;
            for (std::size_t i = 0; i < zr->fields().size(); ++i) {
                const int c = cel->field_index(zr->fields()[i].name);
                if (c >= 0) mapa.push_back({static_cast<int>(i), c});
            }
            for (zr->go_top(); !zr->eof(); zr->skip()) {
                cel->append_blank();
                for (auto [z, c] : mapa) cel->set_raw(c, zr->raw(z));
            }
            cel->close();
        }
        auto p = xbase::Table::create(scratch.path / "POLSKA.DBF", {{"STANOWISKO", 'C', 8, 0}, {"KADRY", 'C', 40, 0}});
        p.table->append_blank();
        p.table->set_text(0, "BENCH");
        p.table->set_text(1, "KARTA");
        p.table->close();
        auto c = xbase::Table::create(scratch.path / "CFGKART.DBF", {{"WZOR", 'C', 13, 0}});
        c.table->append_blank();
        c.table->set_text(0, "2900000NNNNN");
        c.table->close();
        sim::utworz_system_kart(scratch.path / "KARTA", {{1, 1, 7, "KOWALSKI", "JAN", {1}}});
    }
};

KorzenKart& korzen_kart() {
    static KorzenKart k(lancuch());
    return k;
}

Korzen& korzen() {
    static Korzen k(lancuch());
    return k;
}

// Runs `trasa` with `klawisze` typed, on the chain's today; its time (and
// its CPU time in `cpu`). With
// `oczekiwane`, the screen must show that text when the keys have run out,
// and F10 then leaves it.
double przebieg(const std::string& klawisze, const std::string& oczekiwane, const std::function<void()>& trasa,
                bool& widac, double& cpu) {
    sys::FrozenClock zegar{{bench::RozmiaryLancucha::dzis(), 12, 0, 0, 0}};
    ekran().script() = console::KeyScript{};
    ekran().script().parse(klawisze);
    widac = oczekiwane.empty();
    if (!oczekiwane.empty())
        ekran().script()
            .then([&] {
                for (int r = 0; r < 25; ++r)
                    if (ekran().row(r).find(oczekiwane) != std::string::npos) widac = true;
            })
            .parse("{F10}");
    const bench::Pomiar pomiar;
    trasa();
    const double s = pomiar.sekundy();
    cpu = pomiar.cpu();
    if (!ekran().script().empty()) std::printf("  (keys left over: the screen did not go as planned)\n");
    core::nowe_obszary();
    return s;
}

void bieg(benchmark::State& state, const char* opis, double cel, std::uint64_t rekordy, const std::string& klawisze,
          const std::string& oczekiwane, const std::function<void()>& trasa, bool karty = false) {
    ekran();
    bench::uklad_lancucha(karty ? korzen_kart().scratch.path : korzen().scratch.path, lancuch().r);
    for (auto _ : state) {
        bool widac = false;
        double cpu = 0;
        const double s = przebieg(klawisze, oczekiwane, trasa, widac, cpu);
        state.SetIterationTime(s);
        state.counters["cpu_s"] = cpu;
        if (!widac) {
            state.SkipWithError(("the screen did not show " + oczekiwane).c_str());
            break;
        }
        std::printf("%s: %llu records read: %.3f s, CPU %.3f s (goal %.1f s)\n", opis, static_cast<unsigned long long>(rekordy),
                    s, cpu, cel);
    }
}

void BM_CustomersThreeYears(benchmark::State& state) {
    const Lancuch& l = lancuch();
    bieg(state, "customers by month, 3 years", 1.0, l.sklepy() * l.r.dni, "{Enter}{wait 1}", "%MCA POP.",
         [] { statistics::KLIENTAMI(); });
}
BENCHMARK(BM_CustomersThreeYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReceiptsByValueOverTheYear(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const std::string okres = l.r.dzien(0).text() + l.r.dzien(l.r.dni - 1).text();
    bieg(state, "receipts by value, the year", 2.0, l.sklepy() * l.r.dni * bench::RozmiaryLancucha::kPasma,
         okres + "{Enter}{wait 1}", "SPRZEDAŻ POWYŻEJ", [] { statistics::WART_PARAGONAMI(); });  // UTF-8 on purpose: the screen rows
}
BENCHMARK(BM_ReceiptsByValueOverTheYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same over the last month of the year: its days' band records only.
void BM_ReceiptsByValueOfAMonth(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const sys::Date koniec = l.r.dzien(l.r.dni - 1), poczatek{koniec.year, koniec.month, 1};
    bieg(state, "receipts by value, a month", 2.0, l.sklepy() * koniec.day * bench::RozmiaryLancucha::kPasma,
         poczatek.text() + koniec.text() + "{Enter}{wait 1}", "SPRZEDAŻ POWYŻEJ", [] { statistics::WART_PARAGONAMI(); });  // UTF-8 on purpose: the screen rows
}
BENCHMARK(BM_ReceiptsByValueOfAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The comparison reads the day records of 24 months and the card receipts
// of its default period (the first of yesterday's month to yesterday) and
// of the same dates a year earlier.
void BM_ComparisonWithTheYearBefore(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const sys::Date wczoraj = sys::today().plus_days(-1);
    std::uint64_t dni_kart = 0;
    for (std::uint32_t i = 0; i < l.r.dni; ++i) {
        const sys::Date d = l.r.dzien(i);
        if (d.month == wczoraj.month && d.day <= wczoraj.day && (d.year == wczoraj.year || d.year == wczoraj.year - 1))
            ++dni_kart;
    }
    bieg(state, "comparison with the year before (GODZINY, KARTY_NR of the period)", 2.0,
         l.sklepy() * (l.r.dni + dni_kart * bench::RozmiaryLancucha::kKarty), "{wait 1}", "Miara",
         [] { statistics::POROWNANIE_ROK_DO_ROKU(); });
}
BENCHMARK(BM_ComparisonWithTheYearBefore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TenDayLayout(benchmark::State& state) {
    const Lancuch& l = lancuch();
    bieg(state, "ten-day layout", 1.0, l.sklepy() * l.r.dni, "{wait 1}", "SPRZEDAŻ DEKADAMI", [] { statistics::DEKADAMI(); });  // UTF-8 on purpose: the screen rows
}
BENCHMARK(BM_TenDayLayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The daily update: the newest row is the day before today, so the update
// reads every shop's last 15 days and writes them over.
void BM_ChainTotalsNewDay(benchmark::State& state) {
    const Lancuch& l = lancuch();
    bieg(state, "OBROTY_R brought up to date", 0.2, l.sklepy() * 15, "", "", [] {
        core::obszary().select(0);
        if (!core::OTWORZ_DBF("OBROTY_R", true, 5, {.alias = "OBROTY_R", .indeks = true}) || !statistics::aktualizuj_obroty_r())
            std::printf("  OBROTY_R not brought up to date\n");
    });
}
BENCHMARK(BM_ChainTotalsNewDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NetSalesOverTheYear(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const std::string okres = l.r.dzien(1).text() + l.r.dzien(l.r.dni - 1).text();
    bieg(state, "net sales, the year", 1.0, l.sklepy() * l.r.dni, okres + "{wait 1}", "OKRES " + std::to_string(l.r.dzien(1).year), [] { statistics::WG_NETTO(); });
}
BENCHMARK(BM_NetSalesOverTheYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorkingAndFreeDaysOverTheYear(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const std::string okres = l.r.dzien(0).text() + l.r.dzien(l.r.dni - 1).text();
    bieg(state, "working and free days, the year", 1.0, l.sklepy() * l.r.dni, okres + "{wait 1}", "SPRZEDAŻ " + std::to_string(l.r.dzien(0).year),  // UTF-8 on purpose: the screen rows
         [] { statistics::DNI_ROBOCZE_WOLNE(); });
}
BENCHMARK(BM_WorkingAndFreeDaysOverTheYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PriceChangeEffectsOfAMonth(benchmark::State& state) {
    const Lancuch& l = lancuch();
    const sys::Date koniec = l.r.dzien(l.r.dni - 1);
    const std::string okres = sys::Date{koniec.year, koniec.month, 1}.text() + koniec.text();
    bieg(state, "price-change effects, a month", 1.0, l.sklepy() * koniec.day, okres + "{wait 1}", "PRZECENY " + std::to_string(koniec.year),
         [] { statistics::DOWODY_PRZECEN(1); });
}
BENCHMARK(BM_PriceChangeEffectsOfAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CardCheckOverEveryRecord(benchmark::State& state) {
    const Lancuch& l = lancuch();
    bieg(state, "card check, every KARTY_NR record", 5.0, l.sklepy() * l.r.dni * bench::RozmiaryLancucha::kKarty, "T", "",
         [] { statistics::KARTY_WERYFIKUJ(); }, true);
}
BENCHMARK(BM_CardCheckOverEveryRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
