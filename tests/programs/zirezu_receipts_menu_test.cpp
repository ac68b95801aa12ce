// The receipts submenu's dispatcher: right letters, items whose routine has
// not joined, and item 28's reindexing question before the stock recount.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuMenuPrzychodow : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GHJ");
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "MA{n}", "KODY", "OB{n}"}, "SKL01");
        auto ob = xbase::Table::open(dir_ / "S_1/OB1.DBF").table;
        ob->append_blank();
        for (auto [f, v] : {std::pair{"KOD", "4001"}, {"DATA", "20240110"}, {"RO", "p"}, {"TRESC", "DOST"}})
            ob->set_text(ob->field_or_throw(f), v);
        ob->set_number(ob->field_or_throw("ILOSC"), 10);
        ob->set_number(ob->field_or_throw("STAN"), 99);
        ob->close();
    }
    std::string stan() {
        auto ob = xbase::Table::open(dir_ / "S_1/OB1.DBF").table;
        ob->go(1);
        return core::ALLTRIM(ob->text(ob->field_or_throw("STAN")));
    }
};

// Items that concern every shop reach their routine without a shop asked; a
// missing right letter stops the item with the rights message.
TEST_F(ZirezuMenuPrzychodow, UnavailableItemsAndRights) {
    struct {
        int pozycja;
        const char* widac;
    } przypadki[] = {
        {20, "Brak danych"},  // effects of price changes: no shop has communication
        {19, "Brak danych"},  // effects of price reductions
        {14, "Nie posiadasz uprawnień"},  // groups need the right C
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.pozycja);
        std::string e;
        klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{Enter}");
        wykonaj(podmenu(1), p.pozycja);
        EXPECT_NE(e.find(p.widac), std::string::npos) << e;
        EXPECT_EQ(e.find("WYBIERZ SKLEP"), std::string::npos) << e;
    }
}

// Item 28: a key other than T or N gives the recount up; N recounts
// without reindexing.
TEST_F(ZirezuMenuPrzychodow, Item28AsksAboutReindexing) {
    std::string pytanie;
    klawisze()
        .parse("{wait 1}")  // the one shop is taken without a list
        .then([&] { pytanie = ekran(); })
        .parse("x");
    wykonaj(podmenu(1), 28);
    EXPECT_NE(pytanie.find("POPRZEDZIĆ INDEKSOWANIEM [T/N]?"), std::string::npos) << pytanie;
    EXPECT_NE(pytanie.find("ESC  REZYGNACJA Z WERYFIKACJI"), std::string::npos) << pytanie;
    EXPECT_EQ(stan(), "99.000");

    klawisze().parse("{wait 1}n{wait 10}t{wait 10}{Esc}");  // the list of codes without a card closes
    wykonaj(podmenu(1), 28);
    EXPECT_EQ(stan(), "10.000");
}

}  // namespace
}  // namespace torva::zirezu::testing
