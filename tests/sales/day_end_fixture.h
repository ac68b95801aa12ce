// A shop S_1 for the end of day, made in a fresh working directory from the
// store's description with the tags of a shop in use: its sales, goods,
// turnover and invoice tables, registers 1 and 2, and a headless console.
// Goods cards, history lines and returns are written by small helpers;
// `koniec_dnia` runs the end of day as the shop sales routine does (code
// "11"), with the tables opened as that routine opens them.
#pragma once

#include "console/headless.h"
#include "console/keys.h"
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
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace torva::sales::testing {

using core::Decimal;
using Rekord = std::map<std::string, std::string>;

// The default day of every helper. The frozen clock is set to this same day at 21:00.
inline constexpr const char* kDzien = "20240315";

// One MA1 goods card. Fields left out take the defaults below, and KOD is padded left to 5
// characters when written.
struct Karta {
    int kod;
    const char* kod_kasa;
    const char* nazwa = "TOWAR";
    const char* vat = "23";
    const char* rodzajt = " ";
    const char* ilosck2 = "100";
    const char* cena_d = "1.00";
    const char* numer = "001";
};

// One HISTORIA line as texts. POZYCJA is not given here because historia numbers it.
struct Linia {
    char kasa;
    const char* paragon;
    const char* godzina;
    const char* kod_kasa;
    const char* ilosc;
    const char* cena;
    const char* wartosc;
    const char* rabat = "0";
    const char* vat = "23";
    const char* karta = " ";
    const char* data = kDzien;
};

class DayEndTest : public core::testing::TempDirTest {
protected:
    // Starts from fresh work areas and screen state, then sets the run state of a single shop,
    // JEDEN, with two registers and four VAT rates, before its tables are made.
    void SetUp() override {
        TempDirTest::SetUp();
        core::nowe_obszary();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        clock_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 21, 0, 0, 0});
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.VEDUV = "JEDEN";
        r.TAB_VATU.stawki = {"23", "8", "5", "0"};
        r.TAB_VATU.flaga = true;
        r.TAB_VATU.data_zmiany = "20110101";
        r.ZMIANA_VAT = true;
        r.KASA_PORT = {{"", "1", false}, {"", "2", false}};
        chain_.shops = {{1}};
        std::filesystem::create_directories(dir_ / "S_1");
        // utworz resolves the names with {n} for shop number 1, so MA{n} becomes the MA1 that
        // karty fills.
        for (const char* t : {"HISTORIA", "ZWROTY", "GODZINY", "KASY", "DOBY", "DOBY_VAT", "PARAGONY", "RAP_FISK",
                              "XX{n}", "OB{n}", "MA{n}", "KODY", "DOWODY", "FAKTURY", "BRAKI_T"})
            utworz(store::Home::Shop, t);
        utworz(store::Home::Root, "DOSTAWCA");
        write(dir_ / "TAB_VATU.QL", "20110101");
        // The end of day moves stock through this hook. TearDown clears it so no later test calls
        // into it.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
    }
    // Undoes SetUp in reverse order, clearing the stock hook first.
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        core::nowe_obszary();
        clock_.reset();
        session_.reset();
        TempDirTest::TearDown();
    }
    // Creates the table, upgrades it to the Indexing stage and builds that stage's tags. Shop
    // tables go in S_1 and root tables in the root.
    void utworz(store::Home home, std::string_view nazwa) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        const auto dom = home == store::Home::Shop ? dir_ / "S_1" : dir_;
        store::create_table(dom, *spec, chain_, chain_.shops[0], "SKL01");
        store::upgrade_table(dom, *spec, store::Stage::Indexing, chain_, chain_.shops[0]);
        auto o = xbase::Table::open(store::table_file(dom, *spec, 1), {.shared = false});
        store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, chain_.shops[0]));
        o.table->close();
    }
    // Only DOSTAWCA is looked for in the root; any other name maps to S_1/<name>.DBF.
    std::filesystem::path tabela(std::string_view nazwa) const {
        return nazwa == "DOSTAWCA" ? dir_ / "DOSTAWCA.DBF" : dir_ / "S_1" / (std::string(nazwa) + ".DBF");
    }
    // Appends records of {field, value}; numbers as text.
    void dopisz(std::string_view nazwa, const std::vector<Rekord>& rekordy) {
        auto o = xbase::Table::open(tabela(nazwa), {.shared = false});
        auto& t = *o.table;
        // The production index is opened so that every appended record also enters the table's
        // tags.
        t.open_production_index();
        for (const Rekord& r : rekordy) {
            t.append_blank();
            for (const auto& [pole, wartosc] : r) {
                const int f = t.field_or_throw(pole);
                // Numeric fields go through Decimal so the value is written at the field's own
                // width and scale. All other types take the text as it is.
                if (t.fields()[f].type == 'N') Decimal::parse(wartosc)->to_field(t, f);
                else t.set_text(f, wartosc);
            }
            t.commit();
        }
        t.close();
    }
    void karty(const std::vector<Karta>& k) {
        std::vector<Rekord> w;
        // CENA_Z is 0.50 on every card, whatever the Karta holds.
        for (const Karta& x : k)
            w.push_back({{"KOD", core::pad_left(std::to_string(x.kod), 5)}, {"KOD_KASA", x.kod_kasa}, {"NAZWA", x.nazwa},
                         {"VAT", x.vat}, {"RODZAJT", x.rodzajt}, {"ILOSCK2", x.ilosck2}, {"CENA_D", x.cena_d},
                         {"CENA_Z", "0.50"}, {"NUMER", x.numer}});
        dopisz("MA1", w);
    }
    void historia(const std::vector<Linia>& l) {
        std::vector<Rekord> w;
        int poz = 0;
        std::string par;
        for (const Linia& x : l) {
            // POZYCJA counts on while consecutive lines share a receipt number and restarts at 1
            // otherwise: receipts 1, 1, 2, 1 give 1, 2, 1, 1. The register is not compared.
            poz = par == x.paragon ? poz + 1 : 1;
            par = x.paragon;
            w.push_back({{"KASA", std::string(1, x.kasa)}, {"DATA", x.data}, {"GODZINA", x.godzina},
                         {"KOD", x.kod_kasa}, {"ILOSC", x.ilosc}, {"CENA", x.cena}, {"WARTOSC", x.wartosc},
                         {"RABAT", x.rabat}, {"VAT", x.vat}, {"KARTA", x.karta},
                         {"PARAGON", core::pad_left(x.paragon, 4)}, {"POZYCJA", std::to_string(poz)}});
        }
        dopisz("HISTORIA", w);
    }
    // Records of a table in natural order, each a map of trimmed field texts.
    std::vector<Rekord> rekordy(std::string_view nazwa) {
        auto o = xbase::Table::open(tabela(nazwa), {.shared = true, .read_only = true});
        std::vector<Rekord> w;
        auto& t = *o.table;
        for (std::uint32_t i = 1; i <= t.record_count(); ++i) {
            t.go(i);
            // Deleted records are left out of the result.
            if (t.deleted()) continue;
            Rekord m;
            // Every text is trimmed, so a padded KOD such as "  101" reads as 101.
            for (int f = 0; f < t.field_count(); ++f) m[t.fields()[f].name] = core::ALLTRIM(t.text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    std::vector<Rekord> gdzie(std::string_view nazwa, const Rekord& warunek) {
        std::vector<Rekord> w;
        for (Rekord& r : rekordy(nazwa)) {
            bool ok = true;
            // Every condition must equal the trimmed text exactly, and an empty condition keeps
            // all records.
            for (const auto& [k, v] : warunek) ok = ok && r[k] == v;
            if (ok) w.push_back(std::move(r));
        }
        return w;
    }
    // An empty field reads as 0.00.
    Decimal liczba(const std::string& s) { return s.empty() ? Decimal(0, 2) : *Decimal::parse(s); }
    Decimal ilosck2(int kod) {
        auto w = gdzie("MA1", {{"KOD", std::to_string(kod)}});
        // Anything but exactly one card is a test failure, and the quantity then reads as 0.000.
        if (w.size() != 1) {
            ADD_FAILURE() << "no card " << kod;
            return Decimal(0, 3);
        }
        return liczba(w[0]["ILOSCK2"]);
    }
    // The end of day with the tables the shop sales routine opens (shared)
    // open; the printout goes to a file unless `drukuj` is false, which
    // cancels the printer choice with F10.
    int koniec_dnia(bool drukuj = true, const std::string& data = kDzien) {
        auto& r = core::rs();
        // Fresh work areas, then each table is opened shared in the work area that select(0)
        // picks.
        core::nowe_obszary();
        auto& wa = core::obszary();
        for (const std::string& t : std::vector<std::string>{"DOBY", "DOBY_VAT", "GODZINY", "KASY", "HISTORIA", "DOWODY", "FAKTURY", "KODY", "ZWROTY",
                              r.KARTOTEKA, r.OBROT, r.MAGA}) {
            wa.select(0);
            EXPECT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5)) << t;
        }
        // Sets the orders the routine's tables are given here: goods by r.KODY_KASA, KODY by KOD_Z
        // and DOWODY by D_KONTRA.
        wa.table(r.KARTOTEKA)->set_order(r.KODY_KASA);
        wa.table("KODY")->set_order("KOD_Z");
        wa.table("DOWODY")->set_order("D_KONTRA");
        // LPT.OUT is emptied each run, so wydruk returns only this end of day's printout.
        write(dir_ / "LPT.OUT", "");
        r.DRUKARKA_PORT = drukuj ? "LPT.OUT" : "";
        // With no printer port, F10 is queued after a 1000 ms wait to cancel the printer choice.
        if (!drukuj) session_->script().wait_ms(1000).key(console::key::F10);
        const int wynik = ZAKONCZENIE_DNIA(data);
        // Every work area is closed, so no table stays open after the call.
        core::obszary().close_all();
        return wynik;
    }
    // True when the end of day left KONIEC.NIE in the shop directory.
    bool koniec_nie() const { return std::filesystem::exists(dir_ / "S_1" / "KONIEC.NIE"); }
    std::string wydruk() { return read(dir_ / "LPT.OUT"); }

    store::Chain chain_;
    std::unique_ptr<console::HeadlessSession> session_;
    std::unique_ptr<sys::FrozenClock> clock_;
};

}  // namespace torva::sales::testing
