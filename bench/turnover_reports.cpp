// The turnover reports over the generated chain of the statistics
// (bench/statistics_chain.h; sizes from TORVA_BENCH_*), each over the
// chain's whole year:
//   - the combined statement of four groups and of four suppliers over every
//     shop, its progress drawn (goal under 10 s);
//   - for shop 1: the realised margin and the deliveries of goods over all
//     groups, the sales assortment (its temporary order covers the whole
//     turnover), the sales by groups and by a name fragment, the passive
//     goods and the goods without sales (goal under 2 s each).
// Each prints its time and the rows read. The supplier statement reads a
// scratch root whose DOSTAWCA carries the suppliers' SKROT_2, beside the
// kept chain's shop directories. Until the chain generator of the current
// sales is in the tree the program only says that it is missing.
#include <benchmark/benchmark.h>

#if __has_include("bench/statistics_chain.h")

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/statistics_chain.h"
#include "console/headless.h"
#include "core/key_functions.h"
#include "core/screen_kit.h"
#include "purchasing/chain_screens.h"
#include "statistics/assortment.h"
#include "statistics/combined_statement.h"
#include "statistics/goods_deliveries.h"
#include "statistics/group_sales.h"
#include "statistics/passive_goods.h"
#include "statistics/realised_margin.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

struct Lancuch : bench::LancuchZOtoczenia {
    sys::Date od() const { return r.dzien(0); }
    sys::Date do_() const { return r.dzien(r.dni - 1); }
    std::uint64_t wierszy_sklepu() const { return std::uint64_t(r.dni) * r.obroty_dnia; }
};

// The chain, the key functions of its indexes registered first as a
// program registers them at its start.
Lancuch& lancuch() {
    static const bool funkcje = (core::zarejestruj_funkcje_kluczy(), true);
    (void)funkcje;
    static Lancuch l;
    return l;
}

console::HeadlessSession& ekran() {
    static console::HeadlessSession s;
    return s;
}

void BM_CombinedStatementOfFourGroups(benchmark::State& state) {
    Lancuch& l = lancuch();
    ekran();
    bench::uklad_lancucha(l.root, l.r);
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto z = statistics::zestawienie_zbiorcze(false, {"  1", "  2", "  3", "  4"}, l.od(), l.do_(),
                                                        purchasing::postep_sklepow);
        const double s = bench::sekundy_od(start);
        state.SetIterationTime(s);
        if (!z || z->razem[0].is_zero()) {
            state.SkipWithError("no sales counted");
            break;
        }
        std::printf("combined statement, 4 groups, %zu shops, %zu turnover rows read: %.3f s (goal 10 s)\n",
                    z->wiersze.size(), z->wierszy_obrotu, s);
    }
    core::nowe_obszary();
}
BENCHMARK(BM_CombinedStatementOfFourGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A root of its own with the chain's GRUPY and a DOSTAWCA whose SKROT_2 is
// the supplier's short code, the shops' files hard-linked from the chain.
struct KorzenDostawcow {
    bench::Scratch scratch{"turnover_reports"};
    explicit KorzenDostawcow(const Lancuch& l) {
        bench::korzen_nad_lancuchem(scratch.path, l.root, l.r.sklepy);
        auto t = xbase::Table::open(scratch.path / "DOSTAWCA.DBF", {.shared = false}).table;
        const int f_s = t->field_or_throw("SKROT"), f_s2 = t->field_or_throw("SKROT_2");
        for (t->go_top(); !t->eof(); t->skip()) t->set_text(f_s2, t->text(f_s));
        t->close();
        bench::uklad_lancucha(scratch.path, l.r);
    }
};

void BM_CombinedStatementOfFourSuppliers(benchmark::State& state) {
    Lancuch& l = lancuch();
    ekran();
    KorzenDostawcow korzen(l);
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto z = statistics::zestawienie_zbiorcze(true, {"D1", "D2", "D3", "D4"}, l.od(), l.do_(),
                                                        purchasing::postep_sklepow);
        const double s = bench::sekundy_od(start);
        state.SetIterationTime(s);
        if (!z || z->razem[0].is_zero()) {
            state.SkipWithError("no deliveries counted");
            break;
        }
        std::printf("combined statement, 4 suppliers, %zu shops, %zu turnover rows read: %.3f s (goal 10 s)\n",
                    z->wiersze.size(), z->wierszy_obrotu, s);
    }
    core::nowe_obszary();
}
BENCHMARK(BM_CombinedStatementOfFourSuppliers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// All groups of the chain, as the range question's F2 gives them.
catalogue::ZakresDanych wszystkie_grupy() {
    catalogue::ZakresDanych z;
    z.uklad = 1;
    z.wszystkie = true;
    for (std::uint32_t g = 1; g <= bench::RozmiaryLancucha::kGrupy; ++g)
        z.pozycje.push_back({bench::lancuch::kod(g).substr(2), "GRUPA " + std::to_string(g)});
    return z;
}

// One report of shop 1, timed, its rows read printed.
template <class F>
void raport_sklepu(benchmark::State& state, const char* nazwa, F&& raport) {
    Lancuch& l = lancuch();
    ekran();
    bench::uklad_lancucha(l.root, l.r);
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = raport(l);
        const double s = bench::sekundy_od(start);
        state.SetIterationTime(s);
        if (!ok) {
            state.SkipWithError("nothing counted");
            break;
        }
        std::printf("%s, one shop's year of %llu turnover rows: %.3f s (goal 2 s)\n", nazwa,
                    static_cast<unsigned long long>(l.wierszy_sklepu()), s);
    }
    core::nowe_obszary();
}

void BM_RealisedMargin(benchmark::State& state) {
    raport_sklepu(state, "SPRZEDAZ_MARZA, all groups", [](const Lancuch& l) {
        const auto m = statistics::policz_marze(l.od(), l.do_(), wszystkie_grupy());
        return m && !m->sprzedaz.is_zero();
    });
}
BENCHMARK(BM_RealisedMargin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeliveriesOfGoods(benchmark::State& state) {
    raport_sklepu(state, "DOSTAWY_TOWAROW, all groups", [](const Lancuch& l) {
        const auto d = statistics::policz_dostawy(l.od(), l.do_(), wszystkie_grupy());
        return d && !d->przychody.is_zero();
    });
}
BENCHMARK(BM_DeliveriesOfGoods)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SalesAssortment(benchmark::State& state) {
    raport_sklepu(state, "ASORT_SP(\"A\")", [](const Lancuch& l) {
        const auto a = statistics::policz_asortyment(false, l.od(), l.do_());
        return a && !a->wartosc.is_zero();
    });
}
BENCHMARK(BM_SalesAssortment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SalesByGroups(benchmark::State& state) {
    raport_sklepu(state, "SPRZEDAZ_GRUPY by groups", [](const Lancuch& l) {
        const auto s = statistics::policz_sprzedaz_grup(l.od(), l.do_(), statistics::UkladSprzedazy::Grupy);
        return s && !s->sprzedaz.is_zero();
    });
}
BENCHMARK(BM_SalesByGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SalesByANameFragment(benchmark::State& state) {
    raport_sklepu(state, "SPRZEDAZ_GRUPY by the fragment \"TOWAR 1\"", [](const Lancuch& l) {
        const auto s = statistics::policz_sprzedaz_grup(l.od(), l.do_(), statistics::UkladSprzedazy::Fragment, "TOWAR 1");
        return s && !s->sprzedaz.is_zero();
    });
}
BENCHMARK(BM_SalesByANameFragment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PassiveGoods(benchmark::State& state) {
    raport_sklepu(state, "BIERNE, 30 days, by groups", [](const Lancuch&) {
        return statistics::towary_bierne(30, 1).has_value();
    });
}
BENCHMARK(BM_PassiveGoods)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GoodsWithoutSales(benchmark::State& state) {
    raport_sklepu(state, "BEZ_SPRZEDAZY, 30 days", [](const Lancuch&) {
        return statistics::towary_bez_sprzedazy(30).has_value();
    });
}
BENCHMARK(BM_GoodsWithoutSales)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#else

namespace {

void BM_TurnoverReports(benchmark::State& state) {
    for (auto _ : state) state.SkipWithError("bench/statistics_chain.h, the statistics' chain generator, is not in the tree");
}
BENCHMARK(BM_TurnoverReports)->Iterations(1);

}  // namespace

#endif
