// Natural losses: the settlement of a period by loss groups (rounded to the
// grosz, a 0 % group, returns, cards without a group, cost documents charged
// to losses), STER1 added to an older groups table and assignments past the
// last loss group cleared.
#include "stock/natural_losses.h"

#include "core/text_helpers.h"
#include "tests/stock/shop_fixture.h"

namespace torva::stock::testing {
namespace {

using core::Decimal;
// Builds a Decimal for the expected figures; the parse result is dereferenced as it comes, so
// every literal passed here must parse.
Decimal D(const char* t) { return *Decimal::parse(t); }
// Codes are stored right-aligned in the 5-character KOD field, so "1" becomes "    1"; the
// settlement reports codes trimmed, as the bez_grupy check shows.
std::string K(const char* kod) { return core::pad_left(kod, 5); }

// Opens, in SetUp, every table the settlement reads, so each test only appends records and calls
// the settlement.
class Ubytki : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        dw_ = &otworz(store::Home::Shop, "DOWODY");
        gr_ = &otworz(store::Home::Root, "GRUPY");
        kw_ = &otworz(store::Home::Root, "KOSZTY");
        ub_ = &otworz(store::Home::Shop, "UBYTKI");
    }
    // Appends a sale ("r") to the sales table; `roznica` is added to quantity times price, and a
    // negative quantity makes a return.
    void sprzedaz(const char* kod, const char* data, const char* tresc, const char* ilosc, const char* cena,
                  const char* roznica = "0") {
        dopisz(*ob_, {{"KOD", K(kod)}, {"DATA", data}, {"RO", "r"}, {"TRESC", tresc}, {"ILOSC", ilosc},
                      {"CENA_D", cena}, {"ROZNICA", roznica}});
    }
    // Set in SetUp to tables opened by the fixture, which stay open for the whole test.
    xbase::Table* ob_ = nullptr;
    xbase::Table* ma_ = nullptr;
    xbase::Table* dw_ = nullptr;
    xbase::Table* gr_ = nullptr;
    xbase::Table* kw_ = nullptr;
    xbase::Table* ub_ = nullptr;
};

TEST_F(Ubytki, SettlementOfAPeriod) {
    // UBYTKI records 1 and 2 are the loss rates that the STER1 byte of a group points to by record
    // number.
    dopisz(*ub_, {{"NAZWA", "WARZYWA"}, {"PROCENT", "2.5"}});
    dopisz(*ub_, {{"NAZWA", "BEZ UBYTKOW"}, {"PROCENT", "0"}});
    dopisz(*gr_, {{"NUMER", "  1"}, {"PELNA_NAZ", "WARZYWA"}, {"STER1", std::string(1, char(1))}});
    dopisz(*gr_, {{"NUMER", "  2"}, {"PELNA_NAZ", "CHEMIA"}, {"STER1", std::string(1, char(2))}});
    // A group without STER1 belongs to no loss group: its card's sales appear neither in the
    // groups nor in the total, nor among the cards without a group.
    dopisz(*gr_, {{"NUMER", "  3"}, {"PELNA_NAZ", "NIE PRZYDZIELONA"}});
    dopisz(*ma_, {{"KOD", K("1")}, {"NAZWA", "MARCHEW"}, {"NUMER", "  1"}});
    dopisz(*ma_, {{"KOD", K("2")}, {"NAZWA", "PROSZEK"}, {"NUMER", "  2"}});
    dopisz(*ma_, {{"KOD", K("3")}, {"NAZWA", "INNE"}, {"NUMER", "  3"}});
    // A blank NUMER is what puts card 4 in `bez_grupy`.
    dopisz(*ma_, {{"KOD", K("4")}, {"NAZWA", "BEZ GRUPY"}, {"NUMER", "   "}});
    // 10.01 x 3.33 = 33.3333, rounded to 33.33, plus the 0.03 difference, gives 33.36.
    sprzedaz("1", "20240305", "VEDUV", "10.01", "3.33", "0.03");  // 33.33 + 0.03
    sprzedaz("1", "20240306", "ZWROT", "-1", "3.33");             // a return lowers the sales
    sprzedaz("1", "20240405", "VEDUV", "50", "1.00");            // after the period
    sprzedaz("2", "20240305", "VEDUV", "2", "7.00");
    sprzedaz("3", "20240305", "VEDUV", "2", "7.00");
    sprzedaz("4", "20240305", "VEDUV", "1", "1.00");
    // The "*" in UBYTKI marks the cost kinds charged to losses; the KOSZTY byte of a document
    // points to these records by number, so only K/1 counts.
    dopisz(*kw_, {{"NAZWA", "ZEPSUTE"}, {"UBYTKI", "*"}});
    dopisz(*kw_, {{"NAZWA", "REPREZENTACJA"}, {"UBYTKI", " "}});
    dopisz(*dw_, {{"KONTRAHENT", "KOSZT"}, {"DATA", "20240310"}, {"RO", "r"}, {"NUMER", "K/1"},
                  {"KOSZTY", std::string(1, char(1))}, {"TOWARY_Z", "4.00"}, {"TOWARY_D", "5.00"}});
    dopisz(*dw_, {{"KONTRAHENT", "KOSZT"}, {"DATA", "20240311"}, {"RO", "r"}, {"NUMER", "K/2"},
                  {"KOSZTY", std::string(1, char(2))}, {"TOWARY_Z", "8.00"}, {"TOWARY_D", "9.00"}});
    auto w = rozlicz_ubytki("20240301", "20240331");
    ASSERT_TRUE(w);
    // Groups 1 and 2 have STER1 pointing to a loss record; group 3 has none and is left out.
    ASSERT_EQ(w->grupy.size(), 2u);
    EXPECT_EQ(w->grupy[0].sprzedaz, D("30.03"));  // 10.01 x 3.33 to the grosz + 0.03 - 3.33
    EXPECT_EQ(w->grupy[0].kwota, D("0.75"));      // 0.75075 to the grosz
    EXPECT_EQ(w->grupy[1].sprzedaz, D("14.00"));  // a 0 % group shows its sales
    EXPECT_EQ(w->grupy[1].kwota, D("0.00"));
    // 30.03 + 14.00; the 14.00 of card 3 and the 1.00 of card 4 are not counted.
    EXPECT_EQ(w->sprzedaz, D("44.03"));
    EXPECT_EQ(w->bez_grupy, std::vector<std::string>{"4"});
    ASSERT_EQ(w->koszty.size(), 1u);
    // Only the first three characters are compared, leaving aside whatever the field holds after
    // them.
    EXPECT_EQ(w->koszty[0].numer.substr(0, 3), "K/1");
    // The purchase value (TOWARY_Z) of K/1 only, not its retail 5.00.
    EXPECT_EQ(w->koszty_zakup, D("4.00"));
}

// An older groups table gets STER1 with its records; an assignment past the
// last loss group is cleared.
TEST_F(Ubytki, OlderGroupsTableAndStaleAssignments) {
    core::nowe_obszary();
    std::filesystem::remove(dir_ / "GRUPY.DBF");
    std::filesystem::remove(dir_ / "GRUPY.CDX");
    {
        // The older layout: these fields and no STER1; field 0 is NUMER and field 4 is PELNA_NAZ.
        auto t = xbase::Table::create(dir_ / "GRUPY.DBF", {{"NUMER", 'C', 3, 0},
                                                           {"NAZWA", 'C', 9, 0},
                                                           {"GRUPA", 'C', 2, 0},
                                                           {"VAT", 'C', 2, 0},
                                                           {"PELNA_NAZ", 'C', 24, 0},
                                                           {"STER", 'C', 1, 0},
                                                           {"JAK", 'C', 1, 0},
                                                           {"MARZA", 'N', 7, 2},
                                                           {"MINIMUM", 'N', 3, 0},
                                                           {"MAXIMUM", 'N', 3, 0},
                                                           {"VAT_2010", 'C', 2, 0}})
                     .table;
        t->append_blank();
        t->set_text(0, "  1");
        t->set_text(4, "OWOCE");
        t->close();
    }
    // The first preparation adds STER1 and must keep the existing record and its name.
    ASSERT_TRUE(przygotuj_ubytki());
    {
        auto t = xbase::Table::open(dir_ / "GRUPY.DBF").table;
        ASSERT_GE(t->field_index("STER1"), 0);
        EXPECT_EQ(t->record_count(), 1u);
        t->go(1);
        EXPECT_EQ(core::ALLTRIM(t->text(t->field_or_throw("PELNA_NAZ"))), "OWOCE");
        xbase::TableOptions o;
        t->close();
        // Opened with shared off so that the byte can be written after the check above has closed
        // its handle.
        o.shared = false;
        auto w = xbase::Table::open(dir_ / "GRUPY.DBF", o).table;
        w->go(1);
        w->set_text(w->field_or_throw("STER1"), std::string(1, char(3)));  // UBYTKI has no record 3
        w->close();
    }
    // The second preparation finds STER1 pointing past the last loss record and clears it.
    ASSERT_TRUE(przygotuj_ubytki());
    auto t = xbase::Table::open(dir_ / "GRUPY.DBF").table;
    t->go(1);
    EXPECT_EQ(t->text(t->field_or_throw("STER1")), " ");
}

}  // namespace
}  // namespace torva::stock::testing
