// The one shop of a benchmark that runs a shop's routines: a scratch
// directory entered (bench/scratch.h) with the shop's folder S_1, the clock
// frozen, a fresh run state on station _BENCH with the chain of shop 1
// "JEDEN" made current, and a headless screen. The tables come empty as the
// creator and the shop indexing make them; a benchmark fills them and then
// builds their tags.
//
//   struct Sklep : bench::JedenSklep {
//       Sklep() : JedenSklep("day_end", {sys::Date{2024, 3, 15}, 21, 0, 0, 0}) {
//           tabele({"HISTORIA", "MA{n}"});
//           ...                      // rows appended to home / "HISTORIA.DBF"
//           indeksuj({"HISTORIA", "MA{n}"});
//       }
//   };
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "bench/scratch.h"
#include "console/headless.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::bench {

struct JedenSklep : Scratch {
    std::filesystem::path home;  // S_1
    std::unique_ptr<console::HeadlessSession> session;
    store::Chain chain;

    JedenSklep(const std::string& nazwa, const sys::DateTime& zegar) : Scratch(nazwa, true), home(path / "S_1") {
        std::filesystem::create_directories(home);
        sys::freeze_clock(zegar);
        core::RunState::reset();
        core::reset_screen_kit();
        session = std::make_unique<console::HeadlessSession>();
        auto& r = core::rs();
        r.STACJA = "_BENCH";
        r.XSTACJA = "BENCH";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        chain.shops = {{1}};
    }
    ~JedenSklep() {
        core::nowe_obszary();
        session.reset();
        core::RunState::reset();
        sys::unfreeze_clock();
    }
    JedenSklep(const JedenSklep&) = delete;
    JedenSklep& operator=(const JedenSklep&) = delete;

    // The shop's tables `nazwy` ("MA{n}" for the numbered ones), empty, as
    // the shop indexing leaves them.
    void tabele(std::initializer_list<const char*> nazwy) {
        for (const char* t : nazwy) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            store::create_table(home, spec, chain, chain.shops[0], "B");
            store::upgrade_table(home, spec, store::Stage::Indexing, chain, chain.shops[0]);
        }
    }
    // The tags of the shop's tables `nazwy` built again over their rows.
    void indeksuj(std::initializer_list<const char*> nazwy) {
        for (const char* t : nazwy) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            auto o = xbase::Table::open(store::table_file(home, spec, 1), {.shared = false});
            store::build_tags(*o.table, store::tags(spec, store::Stage::Indexing, chain.shops[0]));
            o.table->close();
        }
    }
};

}  // namespace torva::bench
