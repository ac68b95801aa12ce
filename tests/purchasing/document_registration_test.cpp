#include "tests/purchasing/registration_fixture.h"

#include <functional>

namespace torva::purchasing::testing {
namespace {

namespace key = console::key;

// The cards, flags and turnover a registered delivery leaves in shop 1.
struct Przypadek {
    const char* nazwa;
    std::function<void(RegistrationTest&)> przed;  // cards and turnover before
    std::vector<RegistrationTest::Poz> lista;
    const char* data;
    std::vector<int> klawisze;
    Pola karta;       // expected fields of the shop card of code "4001" (or 4100)
    Pola baza;        // expected fields of the base card
    const char* stan; // expected STAN of the document's turnover row
};

TEST_F(RegistrationTest, CardsAndFlagsOfADelivery) {
    const std::vector<int> ok{key::Enter, key::Enter, key::Enter};
    const std::vector<Przypadek> przypadki = {
        {"a new card gets the next code, the document's price and flag 2 on all ten devices",
         [](RegistrationTest& t) { t.karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50"); },
         {{"5901234567890", "MLEKO", "23", "10", "2.10", "3.60"}},
         "20260310",
         ok,
         {{"KOD", "4001"}, {"CENA_D", "3.60"}, {"ILOSCK2", "10.000"}, {"K_1", "2"}, {"K_9", "2"}, {"K_10", "2"},
          {"DOSTAWCA", "HURT"}, {"KOD_KASA", "5901234567890"}},
         {{"CENA_Z", "2.10"}, {"CENA_D1", "3.60"}},
         "10.000"},
        {"a new retail price on the latest delivery: flag 3, the old purchase price kept",
         [](RegistrationTest& t) {
             t.karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
             t.karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.00", "3.50", "5");
             t.obrot("4001 ", "20260301", "p", "5", "2.00", "3.50", "HURT ", "5");
         },
         {{"5901234567890", "MLEKO", "23", "10", "2.10", "3.90"}},
         "20260310",
         ok,
         {{"CENA_D", "3.90"}, {"CENA_Z", "2.10"}, {"CENA_STARA", "2.00"}, {"ILOSCK2", "15.000"}, {"K_1", "3"},
          {"K_10", "3"}},
         {{"CENA_Z", "2.10"}, {"CENA_D1", "3.90"}},
         "15.000"},
        {"the same retail price: no flag",
         [](RegistrationTest& t) {
             t.karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
             t.karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.00", "3.50", "5");
         },
         {{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"}},
         "20260310",
         ok,
         {{"CENA_D", "3.50"}, {"CENA_STARA", "0.00"}, {"ILOSCK2", "6.000"}, {"K_1", ""}},
         {{"CENA_Z", "2.00"}},
         "1.000"},
        {"a delivery older than the newest receipt leaves price and flags, takes the newer purchase price, "
         "gives the base card its price back",
         [](RegistrationTest& t) {
             t.karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.20", "3.50");
             t.karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.20", "3.50", "5");
             t.obrot("4001 ", "20260305", "p", "5", "2.20", "3.50", "HURT ", "5");
         },
         {{"5901234567890", "MLEKO", "23", "10", "1.90", "3.90"}},
         "20260301",
         ok,
         {{"CENA_D", "3.50"}, {"CENA_Z", "2.20"}, {"ILOSCK2", "15.000"}, {"K_1", ""}},
         {{"CENA_Z", "2.20"}, {"CENA_D1", "3.50"}},
         "10.000"},
        {"an internal code keeps its code on the new shop card",
         [](RegistrationTest& t) { t.karta_bazy("120", "", "CHLEB", "5", "1.00", "2.00"); },
         {{"120", "CHLEB", "5", "4", "1.00", "2.50"}},
         "20260310",
         ok,
         {{"KOD", "120"}, {"CENA_D", "2.50"}, {"ILOSCK2", "4.000"}, {"K_1", "2"}},
         {{"CENA_Z", "1.00"}},
         "4.000"},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        TearDown();
        SetUp();
        c.przed(*this);
        Rejestracja w;
        ASSERT_TRUE(rejestruj(dokument(pozycje(c.lista, c.data), c.data), w, c.klawisze));
        core::nowe_obszary();
        auto karty = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "CENA_D", "CENA_Z", "CENA_STARA", "ILOSCK2", "K_1",
                                             "K_9", "K_10", "DOSTAWCA"});
        ASSERT_EQ(karty.size(), 1u);
        for (const auto& [f, v] : c.karta) EXPECT_EQ(karty[0][f], v) << f;
        auto baza = rekordy("MA.DBF", {"CENA_Z", "CENA_D1"});
        ASSERT_EQ(baza.size(), 1u);
        for (const auto& [f, v] : c.baza) EXPECT_EQ(baza[0][f], v) << f;
        auto ob = rekordy("S_1/OB1.DBF", {"KOD", "DATA", "RO", "TRESC", "DOWOD", "STAN"});
        ASSERT_FALSE(ob.empty());
        bool znaleziony = false;
        for (const auto& o : ob)
            if (o.at("DATA") == c.data && o.at("TRESC") == "HURT") {
                EXPECT_EQ(o.at("STAN"), c.stan);
                EXPECT_EQ(o.at("DOWOD"), "1");
                EXPECT_EQ(o.at("RO"), "p");
                znaleziony = true;
            }
        EXPECT_TRUE(znaleziony);
        // the work table's quantity is zeroed
        auto poz = rekordy("DOWODY/TEST.DBF", {"ILOSC"});
        for (const auto& p : poz) EXPECT_EQ(p.at("ILOSC"), "0.000");
    }
}

}  // namespace
}  // namespace torva::purchasing::testing
