// A fresh tree for one catalogue test: a temp directory made current, a fresh
// run state and work areas, a headless console, the common tables and shop 1
// made from the store's description, and helpers to put goods cards in.
#pragma once

#include "console/headless.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace torva::catalogue::testing {

using Pola = std::map<std::string, std::string>;

// Every test runs with a temporary directory as the current directory, so relative table names
// resolve inside it. SetUp resets the run state, the screen kit and the work areas before it
// creates the session. TearDown closes the areas before the session goes and restores the old
// directory before removing the tree.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "torva_catalogue_XXXXXX").string();
        // mkdtemp fills in the template in place, and the name it writes becomes dir_.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
        core::RunState::reset();
        core::reset_screen_kit();
        core::nowe_obszary();
        session_ = std::make_unique<console::HeadlessSession>();
        // Every presented frame appends all 25 rows to widziane_, so a message that flashed and
        // was cleared can still be found; the log grows until zapomnij.
        session_->backend().on_present([this](const console::Screen& s) {
            for (int w = 0; w < 25; ++w) widziane_ += s.row_utf8(w) + "\n";
        });
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        // The shop table is built after LISTA_SKLEPOW is set; chain_ lists the same two shops for
        // create_table.
        core::zbuduj_tab_s();
        chain_.shops = {{1, false, false}, {2, false, false}};
        for (const char* t : {"MA", "KODY", "ZAKRES", "BLEDY", "GRUPY", "JEDNOSTK", "STOISKA", "DOSTAWCA"}) utworz(t);
        for (int n : {1, 2}) {
            std::filesystem::create_directories(dir_ / ("S_" + std::to_string(n)));
            // The spec is looked up under the name "MA{n}" as written, and create_table gets the
            // shop number; the tests then use S_1/MA1.DBF.
            for (const char* t : {"MA{n}", "KODY", "KODY_ZW"}) utworz_w_sklepie(t, n);
        }
        core::ZMIENNE(1);
        // Set after ZMIENNE(1) so that 4000 is the value in force; the code tests rely on it.
        r.XZAKRES = 4000;
    }
    void TearDown() override {
        core::nowe_obszary();
        session_.reset();
        core::RunState::reset();
        std::filesystem::current_path(old_);
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }

    void utworz(const char* nazwa) {
        const store::TableSpec* spec = store::find_table(store::Home::Root, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_, *spec, chain_);
    }
    void utworz_w_sklepie(const char* nazwa, int n) {
        const store::TableSpec* spec = store::find_table(store::Home::Shop, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_ / ("S_" + std::to_string(n)), *spec, chain_, {n, false, false});
    }
    // Appends a record with the given fields to a table file (relative to the root).
    void dopisz(const std::string& plik, const Pola& pola) {
        std::filesystem::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        // The index is maintained only when a .CDX sits beside the file, found by replacing the
        // extension. Numeric values are padded to the field length, so "8" in a numeric field of
        // length 2 is stored as " 8".
        auto t = xbase::Table::open(dir_ / plik, {true, false, std::filesystem::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            t.table->set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
        t.table->close();
    }
    // The records of a table file as field maps (trimmed values of the fields asked).
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        // A file that cannot be opened reads as no records, which lets tests check that a log or
        // shop table is empty or absent. Deleted records are skipped.
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return out;
        t.table->set_hide_deleted(true);
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    void zakres(int b) {
        auto t = xbase::Table::open(dir_ / "ZAKRES.DBF", {false, false});
        t.table->go(1);
        // Puts b into the first field of record 1 of ZAKRES.DBF.
        t.table->set_scaled(0, b);
        t.table->close();
    }
    // Creates a marker file of one byte; only its existence matters to the code under test.
    void plik(const std::string& nazwa) { std::ofstream(dir_ / nazwa) << "x"; }

    std::string ekran() const { return session_->dump(); }
    bool widac(std::string_view tekst) const { return ekran().find(tekst) != std::string::npos; }
    // Whether a text was on the screen at some point since the last call.
    bool pokazano(std::string_view tekst) {
        bool jest = widziane_.find(tekst) != std::string::npos;
        return jest;
    }
    void zapomnij() { widziane_.clear(); }
    console::KeyScript& klawisze() { return session_->script(); }

    store::Chain chain_;
    std::filesystem::path dir_, old_;
    std::unique_ptr<console::HeadlessSession> session_;
    std::string widziane_;
};

}  // namespace torva::catalogue::testing
