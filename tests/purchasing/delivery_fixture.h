// A fresh root for the delivery tests: the common tables of suppliers,
// offers and the delivery log made from the store's description, two
// shops of the chain (SKL01, and KOMP1 that runs its own program), the
// station _TEST1 and a headless console.
#pragma once

#include "console/headless.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/mazovia.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace torva::purchasing::testing {

class DeliveryTest : public core::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        core::nowe_obszary();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        // Everything shown on the way, for the messages that pass without a key.
        session_->backend().on_present([this](const console::Screen&) { widziane_ += ekran(); });
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}, {2, "DWA", true, "KOMP1", true, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        store::Chain chain;
        chain.shops = {{1}};
        for (const char* t : {"DOSTAWCA", "LOG_DOST", "OD_KOGO"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain, chain.shops[0]);
    }
    void TearDown() override {
        core::nowe_obszary();
        session_.reset();
        TempDirTest::TearDown();
    }

    static void dopisz(const std::filesystem::path& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(plik, {true, false, true}).table;
        ASSERT_TRUE(t) << plik;
        ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
        for (auto& [n, v] : pola) {
            int f = t->field_or_throw(n);
            if (t->fields()[f].type == 'N') core::Decimal::parse(v)->to_field(*t, f);
            else t->set_text(f, v);
        }
        t->close();
    }
    // A supplier: own code, exchange code, name, tax number.
    void dostawca(const char* skrot, const char* skrot_2, const char* nazwa, const char* nip) {
        dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", skrot}, {"SKROT_2", skrot_2}, {"NAZWA", nazwa}, {"NUMER", nip}});
    }
    // KTO.DBF (made on first use): tax number -> offer supplier code.
    void kto(const char* nip, const char* kod) {
        auto p = dir_ / "KTO.DBF";
        if (!std::filesystem::exists(p))
            xbase::Table::create(p, {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0}, {"NAZWA", 'C', 30, 0}})
                .table->close();
        dopisz(p, {{"NUMER", nip}, {"DOSTAWCA", kod}});
    }
    // OD_KOGO made again with the field STER_1 that the common tables' creation does not give it.
    void od_kogo_ze_ster_1() {
        std::filesystem::remove(dir_ / "OD_KOGO.DBF");
        std::filesystem::remove(dir_ / "OD_KOGO.CDX");
        xbase::Table::create(dir_ / "OD_KOGO.DBF", {{"KOD", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                   {"CENA", 'N', 8, 2}, {"STER_1", 'C', 1, 0}})
            .table->close();
    }
    // An offer; `ster` goes into STER_1 ("Z" an emergency offer).
    void oferta(const char* kod, const char* dostawca, const char* cena, const char* ster = nullptr) {
        if (ster) dopisz(dir_ / "OD_KOGO.DBF", {{"KOD", kod}, {"DOSTAWCA", dostawca}, {"CENA", cena}, {"STER_1", ster}});
        else dopisz(dir_ / "OD_KOGO.DBF", {{"KOD", kod}, {"DOSTAWCA", dostawca}, {"CENA", cena}});
    }

    void plik(const std::filesystem::path& p, const std::string& tresc) {
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << tresc;
    }
    static std::string czytaj(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

    // The records of a table: each the values of the fields asked, trimmed, joined by "|".
    static std::vector<std::string> rekordy(const std::filesystem::path& p, std::vector<const char*> pola,
                                            bool usuniete = false) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(p, {true, false, false}).table;
        if (!t) return out;
        t->set_hide_deleted(false);
        for (t->go_top(); !t->eof(); t->skip()) {
            if (t->deleted() && !usuniete) continue;
            std::string w;
            bool pierwsze = true;
            for (const char* f : pola) {
                std::string v = t->text(t->field_or_throw(f));
                std::size_t a = v.find_first_not_of(' '), b = v.find_last_not_of(' ');
                w += (pierwsze ? "" : "|") + (a == std::string::npos ? std::string() : v.substr(a, b - a + 1));
                pierwsze = false;
            }
            out.push_back(w);
        }
        return out;
    }

    std::string ekran() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += session_->row(r) + "\n";
        return s;
    }
    bool widac(std::string_view tekst) const { return ekran().find(tekst) != std::string::npos; }
    console::KeyScript& klawisze() { return session_->script(); }

    bool widziano(std::string_view tekst) const { return widziane_.find(tekst) != std::string::npos; }

    std::unique_ptr<console::HeadlessSession> session_;
    std::string widziane_;
};

}  // namespace torva::purchasing::testing
