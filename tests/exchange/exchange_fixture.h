// A head-office tree with shop 1 (computerised, short code "SKL01") and the
// shop's own tables beside it in SKLEP/, whose package the shop-side writer
// of sim/package builds into S_1/TORVA as a transfer leaves it unpacked.
#pragma once

#include "console/headless.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "exchange/package_merge.h"
#include "sim/package/shop_package.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace torva::exchange::testing {

namespace fs = std::filesystem;

class ExchangeTest : public ::testing::Test {
protected:
    using Pola = std::map<std::string, std::string>;

    // The shop tables of both sides.
    static inline const std::vector<std::string> kTabele = {
        "XX{n}",  "MA{n}",    "OB{n}",    "DOWODY",  "KODY",     "HISTORIA", "GODZINY",  "KASY",  "DOBY",
        "DOBY_VAT", "KASA",   "PRZECENY", "P_CZESC", "PREZENTY", "RAP_FISK", "PARAGONY", "KONFIG", "ZAMIANY",
        "KARTY_NR", "KARTY",  "RABATY",   "RABAT_NR", "BRAKI_T", "ZWROTY",  "GRUPY",    "DOSTAWCA", "KODY_DOS", "ODBIORCA", "FAKTURY"};

    void SetUp() override {
        old_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "torva_exchange_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        ::setenv("STACJA", "TEST1", 1);
        core::RunState::reset();
        core::reset_screen_kit();
        core::nowe_obszary();
        session_ = std::make_unique<console::HeadlessSession>();
        chain_.shops = {{1, true, false}};
        for (const char* t : {"PARAMETR", "DOSTAWCA", "PUNKTY", "CFGKART"}) {
            const store::TableSpec& s = *store::find_table(store::Home::Root, t);
            store::create_table(dir_, s, chain_);
            store::upgrade_table(dir_, s, store::Stage::Start, chain_);
        }
        if (!fs::exists(dir_ / "CFGKART.DBF")) {
            auto t = xbase::Table::create(dir_ / "CFGKART.DBF", {{"WZOR", 'C', 13, 0}}).table;
            t->close();
        }
        dopisz("CFGKART.DBF", {{"WZOR", "XXXXXXXNNNNNX"}});
        const fs::path s1 = dir_ / "S_1";
        fs::create_directories(s1 / "TORVA");
        for (const std::string& t : kTabele) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            store::create_table(s1, spec, chain_, chain_.shops[0], "SKL01");
            store::upgrade_table(s1, spec, store::Stage::Indexing, chain_, chain_.shops[0]);
        }
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        sim::utworz_tabele_sklepu(sklep(), 1, kTabele);
        dopisz("SKLEP/XX1.DBF", {{"MAGAZYN", "1"}, {"SKROT", "SKL01"}, {"NAZWA", "VEDUV Nr 1"}});
        stan_przebiegu();
    }
    // The run state of this station with shop 1 selected.
    static void stan_przebiegu() {
        core::RunState::reset();
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "", true, "", false, "", false}};
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
    }
    void TearDown() override {
        core::obszary().close_all();
        session_.reset();
        core::RunState::reset();
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path sklep() const { return dir_ / "SKLEP"; }
    fs::path torva() const { return dir_ / "S_1" / "TORVA"; }

    // A row appended to a table of the tree (numbers through the money type).
    void dopisz(const std::string& plik, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true}).table;
        ASSERT_TRUE(t) << plik;
        ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
        ustaw(*t, pola);
        t->close();
    }
    // A row of the shop side, marked changed.
    void u_sklepu(const std::string& tabela, Pola pola) {
        pola["STER_1"] = "*";
        dopisz("SKLEP/" + tabela + ".DBF", pola);
    }
    // The record n of a table changed (marked at the shop when STER_1 is given).
    void zmien(const std::string& plik, std::uint32_t n, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true}).table;
        ASSERT_TRUE(t) << plik;
        t->go(n);
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        ustaw(*t, pola);
        t->close();
    }
    static void ustaw(xbase::Table& t, const Pola& pola) {
        for (const auto& [k, v] : pola) {
            const int f = t.field_or_throw(k);
            if (t.fields()[static_cast<std::size_t>(f)].type == 'N') core::Decimal::parse(v)->to_field(t, f);
            else t.set_text(f, v);
        }
    }
    // The named fields of every live row of a table, trimmed.
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false}).table;
        if (!t) return out;
        t->set_hide_deleted(true);
        for (t->go_top(); !t->eof(); t->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t->text(t->field_or_throw(f)));
            out.push_back(p);
        }
        t->close();
        return out;
    }
    // Every record of a table as its bytes (deleted ones too).
    std::vector<std::string> bajty(const std::string& plik, bool z_usunietymi = true) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false}).table;
        if (!t) return out;
        t->set_hide_deleted(false);
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            if (z_usunietymi || !t->deleted()) out.emplace_back(t->record_bytes());
        }
        t->close();
        return out;
    }
    // The head office's shop tables, record by record.
    std::map<std::string, std::vector<std::string>> stan() {
        std::map<std::string, std::vector<std::string>> s;
        for (const std::string& t : kTabele) s[t] = bajty("S_1/" + store::expand(t, 1) + ".DBF");
        s["PUNKTY.DBF"] = bajty("PUNKTY.DBF");
        // The report queues' rows of a date are made anew: their live rows count.
        for (const char* t : {"RAP_KAS.DBF", "RAP_FIN.DBF"}) s[t] = bajty(t, false);
        return s;
    }
    // The unpacked package of the shop's changes, in S_1/TORVA (the mark of
    // a package merged before goes, as the intake's unpacking takes it).
    void paczka() {
        fs::remove(torva() / "SCALONA.QL");
        sim::OpcjePaczki o;
        o.rozpakowana = true;
        o.katalog = torva();
        sim::zbuduj_paczke(sklep(), 1, o);
    }
    bool scal(bool bez_ekranu = true) {
        core::nowe_obszary();
        const bool w = DANE2_ZE_SKLEPU(bez_ekranu);
        core::obszary().close_all();
        return w;
    }
    static std::string czytaj(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

    fs::path dir_, old_;
    store::Chain chain_;
    std::unique_ptr<console::HeadlessSession> session_;
};

}  // namespace torva::exchange::testing
