// Main item 4, " OCZEKUJĄ NA TRANSMISJĘ": the cards that wait for a shop's
// registers, for one shop and in the table of every shop.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuOczekujace : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        // Shop 2's communication is switched off, shop 3 runs its own program.
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", true, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 3; ++i) core::oznacz_lacznosc(i);
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, true, false}};
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            for (const char* t : {"MA{n}", "KONFIG"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, chain.shops[n - 1]);
        }
    }
    // KONFIG's one record: the filled device slots and CZYNNY.
    void konfig(int sklep, std::initializer_list<int> sloty, const char* czynny = " ") {
        auto t = xbase::Table::open(dir_ / ("S_" + std::to_string(sklep)) / "KONFIG.DBF", {true, false, true}).table;
        t->append_blank();
        for (int s : sloty) t->set_text(t->field_or_throw("K_" + std::to_string(s)), "1");
        t->set_text(t->field_or_throw("CZYNNY"), czynny);
        t->close();
    }
    // A card of the shop with its code, name and flags K_1, K_2.
    void karta(int sklep, const char* kod, const char* nazwa, const char* k1, const char* k2 = " ") {
        std::string n = std::to_string(sklep);
        auto t = xbase::Table::open(dir_ / ("S_" + n) / ("MA" + n + ".DBF"), {true, false, true}).table;
        t->append_blank();
        t->set_text(t->field_or_throw("KOD"), kod);
        t->set_text(t->field_or_throw("KOD_KASA"), std::string("590") + kod);
        t->set_text(t->field_or_throw("NAZWA"), nazwa);
        t->set_text(t->field_or_throw("K_1"), k1);
        t->set_text(t->field_or_throw("K_2"), k2);
        t->close();
    }
};

// Only the first configured device counts: a card waiting for device 2
// alone is not counted, a card without a code is passed over, and the
// lists come in code order.
TEST_F(ZirezuOczekujace, OneShopCountsTheFirstConfiguredDeviceOnly) {
    konfig(1, {1, 2});
    karta(1, "   20", "CENA B", "3");
    karta(1, "    7", "CENA A", "3");
    karta(1, "    8", "TYLKO KASA 2", " ", "3");
    karta(1, "    9", "NOWY", "2");
    karta(1, "   10", "WERYF", "1");
    karta(1, "     ", "BEZ KODU", "3");
    bool licznik = false, lista = false;
    klawisze()
        .parse("{Enter}")  // the shop chooser: shop 1
        .then([&] {
            licznik = widac("WERYFIKACJA │       1") && widac("NOWE TOWARY │       1") &&
                      widac("ZMIANY CEN  │       2");
            if (!licznik) ADD_FAILURE() << ekran();
        })
        .parse("{Down}{Down}{Enter}")
        .then([&] {
            std::string e = ekran();
            auto a = e.find("    7 │ 590    7"), b = e.find("   20 │ 590   20");
            lista = a != std::string::npos && b != std::string::npos && a < b && !widac("TYLKO KASA 2") &&
                    !widac("BEZ KODU");
        })
        .parse("{F10}{F10}");
    wykonaj(menu_glowne(), 4);
    EXPECT_TRUE(licznik) << ekran();
    EXPECT_TRUE(lista);
    EXPECT_TRUE(klawisze().empty());
}

TEST_F(ZirezuOczekujace, OneShopWithoutDevicesOrChangesSaysSo) {
    struct Przypadek {
        const char* nazwa;
        std::initializer_list<int> sloty;
        const char* flaga;
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {"no device configured", {}, "3", "Brak wskazań kas"},
        {"nothing waits", {1}, " ", "Listy towarów są zgodne"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"KONFIG", "MA{n}"}) {
            std::filesystem::remove(dir_ / "S_1" / (store::expand(t, 1) + ".DBF"));
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, chain.shops[0]);
        }
        konfig(1, p.sloty);
        karta(1, "    5", "X", p.flaga);
        bool widac_komunikat = false;
        klawisze().parse("{Enter}").then([&] { widac_komunikat = widac(p.komunikat); }).parse("{Enter}");
        wykonaj(menu_glowne(), 4);
        EXPECT_TRUE(widac_komunikat) << ekran();
        EXPECT_TRUE(klawisze().empty());
    }
}

// The table of all shops leaves out a shop switched off and a computerised
// shop; F5 lists the chosen shop's new prices.
TEST_F(ZirezuOczekujace, AllShopsLeaveOutTheShopSwitchedOff) {
    konfig(1, {2});
    konfig(2, {1}, "*");
    konfig(3, {1});
    karta(1, "    7", "CENA A", " ", "3");
    karta(1, "    9", "NOWY", " ", "2");
    karta(2, "    7", "W DWA", "3");
    karta(3, "    7", "W TRZY", "3");
    bool tabela = false, lista = false;
    klawisze()
        .parse("{Ctrl+F2}")
        .then([&] {
            tabela = widac("VEDUV               │ WERYFIKACJA │ NOWE TOWARY │ NOWE CENY") &&
                     widac(" JEDEN               │           0 │           1 │         1") && !widac(" DWA  ") &&
                     !widac(" TRZY  ");
        })
        .parse("{F5}")
        .then([&] { lista = widac("JEDEN - NOWE CENY") && widac("CENA A") && !widac("NOWY"); })
        .parse("{F10}{F10}");
    wykonaj(menu_glowne(), 4);
    EXPECT_TRUE(tabela) << ekran();
    EXPECT_TRUE(lista);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
