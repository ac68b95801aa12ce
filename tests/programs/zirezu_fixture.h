// A fresh root for one ZIREZU test: a unique temp directory made current, a
// fresh run state, a headless console, the station named TEST1.
#pragma once

#include "console/headless.h"
#include "core/decimal.h"
#include "core/text_helpers.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "devices/tool_files.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace torva::zirezu::testing {

class ZirezuTest : public ::testing::Test {
protected:
    using Pola = std::map<std::string, std::string>;
    // A row appended to a table of the tree (numbers through the money type).
    void dopisz(const std::string& plik, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true}).table;
        ASSERT_TRUE(t) << plik;
        ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t->field_or_throw(k);
            const auto& fi = t->fields()[static_cast<std::size_t>(f)];
            if (fi.type == 'N')
                core::Decimal::parse(v)->to_field(*t, f);
            else
                t->set_text(f, v);
        }
        t->close();
    }
    // The named fields of every row of a table, trimmed.
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false}).table;
        for (t->go_top(); !t->eof(); t->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t->text(t->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    // Fields of the first shop's header row (S_1/XX1.DBF).
    void naglowek(const Pola& pola) {
        auto t = xbase::Table::open(dir_ / "S_1/XX1.DBF", {true, false, true}).table;
        ASSERT_TRUE(t);
        t->go_top();
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) t->set_text(t->field_or_throw(k), v);
        t->close();
    }
    // Register 1 of shop 1 on a direct line from station TEST1, with the VAT
    // rates of the register and the vendor's tools (the simulated ones) in
    // WINEXE, as the links to the registers find them.
    void kasa_symulowana() {
        auto pisz = [&](const char* plik, std::string_view t) {
            std::ofstream(dir_ / plik, std::ios::binary | std::ios::trunc) << t;
        };
        pisz("ELZAB.FIS", "1:VAT:23:8:0:5:4:ZW:");
        pisz("ELZABNOW.FIS", "1:VAT:23:8:5:0:4:ZW:");
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        auto km = xbase::Table::create(dir_ / "KONF_MOD.DBF", {{"STACJA", 'C', 8, 0}, {"COM", 'C', 1, 0}});
        km.table->append_blank();
        km.table->set_text(0, "TEST1");
        km.table->close();
        auto k = xbase::Table::create(dir_ / "S_1" / "KONFIG.DBF", {{"K_1", 'C', 1, 0}, {"SIGMA_1", 'C', 1, 0}});
        k.table->append_blank();
        k.table->set_text(0, "1");
        k.table->close();
        pisz("S_1/TEST1.MOD", "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n");
        std::filesystem::create_directories(dir_ / "WINEXE");
        for (const char* n : {"ZTOWAR.EXE", "ZCTOWAR.EXE", "OTOWAR.EXE", "KTOWAR.EXE", "DRUKRAP.EXE", "ZDBARKOD.EXE",
                              "KDBARKOD.EXE", "ONRPARAG.EXE", "KSPROP.EXE", "OSTATUS.EXE"})
            std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
        devices::TWORZ_SERWKONF("S_1/");
    }
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "torva_zirezu_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
        ::setenv("STACJA", "TEST1", 1);
        core::RunState::reset();
        core::reset_screen_kit();
        kursor() = {};
        session_ = std::make_unique<console::HeadlessSession>();
    }
    void TearDown() override {
        session_.reset();
        core::RunState::reset();
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // This station is "_TEST1"; its operator holds the right letters `litery`.
    static void stanowisko(const char* litery) {
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.MOZLIWOSCI = litery;
    }
    // The run state's shop list and its table of active shops; a shop
    // number `biezacy` is made the current shop.
    static void sklepy(std::vector<core::SklepListy> lista, int biezacy = 0) {
        auto& r = core::rs();
        r.LISTA_SKLEPOW = std::move(lista);
        core::zbuduj_tab_s();
        if (biezacy != 0) {
            core::ZMIENNE(biezacy);
            r.NR_SKLEPU = biezacy;
        }
    }
    // Path of a printer port that is a file, made empty, in the station's
    // DRUKARKA_PORT.
    std::filesystem::path drukarka_w_pliku(const char* nazwa = "LPT.OUT") {
        const auto p = dir_ / nazwa;
        std::ofstream(p).flush();
        core::rs().DRUKARKA_PORT = p.string();
        return p;
    }
    // The root tables `nazwy` of the chain as the creator makes them.
    void tabele_wspolne(const store::Chain& chain, std::initializer_list<const char*> nazwy) {
        for (const char* t : nazwy) {
            const store::TableSpec* spec = store::find_table(store::Home::Root, t);
            ASSERT_NE(spec, nullptr) << t;
            store::create_table(dir_, *spec, chain);
        }
    }
    // The shop's folder S_n and its tables `nazwy` as the creator makes them
    // (`skrot` the short code of the header's seed row).
    void tabele_sklepu(const store::Chain& chain, const store::Shop& sklep, std::initializer_list<const char*> nazwy,
                       std::string_view skrot = {}) {
        const auto home = dir_ / ("S_" + std::to_string(sklep.number));
        std::filesystem::create_directories(home);
        for (const char* t : nazwy) {
            const store::TableSpec* spec = store::find_table(store::Home::Shop, t);
            ASSERT_NE(spec, nullptr) << t;
            store::create_table(home, *spec, chain, sklep, skrot);
        }
    }
    // The shop's table `nazwa` as the shop indexing leaves it: that stage's
    // structure (less the fields `bez`) and its tags, in the folder S_n.
    void tabela_po_indeksowaniu(const store::Chain& chain, const store::Shop& sklep, const char* nazwa,
                                const std::set<std::string>& bez = {}) {
        const store::TableSpec* spec = store::find_table(store::Home::Shop, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        std::vector<xbase::FieldSpec> pola;
        for (const auto& f : store::structure(*spec, store::Stage::Indexing, chain, sklep))
            if (!bez.contains(f.name))
                pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length),
                                static_cast<std::uint32_t>(f.decimals)});
        const auto home = dir_ / ("S_" + std::to_string(sklep.number));
        std::filesystem::create_directories(home);
        auto t = xbase::Table::create(home / store::dbf_path(*spec, sklep.number), pola).table;
        ASSERT_TRUE(t) << nazwa;
        store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, sklep));
    }

    // INSTALACJA.TXT with the shops given as {number, name}.
    void instalacja(std::initializer_list<std::pair<int, const char*>> sklepy) {
        core::DaneInstalacji d;
        d.firma = "FIRMA TESTOWA";
        for (auto& [n, nazwa] : sklepy) d.sklepy.push_back({n, nazwa, true, "", false, "RADOM", false});
        core::zapisz_instalacje(d);
    }

    // Keys of one new shop at the first start: its short code (the proposal
    // when empty), then Enter in the shop chooser of the new shop's indexing.
    static std::string nowy_sklep(std::string_view skrot = {}) { return std::string(skrot) + "{Enter}{Enter}"; }

    // The keys that choose item `nr` of a menu from its first item: Down
    // over each item that can be chosen, then Enter.
    static std::string do_pozycji(const Menu& m, int nr) {
        std::string k;
        for (int i = 1; i < nr; ++i)
            if (m.dostepne[static_cast<std::size_t>(i)]) k += "{Down}";
        return k + "{Enter}";
    }

    // Keys that end the work from the main menu: Esc opens the end-of-work
    // box, F10 there (no copy) and "T" to the question whether to end
    // without a copy (typed after its box's tone, which drops keys typed ahead).
    static std::string koniec_pracy() { return "{Esc}{F10}{wait 1}T"; }

    // OPERATOR.DBF with one operator offered at login.
    void operator_(const char* nazwisko = "JAN KOWALSKI") {
        auto t = xbase::Table::create(dir_ / "OPERATOR.DBF",
                                      {{"NAZWISKO", 'C', 26, 0}, {"HASLO", 'C', 10, 0}, {"XYZ", 'C', 65, 0}});
        t.table->append_blank();
        t.table->set_text(0, nazwisko);
        t.table->set_text(2, "1");
        t.table->close();
    }

    // The screen as UTF-8 text, all rows.
    std::string ekran() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += session_->row(r) + "\n";
        return s;
    }
    bool widac(std::string_view tekst) const { return ekran().find(tekst) != std::string::npos; }
    // The screen columns of the column rules ("│") in row `r` from column
    // `od` to before `do_`: a list's title row and its rows stand under one
    // another when these agree.
    std::vector<int> kreski(int r, int od = 0, int do_ = 80) const {
        const std::string w = session_->row(r), k = "│";
        std::vector<int> out;
        int kol = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if ((static_cast<unsigned char>(w[i]) & 0xC0) == 0x80) continue;  // within a character
            if (kol >= od && kol < do_ && w.compare(i, k.size(), k) == 0) out.push_back(kol);
            ++kol;
        }
        return out;
    }

    console::KeyScript& klawisze() { return session_->script(); }

    // When the script reaches it: the rules of the first row holding
    // `tytul` (a list's column titles) and of the first row holding `dane`
    // (a row of the list, below them) stand in the same columns from `od`
    // to before `do_`.
    void tytuly_nad_kolumnami(const char* lista, std::string tytul, std::string dane, int od = 0, int do_ = 80) {
        klawisze().then([=, this] {
            auto pierwszy = [&](const std::string& t) {
                for (int r = 0; r < 25; ++r)
                    if (session_->row(r).find(t) != std::string::npos) return r;
                return -1;
            };
            const int t = pierwszy(tytul), d = pierwszy(dane);
            ASSERT_GE(t, 0) << lista << "\n" << ekran();
            ASSERT_GT(d, t) << lista << "\n" << ekran();
            EXPECT_FALSE(kreski(t, od, do_).empty()) << lista;
            EXPECT_EQ(kreski(t, od, do_), kreski(d, od, do_)) << lista << "\n" << ekran();
        });
    }
    // The rows of a screen as ekran() (or klatki_) gives it.
    static std::vector<std::string> wiersze_ekranu(const std::string& e) {
        std::vector<std::string> r;
        for (std::size_t a = 0, b; (b = e.find('\n', a)) != std::string::npos; a = b + 1) r.push_back(e.substr(a, b - a));
        return r;
    }

    // Every screen shown from now on, as ekran() gives it: what a routine
    // showed while it worked without reading keys.
    void zapisuj_klatki() {
        session_->backend().on_present([this](const console::Screen&) { klatki_.push_back(ekran()); });
    }
    std::vector<std::string> klatki_;

    std::filesystem::path dir_, old_;
    std::unique_ptr<console::HeadlessSession> session_;
};

}  // namespace torva::zirezu::testing
