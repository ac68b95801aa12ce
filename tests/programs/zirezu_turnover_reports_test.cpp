// The turnover reports of the statistics menu reached from their rows: the
// realised margin (item 8), the deliveries of goods (item 23), the stock
// value changes (item 11, and item 9 of the receipts menu), the sales by
// groups, suppliers, producers and a name fragment (item 5), the sales
// assortment and the issues to costs (items 4 and 14) with the cost
// documents, and the cost kinds (settings item 4); the passive goods (item
// 10) and the goods without sales (the shop browser's selection 14); the
// promotion receipts (item 15) and the services sold (no menu row names it:
// called as it is).
#include "tests/programs/zirezu_fixture.h"

#include "statistics/services_promotions.h"
#include "store/upgrades.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuObroty : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("EFGHJK");
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        chain_.shops = {{1, false, false}};
        tabele_sklepu(chain_, chain_.shops[0], {"XX{n}", "MA{n}", "KODY", "OB{n}", "DOWODY"}, "SKL01");
        store::upgrade_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "DOWODY"), store::Stage::Indexing,
                             chain_, {1, false, false});
        tabele_wspolne(chain_, {"GRUPY", "DOSTAWCA", "KOSZTY"});
    }
    void grupa(const char* numer, const char* nazwa) {
        dopisz("GRUPY.DBF", {{"NUMER", numer}, {"NAZWA", nazwa}, {"PELNA_NAZ", nazwa}});
    }
    void dostawca(const char* skrot, const char* nazwa) {
        dopisz("DOSTAWCA.DBF", {{"SKROT", skrot}, {"NAZWA", nazwa}, {"SKROT_2", skrot}});
    }
    void karta(const char* kod, const char* nazwa, const char* grupa, const char* dostawca = "HURT ",
               const char* producent = "") {
        dopisz("S_1/MA1.DBF",
               {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}, {"DOSTAWCA", dostawca}, {"KOD_PROD", producent}});
    }
    // A stock operation: code, date, kind, counterpart, quantity, retail and
    // purchase price, VAT, price difference.
    void ruch(const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc,
              const char* cena_d, const char* cena_z = "0", const char* vat = "23", const char* roznica = "0") {
        dopisz("S_1/OB1.DBF", {{"KOD", kod},
                               {"DATA", data},
                               {"RO", ro},
                               {"TRESC", tresc},
                               {"ILOSC", ilosc},
                               {"CENA_D", cena_d},
                               {"CENA_Z", cena_z},
                               {"VAT", vat},
                               {"ROZNICA", roznica}});
    }
    // The shop's turnover as the shop indexing leaves it, its rows in (the
    // rows above are written past its orders).
    void indeks_obrotow() {
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "OB{n}");
        ASSERT_NE(spec, nullptr);
        store::upgrade_table(dir_ / "S_1", *spec, store::Stage::Indexing, chain_, chain_.shops[0]);
        auto t = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {.shared = false}).table;
        ASSERT_TRUE(t);
        store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, chain_.shops[0]));
        t->close();
    }
    store::Chain chain_;
};

// Item 8 over March: a price difference counts in the value and not in the
// cost, "ZW" counts VAT 0, a card whose rows sum to 0 is left out whatever
// its margin, a service code is skipped, a row before the start is not
// counted and one on the end date is; a group without sales gets no line.
// Worked by hand: MLEKO 10 x 3.00 - 1.00 = 29.00, cost 20.00, VAT 23 of
// 29.00 = 5.42, margin 3.58; SER 20.00 - 10.00 = 10.00 (ZW); CHLEB 20.00 -
// 15.00 - 1.48 (VAT 8) = 3.52.
class ZirezuMarza : public ZirezuObroty {
protected:
    void SetUp() override {
        ZirezuObroty::SetUp();
        grupa("  1", "NABIAL");
        grupa("  2", "PIECZYWO");
        grupa("  3", "WARZYWA");
        dostawca("HURT ", "HURTOWNIA");
        dostawca("MLECZ", "MLECZARNIA");
        karta("    1", "MLEKO", "  1");
        karta("    2", "SER", "  1", "MLECZ");
        karta("    3", "CHLEB", "  2");
        karta("    4", "BULKA", "  2");
        karta(" 5000", "USLUGA", "  2");
        karta("    6", "MARCHEW", "  3");
        ruch("    1", "20240201", "p", "HURT ", "50", "3.00", "2.00");
        ruch("    1", "20240229", "r", "VEDUV", "7", "3.00", "2.00");
        ruch("    1", "20240331", "r", "VEDUV", "10", "3.00", "2.00", "23", "-1.00");
        ruch("    2", "20240301", "r", "VEDUV", "2", "10.00", "5.00", "ZW");
        ruch("    3", "20240315", "r", "VEDUV", "5", "4.00", "3.00", " 8");
        ruch("    4", "20240310", "r", "VEDUV", "1", "2.00", "0", " 8");
        ruch("    4", "20240311", "r", "VEDUV", "-1", "2.00", "1.00", " 8");
        ruch(" 5000", "20240311", "r", "VEDUV", "1", "50.00", "0");
        ruch("    6", "20240311", "p", "HURT ", "9", "5.00", "3.00");
    }
};

TEST_F(ZirezuMarza, AllGroupsWithSharesItemsAndBreakdown) {
    std::string grupy, towary, podzial;
    bool robocza = false;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] {
            grupy = ekran();
            robocza = fs::exists(dir_ / "S_1" / "_TEST1.DBF");
        })
        .parse("{Enter}{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{F10}{wait 1}D{wait 1}")
        .then([&] { podzial = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 8);
    EXPECT_NE(grupy.find("Nazwy grupy towarów"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  1│NABIAL                │       49.00│ 71.01│      13.58│ 27.71│ 79.42"),
              std::string::npos)
        << grupy;
    EXPECT_NE(grupy.find("  2│PIECZYWO              │       20.00│ 28.99│       3.52│ 17.60│ 20.58"),
              std::string::npos)
        << grupy;
    EXPECT_EQ(grupy.find("WARZYWA"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("│       69.00│100.00│      17.10│ 24.78│100.00"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find(" 1/2 ILOŚĆ DOSTAWCÓW 2    │       49.00│ 71.01│      13.58│ 27.71│ 79.42"), std::string::npos)
        << grupy;
    EXPECT_TRUE(robocza);
    EXPECT_NE(towary.find("MLEKO                     │    10.000│      29.00│      3.58│  12.34│  26.36"),
              std::string::npos)
        << towary;
    EXPECT_NE(towary.find("SER                       │     2.000│      20.00│     10.00│  50.00│  73.64"),
              std::string::npos)
        << towary;
    EXPECT_NE(podzial.find("HURTOWNIA           │     29.00│      3.58│  26.36"), std::string::npos) << podzial;
    EXPECT_NE(podzial.find("MLECZARNIA          │     20.00│     10.00│  73.64"), std::string::npos) << podzial;
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "_TEST1.DBF"));
    EXPECT_EQ(core::obszary().table("MA1"), nullptr);
}

// One group chosen: the share columns stay empty, the total row shows 100.00.
TEST_F(ZirezuMarza, OneGroupLeavesTheSharesEmpty) {
    std::string grupy;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}P{Enter}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 8);
    EXPECT_NE(grupy.find("  2│PIECZYWO              │       20.00│      │       3.52│ 17.60│      "),
              std::string::npos)
        << grupy;
    EXPECT_NE(grupy.find("│       20.00│100.00│       3.52│ 17.60│100.00"), std::string::npos) << grupy;
}

// The item list under a summary line: the position, the item's code and
// its barcode, the sums down to the item; Enter opens the card's short
// turnover view, here of a card whose code the tree holds left-aligned.
// POR: 2 x 5.00 = 10.00, cost 8.00, VAT 23 of 10.00 = 1.87, margin 0.13.
TEST_F(ZirezuMarza, ItemListCodesAndTheCardsTurnover) {
    dopisz("S_1/MA1.DBF", {{"KOD", "7    "}, {"NAZWA", "POR"}, {"NUMER", "  3"}, {"DOSTAWCA", "HURT "},
                           {"KOD_KASA", "5901234567890"}});
    ruch("7    ", "20240320", "r", "VEDUV", "2", "5.00", "4.00");
    ruch("7    ", "20240325", "p", "HURT ", "6", "5.00", "4.00");
    std::string towary, widok;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}{Down}{Down}{Enter}{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { widok = ekran(); })
        .parse("{Esc}{wait 1}{F10}{wait 1}{F10}");
    indeks_obrotow();
    wykonaj(podmenu(6), 8);
    EXPECT_NE(towary.find("POR                       │     2.000│      10.00│      0.13│   1.30│ 100.00"), std::string::npos)
        << towary;
    EXPECT_NE(towary.find(" 1/1  7  5901234567890"), std::string::npos) << towary;
    EXPECT_NE(towary.find("RAZEM DO POZYCJI 1        │     2.000│      10.00│      0.13│   1.30│ 100.00"),
              std::string::npos)
        << towary;
    EXPECT_NE(widok.find(" POR "), std::string::npos) << widok;
    EXPECT_NE(widok.find("│2024.03.20│          │         │     2.000│     5.00"), std::string::npos) << widok;
    EXPECT_NE(widok.find("│2024.03.25│     6.000│     4.00│"), std::string::npos) << widok;
    EXPECT_TRUE(klawisze().empty());
}

// A scratch table that cannot be made ends the report before its list.
TEST_F(ZirezuMarza, AScratchTableThatCannotBeMadeEndsTheReport) {
    fs::create_directories(dir_ / "S_1" / "_TEST1.DBF");
    std::ofstream(dir_ / "S_1" / "_TEST1.DBF" / "X") << "x";
    std::string po;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { po = ekran(); })
        .parse("{Enter}");
    wykonaj(podmenu(6), 8);
    EXPECT_NE(po.find("Nie można utworzyć pliku _TEST1.DBF"), std::string::npos) << po;
    EXPECT_EQ(po.find("Nazwy grupy towarów"), std::string::npos) << po;
    EXPECT_TRUE(klawisze().empty());
}

// Item 23 over March by groups: a "p" row of the register sales is a
// receipt, "ZWROT" counts as a return before its "r", a card with only a
// return gets it with the sign reversed and so does the summary; a row on
// the end date counts, one the day before the start does not; a group
// without operations keeps its blank row and Enter on it says so.
TEST_F(ZirezuObroty, DeliveriesOfGoodsByGroups) {
    grupa("  1", "NABIAL");
    grupa("  2", "PIECZYWO");
    karta("    1", "MLEKO", "  1");
    karta("    2", "SER", "  1");
    karta("    3", "CHLEB", "  2");
    ruch("    1", "20240301", "p", "HURT ", "50", "3.00");
    ruch("    1", "20240310", "p", "VEDUV", "2", "3.00");
    ruch("    1", "20240229", "r", "VEDUV", "5", "3.00");
    ruch("    1", "20240331", "r", "VEDUV", "10", "3.00");
    ruch("    1", "20240312", "r", "ZWROT", "1", "3.00");
    ruch("    1", "20240313", "r", "HURT ", "4", "3.00");
    ruch("    1", "20240314", "s", "REMAN", "9", "3.00");
    ruch("    2", "20240320", "r", "ZWROT", "2", "5.00");
    ruch("    3", "20240201", "p", "HURT ", "7", "2.00");
    std::string grupy, towary, szczegoly, pusta;
    std::vector<Pola> robocza;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] {
            grupy = ekran();
            robocza = rekordy("S_1/_TEST1.DBF", {"KOD", "NUMER", "P_ILOSC", "P_WARTOSC", "R_WARTOSC", "S_ILOSC",
                                                 "S_WARTOSC", "Z_ILOSC", "Z_WARTOSC"});
        })
        .parse("{Enter}{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { szczegoly = ekran(); })
        .parse("{Enter}{wait 1}{F10}{wait 1}{Down}{Enter}{wait 1}")
        .then([&] { pusta = ekran(); })
        .parse("{Enter}{wait 1}{F10}");
    wykonaj(podmenu(6), 23);
    EXPECT_NE(grupy.find("PRZYCHODY  ROZCHODY    SPRZEDAŻ   ZWROTY"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("NABIAL                  │     156.00│    12.00│      30.00│   -13.00"), std::string::npos)
        << grupy;
    EXPECT_NE(grupy.find("PIECZYWO                │           │         │           │         "), std::string::npos)
        << grupy;
    EXPECT_NE(grupy.find("     156.00│    12.00│      30.00│   -13.00"), std::string::npos) << grupy;
    ASSERT_EQ(robocza.size(), 2u);
    EXPECT_EQ(robocza[0], (Pola{{"KOD", "1"}, {"NUMER", "1"}, {"P_ILOSC", "52.000"}, {"P_WARTOSC", "156.00"},
                                {"R_WARTOSC", "12.00"}, {"S_ILOSC", "10.000"}, {"S_WARTOSC", "30.00"},
                                {"Z_ILOSC", "-1.000"}, {"Z_WARTOSC", "-3.00"}}));
    EXPECT_EQ(robocza[1], (Pola{{"KOD", "2"}, {"NUMER", "1"}, {"P_ILOSC", "0.000"}, {"P_WARTOSC", "0.00"},
                                {"R_WARTOSC", "0.00"}, {"S_ILOSC", "0.000"}, {"S_WARTOSC", "0.00"},
                                {"Z_ILOSC", "-2.000"}, {"Z_WARTOSC", "-10.00"}}));
    EXPECT_NE(towary.find("MLEKO                         │       156.00│        30.00"), std::string::npos)
        << towary;
    EXPECT_NE(szczegoly.find("Zwroty        -1.000      -3.00"), std::string::npos) << szczegoly;
    EXPECT_NE(pusta.find("Brak pozycji przychodów i rozchodów"), std::string::npos) << pusta;
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "_TEST1.DBF"));
}

// Item 11 from the stocktaking date: documents before it, and those on it
// but the stocktaking's, do not count; a register sale lowers the goods by
// its value and price difference; packaging bought back from customers
// ("SKUP") raises the packaging stock, packaging returned to a supplier
// lowers it. February: mean (110.00 + 94.50 + 82.50) / 3 = 95.67 over 29
// days and 20.50 of sales gives a rotation of 287.00 / 3 x 29 / 20.50 =
// 135.33; March has no sales: rotation 0. The receipts menu's item 9 shows the same days.
TEST_F(ZirezuObroty, StockValueChangesFromTheStocktaking) {
    naglowek({{"DATAR", "20240201"}});
    auto dok = [&](const char* data, const char* ro, const char* kto, const char* towary, const char* opak,
                   const char* roznica = "0", const char* ster = "") {
        dopisz("S_1/DOWODY.DBF", {{"DATA", data},
                                  {"RO", ro},
                                  {"KONTRAHENT", kto},
                                  {"TOWARY_D", towary},
                                  {"OPAKOW_D", opak},
                                  {"ROZNICA", roznica},
                                  {"STER", ster}});
    };
    dok("20240115", "p", "HURT ", "500.00", "0");
    dok("20240201", "p", "HURT ", "30.00", "0");
    dok("20240201", "s", "REMAN", "100.00", "10.00");
    dok("20240202", "r", "VEDUV", "20.00", "0", "0.50");
    dok("20240202", "r", "SKUP ", "0", "5.00");
    dok("20240215", "r", "HURT ", "10.00", "2.00");
    dok("20240216", "p", "HURT ", "999.00", "0", "0", "*");
    dok("20240305", "p", "HURT ", "30.50", "0");
    std::string dni, miesiace, z_menu;
    klawisze()
        .parse("{wait 1}")
        .then([&] { dni = ekran(); })
        .parse("{F2}{wait 1}")
        .then([&] { miesiace = ekran(); })
        .parse("{F5}{wait 1}{Enter}{wait 1}{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 11);
    std::ifstream gra(dir_ / "_TEST1.GRA", std::ios::binary);
    const std::string wykres((std::istreambuf_iterator<char>(gra)), std::istreambuf_iterator<char>());
    EXPECT_NE(wykres.find("TORVA\r\n"), std::string::npos) << wykres;
    EXPECT_NE(wykres.find("2024\xb3" "02\xb3       95.67:02:\r\n2024\xb3" "03\xb3      113.00:03:\r\n"), std::string::npos)
        << wykres;
    EXPECT_NE(dni.find("ZMIANY STANU ZAPASÓW"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.02.01│Czw│        100.00│       10.00"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.02.02│Pią│         79.50│       15.00"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.02.15│Czw│         69.50│       13.00"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.03.05│Wto│        100.00│       13.00"), std::string::npos) << dni;
    EXPECT_EQ(dni.find("2024.01.15"), std::string::npos) << dni;
    EXPECT_EQ(dni.find("2024.02.16"), std::string::npos) << dni;
    EXPECT_NE(miesiace.find("Luty        │ 2024 │         95.67│   135.33"), std::string::npos) << miesiace;
    EXPECT_NE(miesiace.find("Marzec      │ 2024 │        113.00│     0.00"), std::string::npos) << miesiace;
    klawisze().parse("{wait 1}").then([&] { z_menu = ekran(); }).parse("{F10}");
    wykonaj(podmenu(1), 9);
    EXPECT_NE(z_menu.find("2024.02.15│Czw│         69.50│       13.00"), std::string::npos) << z_menu;
}

// Item 5 over March. MLEKO sells 10 x 3.00 less 1.00 of price difference;
// SER sells 2 at 10.00 and takes 2 back at 9.00 on the register: 2.00 of
// value and no goods line; CHLEB was only returned (4.00); SOK sold before
// the period.
class ZirezuSprzedazGrup : public ZirezuObroty {
protected:
    void SetUp() override {
        ZirezuObroty::SetUp();
        tabele_wspolne(chain_, {"PRODUKT"});
        grupa("  1", "NABIAL");
        grupa("  2", "PIECZYWO");
        grupa("  3", "NAPOJE");
        dostawca("HURT ", "HURTOWNIA");
        dostawca("MLECZ", "MLECZARNIA");
        dopisz("PRODUKT.DBF", {{"KOD", "0001"}, {"NAZWA", "ALFA"}});
        dopisz("PRODUKT.DBF", {{"KOD", "0002"}, {"NAZWA", "ZETA"}});
        karta("    1", "MLEKO", "  1", "MLECZ", "0002");
        karta("    2", "SER", "  1", "HURT ", "0001");
        karta("    3", "CHLEB", "  2", "HURT ", "0001");
        karta("    4", "SOK", "  3");
        ruch("    1", "20240305", "r", "VEDUV", "10", "3.00", "0", "23", "-1.00");
        ruch("    2", "20240306", "r", "VEDUV", "2", "10.00");
        ruch("    2", "20240307", "r", "VEDUV", "-2", "9.00");
        ruch("    3", "20240308", "r", "ZWROT", "1", "4.00");
        ruch("    4", "20240229", "r", "VEDUV", "1", "5.00");
    }
    // The summary after the layout keys `uklad` and `dalej`, and the goods
    // of its first row.
    std::pair<std::string, std::string> zestawienie(const char* uklad, const char* dalej = "") {
        std::string lista, towary;
        klawisze()
            .parse("{wait 1}2024030120240331{wait 1}")
            .parse(uklad)
            .parse("{wait 1}")
            .parse(dalej)
            .then([&] { lista = ekran(); })
            .parse("{Enter}{wait 1}")
            .then([&] { towary = ekran(); })
            .parse("{F10}{wait 1}{F10}");
        wykonaj(podmenu(6), 5);
        return {lista, towary};
    }
};

// Groups: a group with returns only is listed with zero sales and no
// goods; a card sold and taken back in equal quantities counts its value
// without a goods line; a group without sales in the period is absent.
TEST_F(ZirezuSprzedazGrup, ByGroups) {
    auto [lista, towary] = zestawienie("{Enter}");
    EXPECT_NE(lista.find("1  │NABIAL                  │       31.00│100.00│         "), std::string::npos) << lista;
    EXPECT_NE(lista.find("2  │PIECZYWO                │            │      │    -4.00"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("NAPOJE"), std::string::npos) << lista;
    EXPECT_NE(lista.find("RAZEM                       │       31.00│      │    -4.00"), std::string::npos) << lista;
    EXPECT_NE(towary.find("MLEKO                         │       10.000│        29.00"), std::string::npos) << towary;
    EXPECT_EQ(towary.find("SER "), std::string::npos) << towary;
}

// Enter on an item of a row's goods opens the card's short turnover view.
TEST_F(ZirezuSprzedazGrup, AnItemOpensTheCardsTurnover) {
    std::string widok;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}")
        .then([&] { widok = ekran(); })
        .parse("{Esc}{wait 1}{F10}{wait 1}{F10}");
    indeks_obrotow();
    wykonaj(podmenu(6), 5);
    EXPECT_NE(widok.find(" MLEKO "), std::string::npos) << widok;
    EXPECT_NE(widok.find("│2024.03.05│          │         │    10.000│     3.00"), std::string::npos) << widok;
    EXPECT_TRUE(klawisze().empty());
}

// Suppliers: sorted by sales the positions are renumbered; producers keep
// theirs; a name fragment keeps the group layout and shows in the title.
TEST_F(ZirezuSprzedazGrup, SuppliersProducersAndAFragment) {
    core::rs().PRODUCENT = true;
    struct {
        const char* nazwa;
        const char* uklad;
        const char* dalej;
        std::vector<const char*> widac;
    } przypadki[] = {
        {"suppliers in name order", "{Down}{Enter}", "",
         {"  1│HURTOWNIA                 │        2.00│  6.45│    -4.00",
          "  2│MLECZARNIA                │       29.00│ 93.55│         "}},
        {"suppliers by sales", "{Down}{Enter}", "{Right}{Right}{wait 1}",
         {"  1│MLECZARNIA                │       29.00│ 93.55│", "  2│HURTOWNIA                 │        2.00│"}},
        {"producers by sales", "{Down}{Down}{Enter}", "{Right}{Right}{wait 1}",
         {"  2│ZETA                      │       29.00│ 93.55│", "  1│ALFA                      │        2.00│"}},
        {"a fragment of the name", "{Down}{Down}{Down}{Enter}{wait 1}lek{Enter}", "",
         {"SPRZEDAŻ 2024.03.01 - 2024.03.31 ( LEK )", "1  │NABIAL                  │       29.00│100.00│"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string lista = zestawienie(p.uklad, p.dalej).first;
        for (const char* w : p.widac) EXPECT_NE(lista.find(w), std::string::npos) << w << "\n" << lista;
    }
    EXPECT_EQ(zestawienie("{Down}{Down}{Down}{Enter}{wait 1}lek{Enter}").first.find("PIECZYWO"), std::string::npos);
}

// Producers while the chain keeps none are refused.
TEST_F(ZirezuSprzedazGrup, NoProducersKept) {
    std::string e;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Down}{Down}{Enter}{wait 1}")
        .then([&] { e = ekran(); })
        .parse("{Enter}");
    wykonaj(podmenu(6), 5);
    EXPECT_NE(e.find("BRAK OBSŁUGI PRODUCENTÓW"), std::string::npos) << e;
}

// Items 4 and 14 over March. Sales: MLEKO 10 x 3.00 less 1.00 = 29.00,
// cost 20.00, margin ROUND(29.00 / 123 x 100, 2) - 20.00 = 3.58; its return
// stays out of the figures but shows among its days; the packaging card
// gives nothing; CHLEB 10.00 at VAT 8: 9.26 - 6.00 = 3.26; SER 13.00: 10.57
// - 9.00 = 1.57. Costs: each row goes to the kind of its own document, a
// document without a kind to the row of none.
class ZirezuAsortyment : public ZirezuObroty {
protected:
    void SetUp() override {
        ZirezuObroty::SetUp();
        grupa("  1", "NABIAL");
        grupa("  2", "PIECZYWO");
        grupa("  3", "NAPOJE");
        dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"NUMER", "  1"}, {"VAT", "23"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "    2"}, {"NAZWA", "KAUCJA"}, {"NUMER", "  1"}, {"RODZAJT", "O"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "    3"}, {"NAZWA", "CHLEB"}, {"NUMER", "  2"}, {"VAT", " 8"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "    4"}, {"NAZWA", "SER"}, {"NUMER", "  1"}, {"VAT", "23"}});
        ruch("    1", "20240305", "r", "VEDUV", "10", "3.00", "2.00", "23", "-1.00");
        ruch("    1", "20240312", "r", "ZWROT", "2", "3.00", "2.00");
        ruch("    2", "20240305", "r", "VEDUV", "5", "0.50", "0.40");
        ruch("    3", "20240306", "r", "VEDUV", "4", "2.50", "1.50", " 8");
        ruch("    4", "20240307", "r", "VEDUV", "1", "13.00", "9.00");
        ruch("    4", "20240229", "r", "VEDUV", "1", "13.00", "9.00");
        dopisz("KOSZTY.DBF", {{"NAZWA", "MATERIALY"}, {"KONTO", "401"}});
        dopisz("KOSZTY.DBF", {{"NAZWA", "REPREZENTACJA"}, {"KONTO", "402"}});
        fs::copy_file(dir_ / "KOSZTY.DBF", dir_ / "S_1" / "KOSZTY.DBF");
        koszt("    1", "20240305", "  1", "2", "\x02", "4.00", "6.00");
        koszt("    1", "20240306", "  2", "1", "\x01", "2.00", "3.00");
        koszt("    3", "20240307", "  3", "1", "", "1.50", "2.50");
    }
    // An issue to costs: the turnover row (at 3.00 and 2.00, or 2.50 and
    // 1.50 for CHLEB) and its document of kind `rodzaj`.
    void koszt(const char* kod, const char* data, const char* dowod, const char* ilosc, const char* rodzaj,
               const char* zakup, const char* detal) {
        const bool chleb = std::string(kod) == "    3";
        dopisz("S_1/OB1.DBF", {{"KOD", kod}, {"DATA", data}, {"RO", "r"}, {"TRESC", "KOSZT"}, {"ILOSC", ilosc},
                               {"CENA_D", chleb ? "2.50" : "3.00"}, {"CENA_Z", chleb ? "1.50" : "2.00"}, {"DOWOD", dowod},
                               {"VAT", "23"}});
        dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "KOSZT"}, {"DATA", data}, {"RO", "r"}, {"DOWOD", dowod},
                                  {"NUMER", std::string("K/") + core::ALLTRIM(dowod)}, {"KOSZTY", rodzaj},
                                  {"TOWARY_Z", zakup}, {"TOWARY_D", detal}});
    }
};

TEST_F(ZirezuAsortyment, SalesAssortmentByItemsAndGroups) {
    std::string towary, dni, grupy;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{Down}{Enter}{wait 1}")
        .then([&] { dni = ekran(); })
        .parse("{F10}{wait 1}{F10}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 4);
    EXPECT_NE(towary.find("    3│CHLEB                         │     4.000│      10.00│       3.26"), std::string::npos)
        << towary;
    EXPECT_NE(towary.find("    1│MLEKO                         │    10.000│      29.00│       3.58"), std::string::npos)
        << towary;
    EXPECT_NE(towary.find("    4│SER                           │     1.000│      13.00│       1.57"), std::string::npos)
        << towary;
    EXPECT_EQ(towary.find("KAUCJA"), std::string::npos) << towary;
    EXPECT_NE(towary.find("│      52.00│       8.41"), std::string::npos) << towary;
    EXPECT_NE(dni.find("2024.03.05│Wto│    10.000│     3.00"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.03.12│Wto│     2.000│     3.00"), std::string::npos) << dni;
    EXPECT_NE(grupy.find("1  │NABIAL                  │       42.00│  80.77│        5.15"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("2  │PIECZYWO                │       10.00│  19.23│        3.26"), std::string::npos) << grupy;
    EXPECT_EQ(grupy.find("NAPOJE"), std::string::npos) << grupy;
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "_TEST1.DBF"));
}

TEST_F(ZirezuAsortyment, IssuesToCostsByKindAndByDocument) {
    std::string towary, rodzaje;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}2024030120240331{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{F10}{wait 1}")
        .then([&] { rodzaje = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 14);
    EXPECT_NE(towary.find("    3│CHLEB                         │     1.000│       1.50│       2.50"), std::string::npos)
        << towary;
    EXPECT_NE(towary.find("    1│MLEKO                         │     3.000│       6.00│       9.00"), std::string::npos)
        << towary;
    EXPECT_NE(rodzaje.find("0  │BEZ RODZAJU KOSZTÓW     │        1.50│        2.50"), std::string::npos) << rodzaje;
    EXPECT_NE(rodzaje.find("1  │MATERIALY               │        2.00│        3.00"), std::string::npos) << rodzaje;
    EXPECT_NE(rodzaje.find("2  │REPREZENTACJA           │        4.00│        6.00"), std::string::npos) << rodzaje;

    std::string dowody, kind, pozycje;
    klawisze()
        .parse("{wait 1}{Down}{Enter}{wait 1}2024030120240331{wait 1}")
        .then([&] { dowody = ekran(); })
        .parse("{Down}{Enter}{wait 1}")
        .then([&] { kind = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { pozycje = ekran(); })
        .parse("{F10}{wait 1}{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 14);
    EXPECT_NE(dowody.find("MATERIALY           │401        │        2.00│        3.00"), std::string::npos) << dowody;
    EXPECT_NE(dowody.find("REPREZENTACJA       │402        │        4.00│        6.00"), std::string::npos) << dowody;
    EXPECT_NE(dowody.find("BEZ RODZAJU KOSZTÓW │           │        1.50│        2.50"), std::string::npos) << dowody;
    EXPECT_NE(kind.find("2024.03.05│K/1       │        4.00│        6.00"), std::string::npos) << kind;
    EXPECT_NE(pozycje.find("MLEKO                         │     2.000│     2.00│     3.00"), std::string::npos) << pozycje;
}

// The item list's search. A digit opens the code field: up to 5 characters
// a goods code however the tree writes it (right-aligned, zero-padded,
// left-aligned), a longer one a barcode of KODY (left- or right-aligned,
// zero-padded or not); the list restarts at the item, and Enter shows its
// days. A code that no listed item has (or a card left out, as the
// packaging card) is "Brak kartoteki". A letter searches by name; a letter
// that matches nothing is not taken.
TEST_F(ZirezuAsortyment, TheItemListFindsByCodeBarcodeAndName) {
    dopisz("S_1/MA1.DBF", {{"KOD", "00012"}, {"NAZWA", "SER ZOLTY"}, {"NUMER", "  1"}, {"VAT", "23"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "123  "}, {"NAZWA", "POR"}, {"NUMER", "  2"}, {"VAT", " 8"}});
    ruch("00012", "20240321", "r", "VEDUV", "1", "20.00", "15.00");
    ruch("123  ", "20240322", "r", "VEDUV", "3", "1.00", "0.50", " 8");
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5901234567890"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "123  "}, {"KOD_K", "     40123455"}});
    struct {
        const char* klawisze;
        const char* widac;
    } przypadki[] = {
        {"1{Enter}", "2024.03.05│"},          // "    1" MLEKO
        {"12{Enter}", "2024.03.21│"},         // "00012"
        {"00123{Enter}", "2024.03.22│"},      // "123  "
        {"5901234567890", "2024.03.21│"},     // a full field ends by itself
        {"40123455{Enter}", "2024.03.22│"},   // right-aligned in KODY
        {"0000040123455", "2024.03.22│"},     // the same barcode zero-padded
        {"se{Enter}", "2024.03.07│"},         // "SER" before "SER ZOLTY"
        {"SER {Enter}", "2024.03.21│"},
        {"SX{Enter}", "2024.03.07│"},         // X not taken
        {"po{Enter}", "2024.03.22│"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.klawisze);
        std::string dni;
        klawisze()
            .parse("{wait 1}2024030120240331{wait 1}")
            .parse(p.klawisze)
            .parse("{wait 1}{Enter}{wait 1}")
            .then([&] { dni = ekran(); })
            .parse("{F10}{wait 1}{F10}{wait 1}{F10}");
        wykonaj(podmenu(6), 4);
        EXPECT_NE(dni.find(p.widac), std::string::npos) << dni;
        EXPECT_TRUE(klawisze().empty());
    }
    struct {
        const char* klawisze;
        const char* kod;
    } nieznane[] = {{"77{Enter}", "77"}, {"2{Enter}", "2"}, {"5901234567891", "5901234567891"}};
    for (const auto& [wpisz, kod] : nieznane) {
        SCOPED_TRACE(kod);
        std::string komunikat;
        klawisze()
            .parse("{wait 1}2024030120240331{wait 1}")
            .parse(wpisz)
            .parse("{wait 1}")
            .then([&] { komunikat = ekran(); })
            .parse("{Enter}{wait 1}{F10}{wait 1}{F10}");
        wykonaj(podmenu(6), 4);
        EXPECT_NE(komunikat.find("Brak kartoteki"), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find(std::string("o kodzie \"") + kod + "\""), std::string::npos) << komunikat;
        EXPECT_TRUE(klawisze().empty());
    }
}

// Enter on a cost kind lists its goods with only their issues of that kind:
// MLEKO went to REPREZENTACJA with 2 pieces (4.00, 6.00) and to MATERIALY
// with 1; CHLEB to no kind.
TEST_F(ZirezuAsortyment, TheGoodsOfACostKind) {
    std::string rodzaj;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}2024030120240331{wait 1}{F10}{wait 1}{Down}{Down}{Enter}{wait 1}")
        .then([&] { rodzaj = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 14);
    EXPECT_NE(rodzaj.find("REPREZENTACJA"), std::string::npos) << rodzaj;
    EXPECT_NE(rodzaj.find("    1│MLEKO                         │     2.000│       4.00│       6.00"), std::string::npos)
        << rodzaj;
    EXPECT_EQ(rodzaj.find("CHLEB"), std::string::npos) << rodzaj;
    EXPECT_NE(rodzaj.find("│       4.00│       6.00"), std::string::npos) << rodzaj;
    EXPECT_TRUE(klawisze().empty());
}

// Settings item 4: a new kind needs a name and an account of 3 to 5 digits
// beginning with 4; an accepted fourth kind becomes record 4.
TEST_F(ZirezuObroty, CostKindRegister) {
    struct {
        const char* konto;
        const char* klawisze;  // a full field moves on by itself
        bool przyjete;
    } przypadki[] = {
        {"401", "401{Enter}", true},
        {"301", "301{Enter}", false},
        {"40", "40{Enter}", false},
        {"40123", "40123", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.konto);
        fs::remove(dir_ / "KOSZTY.DBF");
        tabele_wspolne(chain_, {"KOSZTY"});
        for (const char* n : {"MATERIALY", "USLUGI", "PALIWO"}) dopisz("KOSZTY.DBF", {{"NAZWA", n}, {"KONTO", "401"}});
        klawisze().parse(std::string("{wait 1}{Enter}{wait 1}REMONTY{Enter}") + p.klawisze + "{wait 1}{Enter}{wait 1}{F10}");
        wykonaj(podmenu(9), 4);
        const auto r = rekordy("KOSZTY.DBF", {"NAZWA", "KONTO"});
        ASSERT_EQ(r.size(), p.przyjete ? 4u : 3u);
        EXPECT_EQ(r[0], (Pola{{"NAZWA", "MATERIALY"}, {"KONTO", "401"}}));
        if (p.przyjete) {
            EXPECT_EQ(r[3], (Pola{{"NAZWA", "REMONTY"}, {"KONTO", p.konto}}));
        }
    }
}

// Slow goods against today, with a cut-off 30 days back.
class ZirezuWolne : public ZirezuObroty {
protected:
    static std::string dzien(int wstecz) { return sys::today().plus_days(-wstecz).text(); }
    void SetUp() override {
        ZirezuObroty::SetUp();
        grupa("  1", "NABIAL");
        grupa("  2", "PIECZYWO");
        grupa("  3", "NAPOJE");
        auto k = [&](const char* kod, const char* nazwa, const char* grupa, const char* stan, const char* cena,
                     const std::string& ost, const char* rodzaj = "") {
            dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}, {"ILOSCK2", stan},
                                   {"CENA_D", cena}, {"OST_OPER", ost}, {"RODZAJT", rodzaj}});
        };
        k("    1", "MLEKO", "  1", "10", "2.00", dzien(40));
        k("    2", "SER", "  1", "5", "4.00", dzien(60));
        k("    3", "CHLEB", "  2", "3", "10.00", dzien(1));
        k("    4", "SOK", "  2", "2", "5.00", dzien(5));
        k("    5", "WODA", "  2", "0", "1.00", dzien(90));
        k("    6", "PIWO", "  3", "1", "60.00", "");
        k("    7", "KAUCJA", "  3", "4", "0.50", dzien(90), "O");
        ruch("    1", dzien(40).c_str(), "p", "HURT ", "20", "2.00");
        ruch("    1", dzien(40).c_str(), "r", "VEDUV", "10", "2.00");
        ruch("    2", dzien(100).c_str(), "s", "SPIS ", "5", "4.00");
        ruch("    3", dzien(1).c_str(), "p", "HURT ", "3", "10.00");
        ruch("    4", dzien(5).c_str(), "r", "VEDUV", "1", "5.00");
    }
};

// Item 10 by groups: MLEKO (last delivery 40 days back), SER (only a
// stocktaking 100 days back), PIWO (no operation at all) and the packaging
// card (a goods kind does not matter here) are passive; CHLEB was delivered
// yesterday, SOK sold 5 days back, WODA has no stock.
TEST_F(ZirezuWolne, PassiveGoodsByGroups) {
    std::string grupy, karty;
    klawisze()
        .parse("{wait 1}30{Enter}{wait 1}{Enter}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 10);
    EXPECT_NE(grupy.find("KARTOTEKI \"BIERNE\" - 30 DNI"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  1│NABIAL                  │     2│       40.00│ 39.22"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  3│NAPOJE                  │     2│       62.00│ 60.78"), std::string::npos) << grupy;
    EXPECT_EQ(grupy.find("PIECZYWO"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("│     4│      102.00│ 100%"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO                     │    10    │     2.00│      20.00│       40"),
              std::string::npos)
        << karty;
    EXPECT_NE(karty.find("    2│SER                       │     5    │     4.00│      20.00│       60"),
              std::string::npos)
        << karty;
}

// Enter on a passive card opens its short turnover view; F9 lists the
// row's cards that never had an operation (PIWO, not the packaging card
// with an old one), whose Enter finds no turnover.
TEST_F(ZirezuWolne, PassiveCardsTurnoverAndThoseNeverMoved) {
    std::string widok, bez_ruchu, brak;
    klawisze()
        .parse("{wait 1}30{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}")
        .then([&] { widok = ekran(); })
        .parse("{Esc}{wait 1}{F10}{wait 1}{Down}{Enter}{wait 1}{F9}{wait 1}")
        .then([&] { bez_ruchu = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { brak = ekran(); })
        .parse("{Enter}{wait 1}{F10}{wait 1}{F10}{wait 1}{F10}");
    indeks_obrotow();
    wykonaj(podmenu(6), 10);
    EXPECT_NE(widok.find(" MLEKO "), std::string::npos) << widok;
    EXPECT_NE(widok.find("│    20.000│"), std::string::npos) << widok;
    EXPECT_NE(widok.find("│    10.000│     2.00"), std::string::npos) << widok;
    EXPECT_NE(bez_ruchu.find("PIWO                          │     1    │    60.00│      60.00"), std::string::npos)
        << bez_ruchu;
    EXPECT_EQ(bez_ruchu.find("KAUCJA                        │"), std::string::npos) << bez_ruchu;
    EXPECT_NE(brak.find("Brak obrotów tej kartoteki"), std::string::npos) << brak;
    EXPECT_TRUE(klawisze().empty());
}

// The shop browser's selection 14: MLEKO last sold 40 days back, SER and
// PIWO never sold with an old or no last operation ("BEZ S"); CHLEB never
// sold but was delivered yesterday, the packaging card has a goods kind.
TEST_F(ZirezuWolne, GoodsWithoutSalesFromTheBrowser) {
    std::string grupy, karty;
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
        .parse("30{Enter}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{Esc}");
    wykonaj(podmenu(1), 5);
    EXPECT_NE(grupy.find("MINIMUM 30 DNI BEZ SPRZEDAŻY"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  1│NABIAL                  │     2│       40.00"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  3│NAPOJE                  │     1│       60.00"), std::string::npos) << grupy;
    EXPECT_EQ(grupy.find("PIECZYWO"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("MLEKO                     │    10    │     2.00│      20.00│       40"), std::string::npos)
        << karty;
    EXPECT_NE(karty.find("SER                       │     5    │     4.00│      20.00│    BEZ S"), std::string::npos)
        << karty;
}

// Item 15 on 2024-03-05 above 50.00: a receipt of exactly 50.00 is left
// out; a packaging line (STER "O") does not count in a receipt's amount;
// F7 orders by amount and renumbers; Enter shows the receipt's lines.
TEST_F(ZirezuObroty, PromotionReceipts) {
    tabele_sklepu(chain_, chain_.shops[0], {"HISTORIA"});
    auto linia = [&](const char* data, const char* kasa, const char* paragon, const char* kod, const char* wartosc,
                     const char* ster = "") {
        dopisz("S_1/HISTORIA.DBF", {{"DATA", data}, {"KASA", kasa}, {"PARAGON", paragon}, {"KOD", kod},
                                    {"WARTOSC", wartosc}, {"ILOSC", "1"}, {"CENA", wartosc}, {"STER", ster},
                                    {"GODZINA", "1000"}});
    };
    linia("20240305", "1", "   1", "5900000000001", "30.00");
    linia("20240305", "1", "   1", "5900000000002", "20.00");
    linia("20240305", "1", "   2", "5900000000003", "40.00");
    linia("20240305", "1", "   2", "5900000000004", "15.00");
    linia("20240305", "1", "   2", "5900000000005", "5.00", "O");
    linia("20240305", "2", "   1", "5900000000006", "80.00");
    linia("20240304", "2", "   9", "5900000000007", "100.00");
    std::string lista, wg_kwot, paragon;
    klawisze()
        .parse("{wait 1}20240305{Enter}0005000{Enter}{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F7}{wait 1}")
        .then([&] { wg_kwot = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { paragon = ekran(); })
        .parse("{Esc}{wait 1}{F10}");
    wykonaj(podmenu(6), 15);
    EXPECT_NE(lista.find("   1│   1│      2│     55.00"), std::string::npos) << lista;
    EXPECT_NE(lista.find("   2│   2│      1│     80.00"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("50.00"), std::string::npos) << lista;
    EXPECT_NE(wg_kwot.find("   1│   2│      1│     80.00"), std::string::npos) << wg_kwot;
    EXPECT_NE(paragon.find("5900000000006"), std::string::npos) << paragon;
}

// The day of the promotion receipts starts as today; "-" and "+" move it
// by a day with its weekday shown, never past today.
TEST_F(ZirezuObroty, PromotionReceiptsDayKeys) {
    sys::FrozenClock zegar({{2024, 3, 6}, 10, 0, 0, 0});
    tabele_sklepu(chain_, chain_.shops[0], {"HISTORIA"});
    dopisz("S_1/HISTORIA.DBF", {{"DATA", "20240305"}, {"KASA", "1"}, {"PARAGON", "   7"}, {"KOD", "5900000000001"},
                                {"WARTOSC", "60.00"}, {"ILOSC", "1"}, {"CENA", "60.00"}, {"GODZINA", "1000"}});
    std::string dzis, wczoraj, lista;
    klawisze()
        .parse("{wait 1}")
        .then([&] { dzis = ekran(); })
        .parse("-{wait 1}")
        .then([&] { wczoraj = ekran(); })
        .parse("+++-{Enter}0005000{Enter}{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 15);
    EXPECT_NE(dzis.find("2024.03.06 Środa"), std::string::npos) << dzis;
    EXPECT_NE(wczoraj.find("2024.03.05 Wtorek"), std::string::npos) << wczoraj;
    EXPECT_NE(lista.find(" 2024.03.05 "), std::string::npos) << lista;
    EXPECT_NE(lista.find("   1│   1│      7│     60.00"), std::string::npos) << lista;
    EXPECT_TRUE(klawisze().empty());
}

// The services sold: a service card without turnover in the period is not
// listed; a service's rows sort by quantity on "i".
TEST_F(ZirezuObroty, ServicesSold) {
    karta(" 5000", "USLUGA KSERO", "  1");
    karta(" 5001", "PRANIE", "  1");
    karta("    1", "MLEKO", "  1");
    ruch(" 5000", "20240305", "r", "VEDUV", "10", "0.50");
    ruch(" 5000", "20240306", "r", "VEDUV", "4", "0.50");
    ruch(" 5001", "20240201", "r", "VEDUV", "1", "20.00");
    ruch("    1", "20240305", "r", "VEDUV", "1", "3.00");
    std::string lista, wiersze;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{Enter}{wait 1}i{wait 1}")
        .then([&] { wiersze = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    statistics::STATYS_USLUGI();
    EXPECT_NE(lista.find("USLUGA KSERO                  │    14.000│        7.00"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("PRANIE"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("MLEKO"), std::string::npos) << lista;
    EXPECT_NE(lista.find("│        7.00"), std::string::npos) << lista;
    EXPECT_LT(wiersze.find("2024.03.05│    10.000│     0.50│       5.00"), wiersze.find("2024.03.06│     4.000"))
        << wiersze;
}

}  // namespace
}  // namespace torva::zirezu::testing
