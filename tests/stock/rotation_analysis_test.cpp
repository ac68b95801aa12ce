// The rotation of goods: one card's sales, stock and days over a period
// (deliveries onto an empty stock, the stocktaking, rows outside the period),
// and the group rows of a shop.
#include "stock/rotation_analysis.h"

#include "tests/stock/shop_fixture.h"
#include "core/text_helpers.h"

#include <vector>

namespace torva::stock::testing {
namespace {

using core::Decimal;

// Checks the goods-rotation figures for March 2024, one card at a time and per shop group. Each
// OneCard case appends its rows under a fresh five-character code and calls rotacja_karty with the
// stocktaking date, counted quantity and price. The result is absent when the card gives no row;
// otherwise it holds sales quantity and value, stock, price, days and the rotation text.
// GroupsOfAShop fills MA cards and OB rows and runs OBLICZ_ROTACJE over three groups. Rotation is
// stock times days over sales, shown in seven characters with one decimal, or "Brak sp" when there
// are no sales.
struct WierszRotationAnalysis {
    const char* data;
    const char* ro;
    const char* tresc;
    const char* ilosc;
    const char* stan;
    const char* cena = "2.00";
    const char* roznica = "0";
};

class Rotacja : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        xx_ = &otworz(store::Home::Shop, "XX{n}");
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        ob_->set_order("OB1");
    }
    // Writes the stocktaking date raw into the first XX record under a record lock.
    void data_spisu(const char* d) {
        xx_->go_top();
        core::obszary().select("XX1");
        ASSERT_TRUE(core::CHRON_REK(1));
        xx_->set_raw(xx_->field_or_throw("DATAR"), d);
        core::ODBLOK("XX1");
    }
    void wpisz(const std::string& kod, const std::vector<WierszRotationAnalysis>& w) {
        for (const auto& x : w)
            dopisz(*ob_, {{"KOD", kod}, {"DATA", x.data}, {"RO", x.ro}, {"TRESC", x.tresc}, {"ILOSC", x.ilosc},
                          {"STAN", x.stan}, {"CENA_D", x.cena}, {"ROZNICA", x.roznica}});
        // Appending moves the table, so the OB1 order is set again for the routines that read it.
        ob_->set_order("OB1");
    }
    void karta(const std::string& kod, const char* nazwa, const char* grupa, const char* p2 = "0",
               const char* cena_id = "0") {
        // NUMER carries the group and ILOSCP2 the counted quantity.
        dopisz(*ma_, {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}, {"ILOSCP2", p2}, {"CENA_ID", cena_id}});
    }
    xbase::Table* ob_ = nullptr;
    xbase::Table* xx_ = nullptr;
    xbase::Table* ma_ = nullptr;
};

struct PrzypadekRotationAnalysis {
    const char* nazwa;
    std::vector<WierszRotationAnalysis> wiersze;
    const char* datar;   // "" none
    const char* p2;      // counted quantity of the card
    const char* cena_id;
    bool wiersz;         // the card gives a row
    const char* sprzedaz;
    const char* wartosc;
    const char* zapas;
    const char* cena;
    int dni;
    const char* rotacja;
};

// Period 2024.03.01 - 2024.03.31 (31 days).
TEST_F(Rotacja, OneCard) {
    // Days restart at the delivery onto an empty stock: 20240310 to 20240331 is 22 days, so 15 x
    // 22 / 5 = 66.0; the third case counts 30 days from 20240302, giving 4 x 30 / 4 = 30.0.
    const PrzypadekRotationAnalysis przypadki[] = {
        {"sales over the whole period",
         {{"20240220", "p", "DOST1", "100", "100"},
          {"20240305", "r", "VEDUV", "10", "90"},
          {"20240320", "r", "VEDUV", "20", "70"}},
         "", "0", "0", true, "30", "60.00", "70", "2.00", 31, "   72.3"},
        {"a delivery onto an empty stock restarts the count from its day, its day's sales counted",
         {{"20240201", "p", "DOST1", "5", "5"},
          {"20240305", "r", "VEDUV", "5", "0"},
          {"20240310", "p", "DOST1", "20", "20"},
          {"20240310", "r", "VEDUV", "2", "18"},
          {"20240315", "r", "VEDUV", "3", "15"}},
         "", "0", "0", true, "5", "10.00", "15", "2.00", 22, "   66.0"},
        {"only the first delivery onto an empty stock restarts",
         {{"20240302", "p", "DOST1", "4", "4"},
          {"20240303", "r", "VEDUV", "4", "0"},
          {"20240320", "p", "DOST1", "4", "4"}},
         "", "0", "0", true, "4", "8.00", "4", "2.00", 30, "   30.0"},
        {"stock without sales", {{"20240201", "p", "DOST1", "10", "10"}}, "", "0", "0", true, "0", "0.00", "10",
         "2.00", 31, "Brak sp"},
        {"nothing sold and nothing in stock gives no row",
         {{"20240201", "p", "DOST1", "10", "10"}, {"20240202", "r", "KOSZT", "10", "0"}}, "", "0", "0", false, "0", "0", "0", "0", 0, ""},
        {"sold out", {{"20240201", "p", "DOST1", "3", "3"}, {"20240310", "r", "VEDUV", "3", "0"}}, "", "0", "0", true,
         "3", "6.00", "0", "2.00", 31, "    0.0"},
        {"rows after the period and returns are not sales; the price difference is",
         {{"20240201", "p", "DOST1", "10", "10"},
          {"20240310", "r", "VEDUV", "2", "8", "2.50", "-0.40"},
          {"20240311", "r", "ZWROT", "1", "7"},
          {"20240405", "r", "VEDUV", "7", "0"}},
         "", "0", "0", true, "2", "4.60", "7", "2.00", 31, "  108.5"},
        {"the last row before the stocktaking gives way to the counted quantity and frozen price",
         {{"20240301", "p", "DOST1", "8", "8"}}, "20240315", "5", "3.00", true, "0", "0.00", "5", "3.00", 31,
         "Brak sp"},
        {"a count on the stocktaking date is the stock",
         {{"20240301", "p", "DOST1", "8", "8"}, {"20240315", "s", "SPIS ", "7", "7", "2.20"}}, "20240315", "5", "3.00",
         true, "0", "0.00", "7", "2.20", 31, "Brak sp"},
        {"a card without rows stands at its counted quantity", {}, "20240301", "4", "1.50", true, "0", "0.00", "4",
         "1.50", 31, "Brak sp"},
        {"a stocktaking after the period changes nothing",
         {{"20240201", "p", "DOST1", "8", "8"}, {"20240310", "r", "VEDUV", "2", "6"}}, "20240410", "5", "3.00", true,
         "2", "4.00", "6", "2.00", 31, "   93.0"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case gets its own right-aligned five-character code, so rows from earlier cases do
        // not count.
        const std::string kod = core::pad_left(std::to_string(++n), 5);
        wpisz(kod, p.wiersze);
        // In the first case, 30 sold at 2.00 is 60.00, and 70 x 31 / 30 = 72.33 shows as "
        // 72.3".
        auto k = rotacja_karty(*ob_, kod, "20240301", "20240331", p.datar, *Decimal::parse(p.p2),
                               *Decimal::parse(p.cena_id));
        // A mismatch here ends the whole test and skips the later cases.
        ASSERT_EQ(k.has_value(), p.wiersz);
        if (!k) continue;
        EXPECT_EQ(k->sprzedaz, *Decimal::parse(p.sprzedaz));
        // The seventh case's value is 2 x 2.50 - 0.40 = 4.60; the return and the April row add
        // nothing, and stock 7 gives 7 x 31 / 2 = 108.5.
        EXPECT_EQ(k->wartosc, *Decimal::parse(p.wartosc));
        EXPECT_EQ(k->zapas, *Decimal::parse(p.zapas));
        EXPECT_EQ(k->cena, *Decimal::parse(p.cena));
        EXPECT_EQ(k->dni, p.dni);
        // rotacja is compared as text, so its padding counts.
        EXPECT_EQ(k->rotacja, p.rotacja);
    }
}

// The group rows: sales and stock values summed, the rotation of the values
// over the period's days, services and empty groups left out.
TEST_F(Rotacja, GroupsOfAShop) {
    // Group numbers are three characters wide, as in o.zakres.
    karta(core::pad_left("1", 5), "MLEKO", "  1");
    karta(core::pad_left("2", 5), "SER", "  1");
    karta(core::pad_left("5005", 5), "USLUGA", "  1");
    karta(core::pad_left("3", 5), "CHLEB", "  2");
    karta(core::pad_left("4", 5), "PUSTY", "  3");
    wpisz(core::pad_left("1", 5), {{"20240201", "p", "DOST1", "40", "40"}, {"20240310", "r", "VEDUV", "10", "30"}});
    wpisz(core::pad_left("2", 5), {{"20240201", "p", "DOST1", "5", "5", "10.00"}});
    // Card 5005 sells 10, yet the totals hold only MLEKO's 10 x 2.00 = 20.00 and CHLEB's 3 x 2.00
    // = 6.00, which make 26.00.
    wpisz(core::pad_left("5005", 5), {{"20240310", "r", "VEDUV", "10", "-10"}});
    wpisz(core::pad_left("3", 5), {{"20240201", "p", "DOST1", "3", "3"}, {"20240330", "r", "VEDUV", "3", "0"}});
    OpcjeRotacji o;
    o.od = {2024, 3, 1};
    o.do_ = {2024, 3, 31};
    o.zakres = {{"  1", "NABIAL"}, {"  2", "PIECZYWO"}, {"  3", "PUSTA"}};
    auto w = OBLICZ_ROTACJE(o);
    ASSERT_TRUE(w);
    // PUSTY has no rows, so group 3 gives no entry and only two groups are returned.
    ASSERT_EQ(w->grupy.size(), 2u);
    const auto& g = w->grupy[0];
    // The group number comes back without its leading spaces.
    EXPECT_EQ(g.numer, "1");
    ASSERT_EQ(g.karty.size(), 2u);  // by name: MLEKO, SER
    EXPECT_EQ(core::ALLTRIM(g.karty[0].nazwa), "MLEKO");
    EXPECT_EQ(g.sprzedaz, *Decimal::parse("20.00"));
    EXPECT_EQ(g.zapas, *Decimal::parse("110.00"));  // 30 x 2.00 + 5 x 10.00
    EXPECT_EQ(g.rotacja, *Decimal::parse("170.5"));  // 110 x 31 / 20
    // CHLEB is sold out, so group 2's zero stock gives a rotation of 0.0.
    EXPECT_EQ(w->grupy[1].rotacja, *Decimal::parse("0.0"));
    EXPECT_EQ(w->sprzedaz, *Decimal::parse("26.00"));
    EXPECT_EQ(w->zapas, *Decimal::parse("110.00"));
    EXPECT_EQ(w->rotacja, *Decimal::parse("131.2"));  // 110 x 31 / 26
}

}  // namespace
}  // namespace torva::stock::testing
