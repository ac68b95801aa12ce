// Headless ZIREZU over shops made by the program's own first start, with
// operator 1 logged in: the common start of the shop sales tests.
#pragma once

#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "programs/zirezu/startup.h"

#include <fstream>
#include <initializer_list>
#include <utility>

namespace torva::zirezu::testing {

class ZirezuSklepTest : public ZirezuTest {
protected:
    // Installs `sklepy` (number, name) through the program's first start,
    // then sets up the run state of operator 1 "JAN KOWALSKI" on station
    // ABCDEFGHIJKLMNOP with those shops in the chain list, the link marks
    // of `lacza` set and the program's actions registered.
    void zaloz_sklepy(std::initializer_list<std::pair<int, const char*>> sklepy,
                      std::initializer_list<int> lacza = {0}) {
        instalacja(sklepy);
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        std::string klawisze_startu = "{Enter}";
        for (std::size_t i = 0; i < sklepy.size(); ++i) klawisze_startu += nowy_sklep();
        klawisze().parse(klawisze_startu);
        ASSERT_EQ(uruchom_program(), 0);
        klawisze() = console::KeyScript{};
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW.clear();
        for (const auto& [numer, nazwa] : sklepy) r.LISTA_SKLEPOW.push_back({numer, nazwa, true, "", false, "RADOM", false});
        core::zbuduj_tab_s();
        for (int i : lacza) core::oznacz_lacznosc(i);
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = "JAN KOWALSKI";
        r.AUTOR = "OPERATOR - JAN KOWALSKI";
        zarejestruj_akcje_programu();
    }
};

}  // namespace torva::zirezu::testing
