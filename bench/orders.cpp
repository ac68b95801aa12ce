// The order proposal of one shop (PROPOZYCJA) for a supplier with 2,000
// offers and a 60-day rotation window, in a shop of 200,000 goods cards and
// 2,000,000 stock operations (TORVA_BENCH_ORDER_CARDS and
// TORVA_BENCH_ORDER_ROWS set the numbers). Goal: under 0.5 s.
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
#include "core/text_helpers.h"
#include "purchasing/orders.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

// BM_OrderProposal requires exactly this many proposal rows.
constexpr int kOferty = 2000;
const sys::Date kDostawa{2026, 12, 15};

// Gives 13 characters, the width of OD_KOGO's KOD: 7 becomes "5900000000007".
std::string kreskowy(std::uint32_t n) { return "59" + core::pad_left(std::to_string(n), 11, '0'); }

// The shop tables are created under "SKL01", the same value the run state's shop list and
// DanePropozycji.veduv use. ZAMOW is created in the root.
void make_shop(const std::filesystem::path& root, std::uint32_t cards, std::uint32_t rows) {
    const auto home = root / "S_1";
    std::filesystem::create_directories(home);
    store::Chain chain;
    chain.shops = {{1}};
    for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "KODY"})
        store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[0], "SKL01");
    store::create_table(root, *store::find_table(store::Home::Root, "ZAMOW"), chain);
    {
        auto ma = xbase::Table::open(home / "MA1.DBF", {.shared = false, .open_index = true}).table;
        const int fK = ma->field_index("KOD"), fKK = ma->field_index("KOD_KASA"), fN = ma->field_index("NAZWA"),
                  fS = ma->field_index("ILOSCK2");
        for (std::uint32_t i = 1; i <= cards; ++i) {
            ma->append_blank();
            ma->set_text(fK, core::pad_left(std::to_string(i), 5));
            ma->set_text(fKK, kreskowy(i));
            ma->set_text(fN, "TOWAR " + std::to_string(i));
            ma->set_scaled(fS, 5000);
        }
        ma->close();
    }
    {
        // The rows spread over the cards, a day apart, the last ones in the window.
        auto ob = xbase::Table::open(home / "OB1.DBF", {.shared = false, .open_index = true}).table;
        const int fK = ob->field_index("KOD"), fD = ob->field_index("DATA"), fT = ob->field_index("TRESC"),
                  fI = ob->field_index("ILOSC"), fS = ob->field_index("STAN"), fR = ob->field_index("RO");
        // At the defaults, 2,000,000 / 200,000 = 10 rows per card. It is at least 1 when there are
        // more cards than rows.
        const std::uint32_t na_karte = std::max<std::uint32_t>(1, rows / cards);
        for (std::uint32_t i = 0; i < rows; ++i) {
            // Division binds before %, so rows 0..9 go to card 1, rows 10..19 to card 2, and so
            // on, wrapping after `cards`.
            const std::uint32_t karta = 1 + i / na_karte % cards;
            const std::uint32_t k = i % na_karte;
            ob->append_blank();
            ob->set_text(fK, core::pad_left(std::to_string(karta), 5));
            // With 10 rows per card, row k = 0 lies 30 days before the delivery and row k = 9 lies
            // 3 days before, all inside the 60-day window.
            ob->set_text(fD, kDostawa.plus_days(-static_cast<std::int64_t>(na_karte - k) * 3).text());
            ob->set_text(fT, "VEDUV");
            ob->set_text(fR, "r");
            ob->set_scaled(fI, 1000);
            ob->set_scaled(fS, 5000);
        }
        ob->close();
    }
    // The fields are later written by position: 0 KOD, 1 NAZWA, 2 DOSTAWCA, 4 STER_1. CENA is left
    // blank.
    auto of = xbase::Table::create(root / "OD_KOGO.DBF", {{"KOD", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                          {"CENA", 'N', 8, 2}, {"STER_1", 'C', 1, 0}})
                  .table;
    of->create_tag("KOD", "KOD + DOSTAWCA");
    of->create_tag("DOSTAWCA", "DOSTAWCA + NAZWA");
    of->create_tag("CENA", "KOD + STR(CENA,8,2)");
    for (int i = 0; i < kOferty; ++i) {
        of->append_blank();
        // Offers go to every (cards / 2000)-th card: at the defaults cards 1, 101, ..., 199,901.
        // Below 2,000 cards the step is 0 and every offer names card 1.
        const std::uint32_t karta = 1 + static_cast<std::uint32_t>(i) * (cards / kOferty);
        of->set_text(0, kreskowy(karta));
        of->set_text(1, "OFERTA " + std::to_string(i));
        of->set_text(2, "OF001");
        // STER_1 alternates: "*" for even offers, "J" for odd ones.
        of->set_text(4, i % 2 ? "J" : "*");
    }
    of->close();
}

// Opens in a free work area under `alias`, with its index. It returns false if the open fails; an
// empty `porzadek` keeps the default order, otherwise the result of set_order is returned.
bool otworz(const std::string& p, const std::string& alias, const std::string& porzadek) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = true;
    if (!core::OTWORZ_DBF(p, true, 5, op)) return false;
    return porzadek.empty() || o.table(alias)->set_order(porzadek);
}

void BM_OrderProposal(benchmark::State& state) {
    bench::Scratch scratch("orders");
    const std::uint32_t cards = bench::from_env("TORVA_BENCH_ORDER_CARDS", 200000);
    const std::uint32_t rows = bench::from_env("TORVA_BENCH_ORDER_ROWS", 2000000);
    // The shop is built through absolute paths under scratch.path, before the working directory is
    // switched there for the run state.
    make_shop(scratch.path, cards, rows);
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
    // The || chain stops at the first table that fails. The turnover table is opened under the
    // alias "OBROT", ordered by the tag named after its file.
    if (!otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA, "") || !otworz(r.SCIEZKA + "KODY", "KODY", "KOD_K") ||
        !otworz(r.SCIEZKA + r.OBROT, "OBROT", r.OBROT) || !otworz("OD_KOGO", "OD_KOGO", "DOSTAWCA") ||
        !otworz("ZAMOW", "ZAMOW", "ZAMOW")) {
        state.SkipWithError("a table could not be opened");
        return;
    }
    purchasing::DanePropozycji d;
    d.dostawa = kDostawa;
    d.dni = 60;
    d.oferta = "OF001";
    d.skrot_2 = "HUR02";
    d.veduv = "SKL01";
    for (auto _ : state) {
        // Only PROPOZYCJA is timed; the time is handed to the library through SetIterationTime, as
        // UseManualTime requires.
        const auto start = Clock::now();
        const auto wiersze = purchasing::PROPOZYCJA(d);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (wiersze.size() != static_cast<std::size_t>(kOferty)) state.SkipWithError("not every offer was proposed");
        state.SetIterationTime(s);
        std::printf("PROPOZYCJA: %d offers, 60-day window, %u cards, %u stock operations: %.3f s\n", kOferty, cards, rows, s);
        state.counters["proposal_s"] = s;
    }
    // Closes the tables before scratch, declared first and so destroyed last, removes the
    // directory.
    core::nowe_obszary();
}
BENCHMARK(BM_OrderProposal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
