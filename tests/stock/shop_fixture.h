// A shop directory S_1 made from the store's description in a fresh working
// directory, with its tables opened the way the business code opens them.
#pragma once

#include "console/headless.h"
#include "core/decimal.h"
#include "core/screen_kit.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <string>

namespace torva::stock::testing {

class ShopTest : public core::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        core::nowe_obszary();
        clock_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 8, 0, 0, 0});
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        chain_.shops = {{1}};
    }
    void TearDown() override {
        core::nowe_obszary();
        session_.reset();
        clock_.reset();
        TempDirTest::TearDown();
    }
    // Makes the table (home Shop or Root) from the description and opens it
    // shared with its index under its file name.
    xbase::Table& otworz(store::Home home, std::string_view nazwa) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        EXPECT_NE(spec, nullptr) << nazwa;
        auto dom = home == store::Home::Shop ? dir_ / "S_1" : dir_;
        std::filesystem::create_directories(dom);
        store::create_table(dom, *spec, chain_, chain_.shops[0], "SKL01");
        std::string plik = store::expand(nazwa, 1);
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.indeks = !spec->tags.empty();
        o.interaktywnie = false;
        bool ok = core::OTWORZ_DBF((home == store::Home::Shop ? "S_1/" : "") + plik, true, 1, o);
        EXPECT_TRUE(ok) << plik;
        return *core::obszary().table();
    }
    // Appends a record under the append lock with the fields given as text
    // (numbers as their digits) and releases it.
    static std::uint32_t dopisz(xbase::Table& t, std::initializer_list<std::pair<const char*, std::string>> pola) {
        core::obszary().select(core::obszary().area_of(t.path().stem().string()));
        EXPECT_TRUE(core::APPEND_B(1));
        for (auto& [n, v] : pola) ustaw(t, n, v);
        std::uint32_t n = t.recno();
        t.commit();
        t.unlock_all();
        return n;
    }
    static void ustaw(xbase::Table& t, const char* pole, const std::string& v) {
        int f = t.field_or_throw(pole);
        if (t.fields()[f].type == 'N')
            core::Decimal::parse(v)->to_field(t, f);
        else
            t.set_text(f, v);
    }
    static core::Decimal liczba(xbase::Table& t, std::uint32_t rekord, const char* pole) {
        t.go(rekord);
        return core::Decimal::from_field(t, t.field_or_throw(pole));
    }
    static std::string tekst(xbase::Table& t, std::uint32_t rekord, const char* pole) {
        t.go(rekord);
        return t.text(t.field_or_throw(pole));
    }

    // The screen as UTF-8 text, all rows.
    std::string ekran() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += session_->row(r) + "\n";
        return s;
    }
    bool widac(std::string_view tekst) const { return ekran().find(tekst) != std::string::npos; }
    console::KeyScript& klawisze() { return session_->script(); }

    store::Chain chain_;
    std::unique_ptr<sys::FrozenClock> clock_;
    std::unique_ptr<console::HeadlessSession> session_;
};

}  // namespace torva::stock::testing
