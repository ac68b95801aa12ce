// The shop of a stocktaking with collectors: shop 1 with the common tables,
// its cards as the shop indexing leaves them, its header, turnover,
// documents, codes and commissions, group 1, the commission of 2024.03.15
// (KOWALSKI, NOWAK), the stocktaking of 2024.03.15 after the one of
// 2024.01.10, and the collector settings (PELDAR.QZT, PASEK.QZT, the
// collector kind 2). The session's clock stands at 2024-03-15 09:00.
#pragma once

#include "tests/programs/zirezu_fixture.h"

#include "sys/clock.h"

#include <fstream>
#include <memory>

namespace torva::zirezu::testing {

class ZirezuSklepZKolektorami : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 9, 0, 0, 0});
    }
    void TearDown() override {
        zegar_.reset();
        ZirezuTest::TearDown();
    }
    // The tree, once the fixture's station and shop list stand.
    void sklep_z_kolektorami() {
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_wspolne(chain, {"JEDNOSTK", "ZAKRES", "GRUPY", "DOSTAWCA", "MA", "KODY", "PARAMETR"});
        tabela_po_indeksowaniu(chain, chain.shops[0], "MA{n}");
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "OB{n}", "DOWODY", "KODY", "KOMISJE"});
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz("S_1/KOMISJE.DBF", {{"DATA", "20240315"}, {"STER", "\x01"}, {"NAZWISKO_1", "KOWALSKI"}, {"NAZWISKO_2", "NOWAK"}});
        naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
        std::ofstream("PELDAR.QZT") << "TAK";
        std::ofstream("PASEK.QZT") << "111";
        std::ofstream("KOLEKTOR.CFG") << "2";
    }

    std::unique_ptr<sys::FrozenClock> zegar_;
};

}  // namespace torva::zirezu::testing
