// The delivery analyses over the shops: the control of delivered
// quantities (receipts item 25), the value of deliveries (items 12 and 13
// with all shops), the deposits and buy-back in every shop (item 24 with
// all shops) and the rotation of a goods group in every shop (item 10 with
// all shops).
#include "tests/programs/zirezu_orders_fixture.h"

#include "purchasing/delivery_analyses.h"

namespace torva::zirezu::testing {
namespace {

using core::Decimal;

class ZirezuAnalizyDostaw : public ZirezuZakupy {
protected:
    void dokument(int n, const char* kontr, const char* data, const char* ro, const char* dowod, const char* towary_z,
                  const char* opakow_d = "0", const char* opakow_z = "0") {
        dopisz(sklep(n, "DOWODY.DBF"), {{"KONTRAHENT", kontr}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod},
                                        {"NUMER", std::string("FV/") + dowod}, {"TOWARY_Z", towary_z}, {"OPAKOW_D", opakow_d},
                                        {"OPAKOW_Z", opakow_z}});
    }
    void pozycja(int n, const char* kod, const char* kontr, const char* data, const char* ro, const char* dowod, const char* ilosc,
                 const char* stan) {
        dopisz(sklep(n, ("OB" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"TRESC", kontr}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod}, {"LP", "0001"},
                {"ILOSC", ilosc}, {"STAN", stan}});
    }
};

// The 14-day edges of the mark: the delivered quantity and the stock after
// it, each in days of sales.
TEST(ZnacznikDostawy, FourteenDayEdges) {
    struct Przypadek {
        const char* nazwa;
        const char* ilosc;
        const char* stan;
        const char* dziennie;
        char znak;
    } przypadki[] = {
        {"both at 14 days", "14", "14", "1", '0'},
        {"delivery over 14", "15", "14", "1", '1'},
        {"stock over 14", "14", "15", "1", '2'},
        {"both over 14", "15", "15", "1", '3'},
        {"14.04 days rounds to 14.0", "14.04", "1", "1", '0'},
        {"14.05 days rounds to 14.1", "14.05", "1", "1", '1'},
        {"no daily sales: no mark", "500", "500", "0", '0'},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(purchasing::znacznik_dostawy(*Decimal::parse(p.ilosc), *Decimal::parse(p.stan), *Decimal::parse(p.dziennie)), p.znak)
            << p.nazwa;
}

// Item 25: the shops' receipts of a date, each row's days against the
// rotation window's sales; a row without stock days in the window is not
// marked; the marked row shows in the document's rows.
TEST_F(ZirezuAnalizyDostaw, ControlOfDeliveredQuantities) {
    karta(1, "1", "5900000000001", "MLEKO", "0");
    karta(1, "2", "5900000000002", "SER", "0");
    karta(1, "3", "5900000000003", "NOWOSC", "0");
    for (const char* kod : {"1", "2"}) {
        pozycja(1, kod, "HURT ", "20261126", "p", "000", "20", "20");
        pozycja(1, kod, "VEDUV", "20261209", "r", "000", "14", "6");
    }
    dokument(1, "HURT ", "20261210", "p", "001", "100", "0", "5");
    pozycja(1, "1", "HURT ", "20261210", "p", "001", "15", "21");
    pozycja(1, "2", "HURT ", "20261210", "p", "001", "5", "11");
    pozycja(1, "3", "HURT ", "20261210", "p", "001", "50", "50");
    dokument(2, "HURT ", "20261210", "p", "001", "10");
    pozycja(2, "1", "HURT ", "20261210", "p", "001", "2", "2");
    std::string sklepy, dowody, pozycje;
    klawisze()
        .parse("20261210{wait 1}")
        .then([&] { sklepy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { dowody = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { pozycje = ekran(); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(1), 25);
    EXPECT_NE(sklepy.find(" JEDEN               │         1 │        1 │          1 "), std::string::npos) << sklepy;
    EXPECT_NE(sklepy.find(" DWA                 │         1 │        0 │          0 "), std::string::npos) << sklepy;
    EXPECT_NE(dowody.find(" HURTOWNIA           │FV/001    │    105.00│    3│    1"), std::string::npos) << dowody;
    EXPECT_NE(pozycje.find(" MLEKO                         │   15.000│   15.0│   21.000│   21.0"), std::string::npos) << pozycje;
    EXPECT_NE(pozycje.find(" NOWOSC                        │   50.000│    0.0│   50.000│    0.0"), std::string::npos) << pozycje;
}

// Items 12 with all shops: one supplier's deliveries in every shop whose
// supplier table knows it (a computerised shop without it is left out), and
// every supplier with its shops.
TEST_F(ZirezuAnalizyDostaw, ValueOfDeliveries) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW[2].skomputeryzowany = true;  // shop 3 keeps its own suppliers, without this one
    core::zbuduj_tab_s();
    store::Chain chain;
    store::create_table(dir_ / "S_3", *store::find_table(store::Home::Root, "DOSTAWCA"), chain);
    dokument(1, "HURT ", "20261202", "p", "001", "100");
    dokument(1, "HURT ", "20261203", "p", "002", "0");       // no goods value
    dokument(1, "HURT ", "20261120", "p", "003", "1000");    // before the period
    dokument(2, "HURT ", "20261205", "p", "001", "50.50");
    dokument(3, "HURT ", "20261205", "p", "001", "70");
    std::string jeden, wszyscy;
    klawisze()
        .parse("{Ctrl+F2}2026120120261214{wait 1}")
        .parse("{Enter}{wait 1}")
        .then([&] { jeden = ekran(); })
        .parse("{F10}{F5}{wait 1}")
        .then([&] { wszyscy = ekran(); })
        .parse("{F10}{F10}");
    wykonaj(podmenu(1), 12);
    EXPECT_NE(jeden.find(" SKL01 │     1 │       100.00 "), std::string::npos) << jeden;
    EXPECT_NE(jeden.find(" SKL02 │     1 │        50.50 "), std::string::npos) << jeden;
    EXPECT_EQ(jeden.find(" SKL03 "), std::string::npos) << jeden;
    EXPECT_NE(wszyscy.find(" HURTOWNIA           │     2│       150.50"), std::string::npos) << wszyscy;
}

// Item 24 with all shops: deposits (minus their packaging value) and
// buy-back per shop with the totals; a shop with neither is not listed.
TEST_F(ZirezuAnalizyDostaw, DepositsAndBuyBackInEveryShop) {
    dokument(1, "KAUCJ", "20261202", "r", "001", "0", "-12.50");
    dokument(1, "SKUP ", "20261203", "p", "001", "0", "4");
    dokument(2, "SKUP ", "20261203", "p", "001", "0", "1.50");
    dokument(2, "KAUCJ", "20261130", "r", "001", "0", "-99");  // before the period
    std::string lista;
    klawisze()
        .parse("{Ctrl+F2}2026120120261214{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 24);
    EXPECT_NE(lista.find(" JEDEN               │       12.50│        4.00│       -8.50"), std::string::npos) << lista;
    EXPECT_NE(lista.find(" DWA                 │        0.00│        1.50│        1.50"), std::string::npos) << lista;
    EXPECT_EQ(lista.find(" TRZY "), std::string::npos) << lista;
    EXPECT_NE(lista.find(" RAZEM               │       12.50│        5.50│       -7.00"), std::string::npos) << lista;
}

// Item 10 with all shops: one group's rotation in every shop whose groups
// hold it (a computerised shop's own groups decide, and name the group in
// its goods list); the running totals, the sort by sales and the goods of
// the chosen shop. The same where the registers hold the group's number in
// other forms: shop 3's own register zero-padded, the common one a second
// time left-aligned under another name (one group, named by its first
// record).
class ZirezuRotacjaGrupy : public ZirezuAnalizyDostaw, public ::testing::WithParamInterface<bool> {};

TEST_P(ZirezuRotacjaGrupy, RotationOfAGroupInEveryShop) {
    const bool formy = GetParam();
    auto& r = core::rs();
    r.LISTA_SKLEPOW[1].skomputeryzowany = true;  // own groups without the group
    r.LISTA_SKLEPOW[2].skomputeryzowany = true;  // own groups naming it otherwise
    core::zbuduj_tab_s();
    store::Chain chain;
    for (const char* g : {"", "S_2", "S_3"})
        store::create_table(dir_ / g, *store::find_table(store::Home::Root, "GRUPY"), chain);
    dopisz("GRUPY.DBF", {{"NUMER", "  2"}, {"PELNA_NAZ", "PIECZYWO"}});
    dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"PELNA_NAZ", "NABIAL"}});
    if (formy) dopisz("GRUPY.DBF", {{"NUMER", "1  "}, {"PELNA_NAZ", "MLECZNE"}});
    dopisz(sklep(2, "GRUPY.DBF"), {{"NUMER", "  2"}, {"PELNA_NAZ", "PIECZYWO"}});
    dopisz(sklep(3, "GRUPY.DBF"), {{"NUMER", formy ? "001" : "  1"}, {"PELNA_NAZ", "MLECZARSTWO"}});
    auto towar = [&](int n, const char* kod, const char* nazwa, const char* grupa) {
        dopisz(sklep(n, ("MA" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"NAZWA", nazwa}, {"NUMER", grupa}});
    };
    auto ruch_ceny = [&](int n, const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc,
                         const char* stan, const char* cena) {
        dopisz(sklep(n, ("OB" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"STAN", stan},
                {"CENA_D", cena}});
    };
    // Shop 1: MLEKO sold 10 of 40 at 2.00, SER only in stock; CHLEB of the other group.
    towar(1, "1", "MLEKO", "  1");
    towar(1, "2", "SER", "  1");
    towar(1, "3", "CHLEB", "  2");
    ruch_ceny(1, "1", "20261120", "p", "HURT ", "40", "40", "2.00");
    ruch_ceny(1, "1", "20261205", "r", "VEDUV", "10", "30", "2.00");
    ruch_ceny(1, "2", "20261120", "p", "HURT ", "5", "5", "10.00");
    ruch_ceny(1, "3", "20261205", "r", "VEDUV", "99", "1", "1.00");
    // Shop 2 has cards of the group, but its own groups do not hold it.
    towar(2, "1", "MLEKO", "  1");
    ruch_ceny(2, "1", "20261205", "r", "VEDUV", "7", "1", "2.00");
    // Shop 3: MLEKO sold 15 of 20 at 3.00.
    towar(3, "1", "MLEKO", "  1");
    ruch_ceny(3, "1", "20261120", "p", "HURT ", "20", "20", "3.00");
    ruch_ceny(3, "1", "20261203", "r", "VEDUV", "15", "5", "3.00");
    std::string grupy, sklepy, wg_sprzedazy, towary;
    klawisze()
        .parse("{Ctrl+F2}2026120120261210{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { sklepy = ekran(); })
        .parse("{Right}{wait 1}")
        .then([&] { wg_sprzedazy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { towary = ekran(); })
        .parse("{F10}{F10}");
    wykonaj(podmenu(1), 10);
    // The common groups by name.
    EXPECT_LT(grupy.find(" NABIAL"), grupy.find(" PIECZYWO")) << grupy;
    EXPECT_EQ(grupy.find("MLECZNE"), std::string::npos) << grupy;
    EXPECT_NE(sklepy.find(" ROTACJA TOWARÓW - NABIAL ( 2026.12.01 - 2026.12.10 ) "), std::string::npos) << sklepy;
    EXPECT_NE(sklepy.find(" JEDEN               │        20.00│       110.00│    55.0│    2"), std::string::npos) << sklepy;
    EXPECT_NE(sklepy.find(" TRZY                │        45.00│        15.00│     3.3│    1"), std::string::npos) << sklepy;
    EXPECT_EQ(sklepy.find(" DWA "), std::string::npos) << sklepy;
    EXPECT_NE(sklepy.find(" RAZEM               │        65.00│       125.00│    19.2"), std::string::npos) << sklepy;
    EXPECT_LT(sklepy.find(" JEDEN "), sklepy.find(" TRZY ")) << sklepy;
    EXPECT_NE(sklepy.find("Towary w tym sklepie ←→Koniec i powrót"), std::string::npos) << sklepy;
    EXPECT_LT(wg_sprzedazy.find(" TRZY "), wg_sprzedazy.find(" JEDEN ")) << wg_sprzedazy;
    // Enter on the first row (shop 3 after the sort): its goods under its own group name.
    EXPECT_NE(towary.find("\n" + std::string(20, ' ') + "MLECZARSTWO ( 2026.12.01 - 2026.12.10 )" + std::string(21, ' ') + "\n"),
              std::string::npos)
        << towary;
    EXPECT_NE(towary.find("    1│MLEKO                         │    15.000│     5.000│     45.00│    3.3"), std::string::npos)
        << towary;
}

INSTANTIATE_TEST_SUITE_P(Rejestry, ZirezuRotacjaGrupy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "InOtherForms" : "AsWritten"; });

}  // namespace
}  // namespace torva::zirezu::testing
