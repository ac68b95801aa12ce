// The sales in a group and the agreement with the computerised shops' groups.
#include "catalogue/groups.h"

#include "store/upgrades.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

using namespace torva::text::literals;

class SprzedazWGrupie : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        for (int n : {1, 2})
            for (const char* t : {"DOWODY", "OB{n}"}) utworz_w_sklepie(t, n);
        // The per-shop columns S<n>/P<n> of the register.
        store::upgrade_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), store::Stage::Indexing, chain_);
        std::filesystem::remove(dir_ / "GRUPY.CDX");
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"PELNA_NAZ", std::string("NABIAŁ"_mz)}, {"VAT", "23"}, {"S2", "*"}});
        for (int n : {1, 2}) {
            const std::string s = "S_" + std::to_string(n) + "/";
            dopisz(s + "MA" + std::to_string(n) + ".DBF", {{"KOD", "7"}, {"NAZWA", "MLEKO"}, {"NUMER", "1"}});
            dopisz(s + "MA" + std::to_string(n) + ".DBF", {{"KOD", "8"}, {"NAZWA", "SER"}, {"NUMER", "1"}});
            dopisz(s + "MA" + std::to_string(n) + ".DBF", {{"KOD", "9"}, {"NAZWA", "CHLEB"}, {"NUMER", "2"}});
            dopisz(s + "DOWODY.DBF", {{"KONTRAHENT", "VEDUV"}, {"DATA", "20261205"}, {"TOWARY_D", "100.00"}});
            dopisz(s + "DOWODY.DBF", {{"KONTRAHENT", "VEDUV"}, {"DATA", "20261130"}, {"TOWARY_D", "500.00"}});
            const std::string ob = s + "OB" + std::to_string(n) + ".DBF";
            dopisz(ob, {{"KOD", "7"}, {"DATA", "20261205"}, {"TRESC", "VEDUV"}, {"RO", "r"}, {"ILOSC", "2.000"}, {"CENA_D", "3.50"}});
            dopisz(ob, {{"KOD", "8"}, {"DATA", "20261206"}, {"TRESC", "VEDUV"}, {"RO", "r"}, {"ILOSC", "1.500"}, {"CENA_D", "10.00"}});
            dopisz(ob, {{"KOD", "8"}, {"DATA", "20261130"}, {"TRESC", "VEDUV"}, {"RO", "r"}, {"ILOSC", "9.000"}, {"CENA_D", "10.00"}});
            dopisz(ob, {{"KOD", "9"}, {"DATA", "20261205"}, {"TRESC", "VEDUV"}, {"RO", "r"}, {"ILOSC", "1.000"}, {"CENA_D", "4.00"}});
        }
    }
};

// Shop 1's group sales in December: 2 x 3.50 + 1.5 x 10.00 = 22.00 of its
// 100.00; shop 2 is left out by its "*".
TEST_F(SprzedazWGrupie, EachShopsShareOfTheGroup) {
    klawisze().parse("2026120120261231{Enter}").then([&] {
        EXPECT_TRUE(widac("S-1  │         100.00│          22.00│ 22.00")) << ekran();
        EXPECT_FALSE(widac("S-2  │"));
        EXPECT_TRUE(widac("RAZEM│         100.00│          22.00│ 22.00"));
    });
    klawisze().parse("{Enter}").then([&] {
        EXPECT_TRUE(widac("    8│SER                           │         1.50│       15.00│ 68.18")) << ekran();
        EXPECT_TRUE(widac("    7│MLEKO                         │         2   │        7.00│ 31.82"));
        EXPECT_FALSE(widac("CHLEB"));
    });
    klawisze().parse("{F10}{F10}{F10}");
    W_GRUPIE();
}

// The arrows move the accent between the groups and the shops' table of the
// last statement; before any statement there is nothing to move to.
TEST_F(SprzedazWGrupie, TheArrowsMoveBetweenTheGroupsAndTheShops) {
    klawisze().parse("2026120120261231{Right}").then([&] {
        EXPECT_TRUE(widac("Akcent na sąsiednią kolumnę")) << ekran();
        EXPECT_FALSE(widac("S-1  │"));
    });
    klawisze().parse("{Enter}").then([&] { EXPECT_TRUE(widac("ENTERPozycje sklepu")) << ekran(); });
    klawisze().parse("{Left}").then([&] {
        EXPECT_TRUE(widac("Akcent na sąsiednią kolumnę")) << ekran();
        EXPECT_TRUE(widac("S-1  │         100.00│          22.00│ 22.00"));
    });
    klawisze().parse("{Right}{Enter}").then([&] {
        EXPECT_TRUE(widac("    8│SER                           │         1.50│       15.00│ 68.18")) << ekran();
    });
    klawisze().parse("{F10}{F10}{F10}");
    W_GRUPIE();
}

TEST_F(SprzedazWGrupie, TheComputerisedShopsGroupsAreMatched) {
    // Shop 2 runs its own program with groups of its own.
    auto& r = core::rs();
    r.LISTA_SKLEPOW[1].skomputeryzowany = true;
    core::zbuduj_tab_s();
    xbase::Table::create(dir_ / "S_2/GRUPY.DBF", {{"NUMER", 'C', 3, 0}, {"PELNA_NAZ", 'C', 24, 0}, {"VAT", 'C', 2, 0}})
        .table->close();
    dopisz("S_2/GRUPY.DBF", {{"NUMER", "11"}, {"PELNA_NAZ", "MLECZARNIA"}, {"VAT", "23"}});
    dopisz("S_2/GRUPY.DBF", {{"NUMER", "12"}, {"PELNA_NAZ", "SERY"}, {"VAT", "23"}});
    // "*" shows the shop left out; F8 takes it in (no group 1 there: an
    // empty line); F5 and F2 match group 12.
    klawisze().then([&] { EXPECT_TRUE(widac("S-2  │1  │Bez udziału w zest. zb.│")) << ekran(); });
    klawisze().parse("{Enter}{F8}");
    klawisze().then([&] { EXPECT_FALSE(widac("Bez udziału")); });
    klawisze().parse("{F5}{Down}{F2}");
    klawisze().then([&] { EXPECT_TRUE(widac("S-2  │12 │SERY")) << ekran(); });
    klawisze().parse("{F10}{F10}");
    ZGODNOSC_GRUP();
    EXPECT_EQ(rekordy("GRUPY.DBF", {"S2"})[0]["S2"], "12");
}

TEST_F(SprzedazWGrupie, WithoutComputerisedShopsThereIsNothingToMatch) {
    ZGODNOSC_GRUP();
    EXPECT_TRUE(pokazano("Brak sklepów skomputeryzowanych"));
}

}  // namespace
}  // namespace torva::catalogue::testing
