// The sales VAT register of a busy shop's year: 3,000 documents of every
// kind (VAT invoices, simplified invoices, corrections, a few with no
// amounts), the 365 day records of individual customers and 500 buyers.
//   - VAT() from the menu's keys to the print file, in halves on single
//     sheets (goal: under 1 s);
//   - the same as wide pages, the drawing-command file for the Windows
//     print program (goal: under 1 s);
//   - the invoice review of the year (PRZEGLAD("C")) building its list of
//     documents and leaving it (goal: under 1 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "invoicing/invoice_review.h"
#include "invoicing/sales_register.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;

constexpr int kDokumenty = 3000;
constexpr int kOdbiorcy = 500;

struct Sklep : bench::JedenSklep {
    Sklep() : JedenSklep("registers", sys::DateTime{sys::Date{2027, 1, 10}, 12, 0, 0, 0}) {
        core::rs().FIRMA = "SIEC SKLEPOW";
        tabele({"FAKTURY", "SPRZEDAZ", "FIRMA", "NUMERY_P"});
        for (const char* t : {"ODBIORCA", "ZAPLATY"}) store::create_table(path, *store::find_table(store::Home::Root, t), chain);
        {
            auto o = xbase::Table::open(path / "ODBIORCA.DBF", {.shared = false}).table;
            for (int i = 1; i <= kOdbiorcy; ++i) {
                o->append_blank();
                core::Decimal::whole(i).to_field(*o, o->field_or_throw("KOD"));
                o->set_text(o->field_or_throw("NAZWA"), "ODBIORCA NUMER " + std::to_string(i) + " SPOLKA Z O.O.");
                o->set_text(o->field_or_throw("ADRES"), "00-" + std::to_string(100 + i % 900) + " MIASTO, ULICA DLUGA " +
                                                             std::to_string(i));
                o->set_text(o->field_or_throw("NUMER"), std::to_string(5260000000LL + i));
            }
        }
        auto f = xbase::Table::open(home / "FAKTURY.DBF", {.shared = false}).table;
        auto kw = [&](const char* p, std::int64_t g) { core::Decimal(g, 2).to_field(*f, f->field_or_throw(p)); };
        auto dzien = [](int d) { return sys::Date{2026, 1, 1}.plus_days(d % 365).text(); };
        for (int i = 0; i < kDokumenty; ++i) {
            f->append_blank();
            const char rodzaj = i % 10 == 9 ? 'K' : i % 10 == 8 ? 'P' : 'V';
            f->set_text(f->field_or_throw("CZY_V"), std::string(1, rodzaj));
            f->set_text(f->field_or_throw("NUMER"), std::to_string(i + 1) + "/26");
            f->set_text(f->field_or_throw("DATA"), dzien(i * 365 / kDokumenty));
            if (rodzaj == 'K' && i % 20 == 19) f->set_text(f->field_or_throw("DATA_POT"), dzien(i * 365 / kDokumenty + 5));
            core::Decimal::whole(1 + i % kOdbiorcy).to_field(*f, f->field_or_throw("ODBIORCA"));
            if (i % 97 == 0) continue;  // no amounts
            const std::int64_t n = 1000 + i * 7 % 90000, z = (rodzaj == 'K' ? -1 : 1);
            kw("KWOTA_22", z * n);
            kw("VAT_22", z * n * 23 / 100);
            kw("KWOTA_7", n / 2);
            kw("VAT_7", n / 2 * 8 / 100);
            kw("KWOTA_ZW", i % 3 == 0 ? 500 : 0);
            kw("RAZEM", z * n + z * n * 23 / 100 + n / 2 + n / 2 * 8 / 100 + (i % 3 == 0 ? 500 : 0));
            if (i % 5 == 0) f->set_text(f->field_or_throw("DOD_JPK"), "X           X            X");
        }
        for (int d = 0; d < 365; ++d) {
            f->append_blank();
            f->set_text(f->field_or_throw("CZY_V"), "U");
            f->set_text(f->field_or_throw("DATA"), dzien(d));
            kw("KWOTA_22", 2500000 + d);
            kw("VAT_22", 575000);
            kw("KWOTA_7", 800000);
            kw("VAT_7", 64000);
            kw("KWOTA_0", 1000);
            kw("RAZEM", 2500000 + d + 575000 + 800000 + 64000 + 1000);
        }
        f->reindex();
        f->close();
    }
};

Sklep& sklep() {
    static Sklep s;
    return s;
}

std::uintmax_t rozmiar(const std::filesystem::path& p) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? 0 : n;
}

// Halves on single sheets into a printer port that is a file.
void BM_RejestrSprzedazyPolowki(benchmark::State& state) {
    Sklep& s = sklep();
    auto& r = core::rs();
    r.XDOS_WIN = 1;
    const auto port = s.path / "LPT.OUT";
    std::uintmax_t bajty = 0;
    int arkusze = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(port, std::ios::trunc).flush();
        r.DRUKARKA_PORT = port.string();
        core::reset_druku();
        // 3,365 rows: 75 pages of 45 rows, two sheets each, a new-sheet prompt before each.
        std::string klawisze = "{Enter}2026010120261231{Enter}{wait 1}N{wait 1}{Enter}";
        for (int i = 1; i < 150; ++i) klawisze += "{wait 1}{Enter}";
        klawisze += "{wait 1}";
        s.session->script() = console::KeyScript{};
        s.session->script().parse(klawisze);
        state.ResumeTiming();
        invoicing::VAT();
        state.PauseTiming();
        bajty = rozmiar(port);
        arkusze = 0;
        {
            std::ifstream f(port, std::ios::binary);
            for (char c; f.get(c);) arkusze += c == '\f';
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bajty);
    state.counters["form_feeds"] = arkusze;
}
BENCHMARK(BM_RejestrSprzedazyPolowki)->Unit(benchmark::kMillisecond)->Iterations(3);

// Wide pages: the drawing-command file handed over (no print program: it stays).
void BM_RejestrSprzedazySzeroko(benchmark::State& state) {
    Sklep& s = sklep();
    auto& r = core::rs();
    const auto qqq = s.path / (r.STACJA + ".QQQ");
    std::uintmax_t bajty = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.XDOS_WIN = 2;
        r.I_WIERSZY = r.II_WW;
        std::filesystem::remove(qqq);
        core::reset_druku();
        s.session->script() = console::KeyScript{};
        s.session->script().parse("{Enter}2026010120261231{wait 1}{Enter}{wait 1}{Enter}");
        state.ResumeTiming();
        invoicing::VAT();
        state.PauseTiming();
        bajty = rozmiar(qqq);
        r.XDOS_WIN = 1;
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bajty);
}
BENCHMARK(BM_RejestrSprzedazySzeroko)->Unit(benchmark::kMillisecond)->Iterations(3);

// The invoice review of the year by period: its list of documents built,
// then left with F10.
void BM_PrzegladOkresu(benchmark::State& state) {
    Sklep& s = sklep();
    for (auto _ : state) {
        state.PauseTiming();
        s.session->script() = console::KeyScript{};
        bool lista = false;
        s.session->script()
            .parse("2026010120261231{Enter}{wait 1}")
            .then([&] {
                // The list's heading and a document of the year.
                const std::string e = s.session->dump();
                lista = e.find("NUMER") != std::string::npos && e.find("/26") != std::string::npos;
            })
            .parse("{F10}");
        state.ResumeTiming();
        invoicing::PRZEGLAD("C");
        state.PauseTiming();
        if (!s.session->script().empty() || !lista) state.SkipWithError("the review did not show its list");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrzegladOkresu)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
