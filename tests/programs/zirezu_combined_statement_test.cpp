// The combined statement for chosen groups or suppliers (statistics item
// 20) over the whole shop list.
#include "tests/programs/zirezu_fixture.h"

#include "store/upgrades.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuZbiorczo : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("EFGHJK");
        // Three shops; only shop 2 has its second flag set, and the tests treat that as the
        // computerised shop, which looks suppliers up under its own short codes.
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false},
                {2, "DWA", true, "SKL02", true, "RADOM", false},
                {3, "TRZY", true, "SKL03", false, "RADOM", false}},
               1);
        zarejestruj_akcje_programu();
        // chain_ repeats the shop list with shop 2 flagged, so the tables it creates and indexes
        // match the shops registered above.
        chain_.shops = {{1, false, false}, {2, true, false}, {3, false, false}};
        for (const auto& s : chain_.shops) tabele_sklepu(chain_, s, {"XX{n}", "MA{n}", "OB{n}"});
        tabele_wspolne(chain_, {"GRUPY", "DOSTAWCA"});
        // Group numbers are three characters, space-padded; the tests still count shop 2's card
        // with group "001" under NABIAL.
        for (auto [n, g] : {std::pair{"  1", "NABIAL"}, {"  2", "PIECZYWO"}, {"  3", "NAPOJE"}})
            dopisz("GRUPY.DBF", {{"NUMER", n}, {"NAZWA", g}, {"PELNA_NAZ", g}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}, {"SKROT_2", "H0001"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "PIEK "}, {"NAZWA", "PIEKARNIA"}, {"SKROT_2", "P0001"}});
        // the computerised shop keeps its own suppliers, under its own codes
        fs::copy_file(dir_ / "DOSTAWCA.DBF", dir_ / "S_2" / "DOSTAWCA.DBF");
        {
            // In shop 2's copy HURTOWNIA is renamed to HRT2, so a row under HURT there no longer
            // matches that supplier.
            auto t = xbase::Table::open(dir_ / "S_2" / "DOSTAWCA.DBF").table;
            for (t->go_top(); !t->eof(); t->skip())
                if (t->text(t->field_or_throw("SKROT_2")) == "H0001") {
                    // The record is locked before its field changes; a failed lock ends SetUp
                    // through ASSERT.
                    ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
                    t->set_text(t->field_or_throw("SKROT"), "HRT2 ");
                    t->commit();
                }
            t->close();
        }
        // Each shop holds cards only for its own goods; shop 3's SOK sits in NAPOJE, which the
        // group test leaves unchosen, so SKL03 keeps a blank row.
        karta(1, "    1", "MLEKO", "  1");
        karta(1, "    2", "CHLEB", "  2");
        karta(2, "   11", "SER", "001");
        karta(3, "    5", "SOK", "  3");
        // The March sale of MLEKO gives 10 × 3.00 + (-1.00) = 29.00 for NABIAL in shop 1; the
        // February row falls outside 2024.03.01 - 2024.03.31.
        ruch(1, "    1", "20240305", "r", "VEDUV", "10", "3.00", "-1.00");
        ruch(1, "    1", "20240229", "r", "VEDUV", "10", "3.00");
        // CHLEB gives 5 × 2.00 = 10.00 for PIECZYWO; SER gives 2 × 20.00 = 40.00, so the total row
        // reads 29 + 40 = 69.00.
        ruch(1, "    2", "20240331", "r", "VEDUV", "5", "2.00");
        ruch(2, "   11", "20240310", "r", "VEDUV", "2", "20.00");
        ruch(3, "    5", "20240310", "r", "VEDUV", "1", "5.00");
        // For supplier HURT in shop 1, the delivery is 10 × 2.00 = 20.00 and the 'r' row is 15 ×
        // 2.00 = 30.00, giving 20 - 30 = -10.00. The 'r' row does not reach NABIAL's 29.00.
        ruch(1, "    1", "20240302", "p", "HURT ", "10", "2.00");
        ruch(1, "    1", "20240303", "r", "HURT ", "15", "2.00");
        // In shop 2 only the HRT2 delivery counts (5 × 1.00 = 5.00); the row under HURT is not
        // that shop's code for the supplier.
        ruch(2, "   11", "20240303", "p", "HRT2 ", "5", "1.00");
        ruch(2, "   11", "20240303", "p", "HURT ", "7", "1.00");
        // The turnover as the shop indexing leaves it, its rows in.
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "OB{n}");
        ASSERT_NE(spec, nullptr);
        // The turnover is upgraded to the indexing stage and then reopened with shared off to
        // build its tags, after all rows are in.
        for (const auto& s : chain_.shops) {
            const auto dom = dir_ / ("S_" + std::to_string(s.number));
            store::upgrade_table(dom, *spec, store::Stage::Indexing, chain_, s);
            auto t = xbase::Table::open(store::table_file(dom, *spec, s.number), {.shared = false}).table;
            ASSERT_TRUE(t);
            store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, s));
            t->close();
        }
    }
    // Appends a goods card to the shop's MA table.
    void karta(int sklep, const char* kod, const char* nazwa, const char* grupa) {
        dopisz("S_" + std::to_string(sklep) + "/MA" + std::to_string(sklep) + ".DBF",
               {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}});
    }
    // Appends one turnover row to the shop's OB table. The difference defaults to "0", and a
    // non-zero difference adds to a group's sales value.
    void ruch(int sklep, const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc,
              const char* cena, const char* roznica = "0") {
        dopisz("S_" + std::to_string(sklep) + "/OB" + std::to_string(sklep) + ".DBF",
               {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"CENA_D", cena},
                {"ROZNICA", roznica}});
    }
    // Shop list used by SetUp to create and index each shop's tables.
    store::Chain chain_;
};

// Groups: NABIAL chosen, NAPOJE chosen and unchosen, PIECZYWO chosen gives
// two columns; the price difference counts in a group's sales; a shop
// without cards in the groups keeps its blank row in shop order; the right
// arrow sorts by the first value column, largest first.
TEST_F(ZirezuZbiorczo, ChosenGroupsShopByShop) {
    std::string lista, posortowana;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Down}{Enter}{wait 1}{Enter}{wait 1}{Down}{Enter}{wait 1}{F2}{wait 1}")
        .parse("2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{Right}{wait 1}")
        .then([&] { posortowana = ekran(); })
        .parse("{F10}");
    // Each value cell is 14 characters wide, and a blank cell means the shop has nothing in that
    // column.
    wykonaj(podmenu(6), 20);
    EXPECT_NE(lista.find(" SPRZEDAŻ 2024.03.01 - 2024.03.31 "), std::string::npos) << lista;
    EXPECT_NE(lista.find("NABIAL"), std::string::npos) << lista;
    EXPECT_NE(lista.find("PIECZYWO"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("NAPOJE"), std::string::npos) << lista;
    EXPECT_NE(lista.find("SKL01│         29.00│         10.00│              │              "),
              std::string::npos)
        << lista;
    EXPECT_NE(lista.find("SKL02│         40.00│              │"), std::string::npos) << lista;
    EXPECT_NE(lista.find("SKL03│              │              │"), std::string::npos) << lista;
    EXPECT_NE(lista.find("     │         69.00│         10.00│"), std::string::npos) << lista;
    EXPECT_LT(lista.find("SKL01"), lista.find("SKL02")) << lista;
    // After the right arrow, rows go by the first value column, largest first: SKL02 (40.00), then
    // SKL01 (29.00), then SKL03 with no value.
    EXPECT_LT(posortowana.find("SKL02"), posortowana.find("SKL01")) << posortowana;
    EXPECT_LT(posortowana.find("SKL01"), posortowana.find("SKL03")) << posortowana;
}

// Suppliers: returns above deliveries give a negative value; the
// computerised shop finds the supplier under its own short code.
TEST_F(ZirezuZbiorczo, ChosenSupplierWithReturns) {
    std::string lista;
    klawisze()
        .parse("{wait 1}{Down}{Enter}{wait 1}{Enter}{wait 1}{F2}{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 20);
    EXPECT_NE(lista.find(" DOSTAWY 2024.03.01 - 2024.03.31 "), std::string::npos) << lista;
    EXPECT_NE(lista.find("SKL01│        -10.00│"), std::string::npos) << lista;
    EXPECT_NE(lista.find("SKL02│          5.00│"), std::string::npos) << lista;
}

// A shop whose turnover has lost its index file gives the same figures:
// the statement reads the turnover in file order.
TEST_F(ZirezuZbiorczo, ATurnoverWithoutItsOrders) {
    // Without OB1.CDX the figures still match the indexed run: 29.00 for groups and -10.00 for
    // suppliers in shop 1.
    fs::remove(dir_ / "S_1" / "OB1.CDX");
    std::string grupy, dostawcy;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Down}{Down}{Enter}{wait 1}{F2}{wait 1}2024030120240331{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 20);
    EXPECT_NE(grupy.find("SKL01│         29.00│         10.00│"), std::string::npos) << grupy;
    klawisze()
        .parse("{wait 1}{Down}{Enter}{wait 1}{Enter}{wait 1}{F2}{wait 1}2024030120240331{wait 1}")
        .then([&] { dostawcy = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 20);
    EXPECT_NE(dostawcy.find("SKL01│        -10.00│"), std::string::npos) << dostawcy;
}

// A fifth choice is refused; nothing chosen says so.
TEST_F(ZirezuZbiorczo, ChoosingLimits) {
    // Two more groups bring the total to five, so five choices can be tried and the fifth refused.
    for (auto [n, g] : {std::pair{"  4", "OWOCE"}, {"  5", "WARZYWA"}})
        dopisz("GRUPY.DBF", {{"NUMER", n}, {"NAZWA", g}, {"PELNA_NAZ", g}});
    std::string piaty, zaden;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Down}{Enter}{wait 1}{Down}{Enter}{wait 1}{Down}{Enter}{wait 1}")
        .parse("{Down}{Enter}{wait 1}")
        .then([&] { piaty = ekran(); })
        .parse("{Enter}{wait 1}{F10}");
    wykonaj(podmenu(6), 20);
    EXPECT_NE(piaty.find("Więcej wytypować nie można"), std::string::npos) << piaty;
    // Groups again, with F2 pressed before anything is chosen; the message takes one Enter.
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { zaden = ekran(); })
        .parse("{Enter}");
    wykonaj(podmenu(6), 20);
    EXPECT_NE(zaden.find("Nie wytypowano do zestawienia"), std::string::npos) << zaden;
}

}  // namespace
}  // namespace torva::zirezu::testing
