// The sales invoice from receipts in a busy shop: a history of 1,000,000
// receipt lines, 50,000 saved invoice headers, 20,000 buyers.
//   - FAKTURY_ZAPISZ of one invoice of 20 receipts of 500 lines: the holds,
//     10,000 lines, 20 receipt links, the header, the counter and 10,000
//     receipt marks, in one unit of work (goal: under 0.2 s);
//   - the buyer search by a name fragment over the 20,000 buyers (goal:
//     under 0.3 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/one_shop.h"
#include "console/headless.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "invoicing/buyers.h"
#include "invoicing/invoice_save.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;

constexpr int kHistoria = 1000000;
constexpr int kFaktury = 50000;
constexpr int kOdbiorcy = 20000;
constexpr int kParagony = 20;
constexpr int kLinii = 500;

struct Sklep : bench::JedenSklep {
    Sklep() : JedenSklep("invoices", sys::DateTime{sys::Date{2026, 3, 10}, 12, 0, 0, 0}) {
        auto& r = core::rs();
        tabele({"HISTORIA", "FAKTURY", "SPRZEDAZ", "NUMERY_P", "NUMERY", "ODBIORCA"});
        {
            auto h = xbase::Table::open(home / "HISTORIA.DBF", {.shared = false}).table;
            const int data = h->field_or_throw("DATA"), kasa = h->field_or_throw("KASA"),
                      paragon = h->field_or_throw("PARAGON"), kod = h->field_or_throw("KOD"),
                      ilosc = h->field_or_throw("ILOSC"), cena = h->field_or_throw("CENA");
            for (int i = 0; i < kHistoria; ++i) {
                h->append_blank();
                h->set_text(data, "20260310");
                h->set_text(kasa, "1");
                h->set_text(paragon, core::pad_left(std::to_string(i / kLinii % 10000), 4));
                h->set_text(kod, "59" + std::to_string(1000000000 + i % 3000));
                h->set_scaled(ilosc, 1000);
                h->set_scaled(cena, 199);
            }
            store::build_tags(*h, store::tags(*store::find_table(store::Home::Shop, "HISTORIA"), store::Stage::Indexing,
                                              chain.shops[0]));
        }
        {
            auto f = xbase::Table::open(home / "FAKTURY.DBF", {.shared = false}).table;
            for (int i = 1; i <= kFaktury; ++i) {
                f->append_blank();
                f->set_text(f->field_or_throw("CZY_V"), "V");
                f->set_text(f->field_or_throw("NUMER"), "B/" + std::to_string(i));
                f->set_text(f->field_or_throw("DATA"), i % 2 ? "20250101" : "20260101");
                f->set_text(f->field_or_throw("KASA"), " ");
            }
            store::build_tags(*f, store::tags(*store::find_table(store::Home::Shop, "FAKTURY"), store::Stage::Indexing,
                                              chain.shops[0]));
        }
        {
            auto o = xbase::Table::open(home / "ODBIORCA.DBF", {.shared = false}).table;
            for (int i = 1; i <= kOdbiorcy; ++i) {
                o->append_blank();
                o->set_scaled(o->field_or_throw("KOD"), i);
                o->set_text(o->field_or_throw("NAZWA"), "ODBIORCA NUMER " + std::to_string(i) + " SP. Z O.O.");
                o->set_text(o->field_or_throw("ADRES"), "00-950 WARSZAWA, DLUGA " + std::to_string(i % 300));
                o->set_text(o->field_or_throw("NUMER"), std::to_string(1000000000LL + i));
            }
        }
        for (const char* t : {"HISTORIA", "FAKTURY", "SPRZEDAZ", "NUMERY_P", "NUMERY", "ODBIORCA"}) {
            core::obszary().select(0);
            core::OpcjeOtwarcia o;
            o.interaktywnie = false;
            if (!core::OTWORZ_DBF(r.SCIEZKA + t, true, 5, o)) std::fprintf(stderr, "cannot open %s\n", t);
        }
        core::obszary().table("SPRZEDAZ")->set_order("SP_NUMER");
        core::obszary().table("NUMERY_P")->set_order("SP_NUMER");
        // The shop's files on the disk before the first save: a save waits
        // for its own pages only, not for the ones the set-up left.
        ::sync();
    }
};

Sklep& sklep() {
    static Sklep s;
    return s;
}

// One invoice of 20 receipts of 500 lines, numbered `nr`. The receipts lie
// apart in the history; a receipt's lines lie `odstep` records apart (1: one
// after another, as the readout import appends them).
invoicing::Faktura faktura(long nr, long odstep) {
    invoicing::Faktura f;
    f.nr = nr;
    f.numer = "B/" + std::to_string(kFaktury + nr);
    f.data = sys::Date{2026, 3, 10};
    f.odbiorca = 7;
    f.tab.stawki = {"23", "8", "5", "0"};
    for (int p = 0; p < kParagony; ++p) {
        f.paragony.push_back(":" + std::to_string(p) + " (" + std::to_string(p) + "):20260310:1:          :");
        for (int l = 0; l < kLinii; ++l) {
            invoicing::PozycjaFaktury x;
            x.nazwa = "TOWAR " + std::to_string(l);
            x.kod = "59" + std::to_string(1000000000 + l);
            x.vat = "23";
            x.cena = core::Decimal(199, 2);
            x.ilosc = core::Decimal(1000, 3);
            f.pozycje.push_back(x);
            f.sloty.dodaj(x.vat, x.wartosc(), f.tab);
            f.rekordy.push_back(static_cast<std::uint32_t>(1 + (static_cast<long>(p) * 49999 + l * odstep + nr * 10007) % kHistoria));
        }
    }
    return f;
}

// range(0): how far apart a receipt's lines lie in the history.
void BM_FakturaZapis(benchmark::State& state) {
    Sklep& s = sklep();
    (void)s;
    static long nr = 1;
    double najdluzej = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const invoicing::Faktura f = faktura(nr++, state.range(0));
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const auto z = invoicing::FAKTURY_ZAPISZ(f, 1);
        const double sek = std::chrono::duration<double>(Clock::now() - t0).count();
        najdluzej = std::max(najdluzej, sek);
        std::printf("  %.3f s\n", sek);
        if (z != invoicing::Zapis::Zapisano) state.SkipWithError("not saved");
    }
    std::printf("FAKTURY_ZAPISZ of %d lines, a receipt's lines %ld records apart: slowest %.3f s (goal 0.2 s)\n",
                kParagony * kLinii, static_cast<long>(state.range(0)), najdluzej);
}
// A receipt's lines one after another, as the import writes them; and 97
// records apart, each mark on a page of its own.
BENCHMARK(BM_FakturaZapis)->Arg(1)->Arg(97)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SzukajOdbiorcy(benchmark::State& state) {
    Sklep& s = sklep();
    (void)s;
    xbase::Table& t = *core::obszary().table("ODBIORCA");
    double najdluzej = 0;
    std::size_t ile = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ile = invoicing::odbiorcy_po_fragmencie(t, "NUMER 1999").size();
        najdluzej = std::max(najdluzej, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("buyer search over %d buyers (%zu found): slowest %.3f s (goal 0.3 s)\n", kOdbiorcy, ile, najdluzej);
}
BENCHMARK(BM_SzukajOdbiorcy)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
