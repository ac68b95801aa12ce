// The stock analyses reached from the menus: the rotation of goods
// (receipts item 10), the document review (items 12, 13), the purchase
// prices (23), the packaging deposits (24), the phone top-ups (30) and their
// settings (parameters item 22), the stock on a date and the cards created
// (statistics items 17, 21), the stocktaking differences and the natural
// losses (stocktaking items 8, 9), the goods outside a margin range (the
// shop browser's selection 9).
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"

#include <tuple>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// Runs the stock analyses through the menus against shop 1's tables in the test tree. Each test
// fills the tables with the fixture's helpers, queues keystrokes with screen captures, and then
// starts the menu item with wykonaj. SetUp registers the station and the single shop, creates the
// shop's tables and the common GRUPY, DOSTAWCA and KOSZTY, and brings DOWODY to the indexing
// stage. dopisz is the one writer: it turns each named field into a number or text by its type,
// and grupa, karta, ruch and dokument fill GRUPY, MA1, OB1 and DOWODY through it. The captured
// screens are searched for whole rows, so column widths and separators in the expected strings
// matter.
class ZirezuAnalizy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("EFGHJK");
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "MA{n}", "KODY", "OB{n}", "DOWODY"}, "SKL01");
        store::upgrade_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "DOWODY"), store::Stage::Indexing,
                             chain, {1, false, false});
        tabele_wspolne(chain, {"GRUPY", "DOSTAWCA", "KOSZTY"});
    }
    // Appends a record to a table of the tree with the fields given as text.
    void dopisz(const fs::path& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        // Each call opens the table, appends one blank record and closes it again, so each helper
        // call leaves the table closed before the next helper or the program opens it.
        auto t = xbase::Table::open(dir_ / plik).table;
        t->append_blank();
        for (auto& [n, v] : pola) {
            // field_or_throw makes a misspelt field name fail the test instead of being skipped;
            // numeric fields ('N') go through std::stod, so their values must parse as numbers
            // such as "2.5", and every other type is written as text.
            const int f = t->field_or_throw(n);
            if (t->fields()[f].type == 'N') t->set_number(f, std::stod(v));
            else t->set_text(f, v);
        }
        t->close();
    }
    // LACZA.DBF as the start-up makes it, with shop 1's record.
    void lacza(const char* kod = "", const char* doladuj = "") {
        // Recreates LACZA.DBF with one record for shop 1 at station KASA7; kod and doladuj fill
        // KOD and DOLADUJ, which the top-up test reads back through pole_lacza.
        auto t = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0},
                                                           {"NAZWA", 'C', 20, 0},
                                                           {"STACJA", 'C', 8, 0},
                                                           {"KOD", 'C', 5, 0},
                                                           {"DOLADUJ", 'C', 5, 0},
                                                           {"AUTOMAT", 'C', 1, 0},
                                                           {"STER", 'C', 1, 0}})
                     .table;
        t->append_blank();
        t->set_text(0, "1");
        t->set_text(1, "JEDEN");
        t->set_text(2, "KASA7");
        t->set_text(3, kod);
        t->set_text(4, doladuj);
        t->close();
    }
    std::string pole_lacza(const char* pole) {
        // Reads the field from LACZA's first record with surrounding blanks trimmed, so a stored "
        // 123" compares equal to "123".
        auto t = xbase::Table::open(dir_ / "LACZA.DBF").table;
        t->go(1);
        return core::ALLTRIM(t->text(t->field_or_throw(pole)));
    }
    void grupa(const char* numer, const char* nazwa) {
        // Group numbers are right-aligned to three characters, as in "  1", and must match the
        // NUMER given to karta.
        dopisz("GRUPY.DBF", {{"NUMER", numer}, {"NAZWA", nazwa}, {"PELNA_NAZ", nazwa}});
    }
    void karta(const char* kod, const char* nazwa, const char* grupa, const char* dostawca = "HURT ") {
        // Card codes are right-aligned to five characters, and the supplier defaults to "HURT "
        // with its trailing blank.
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}, {"DOSTAWCA", dostawca}});
    }
    void ruch(const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc, const char* stan,
              const char* cena = "2", const char* dowod = "") {
        // One OB1 movement. As the tests use it, ro "p" is a receipt and "r" an issue, ilosc is
        // the quantity, and stan is the stock after it. cena fills CENA_D and is 2 unless given,
        // and dowod ties the line to a DOWODY document.
        dopisz("S_1/OB1.DBF", {{"KOD", kod},
                               {"DATA", data},
                               {"RO", ro},
                               {"TRESC", tresc},
                               {"ILOSC", ilosc},
                               {"STAN", stan},
                               {"CENA_D", cena},
                               {"DOWOD", dowod}});
    }
    void dokument(const char* kto, const char* data, const char* ro, const char* dowod, const char* numer,
                  const char* towary, const char* czy_v = "", const char* ster = "") {
        // One DOWODY document: towary goes to TOWARY_D, the value the review lists; czy_v "V"
        // marks a VAT invoice and ster "*" a document the review leaves out.
        dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", kto},
                                  {"DATA", data},
                                  {"RO", ro},
                                  {"DOWOD", dowod},
                                  {"NUMER", numer},
                                  {"TOWARY_D", towary},
                                  {"CZY_V", czy_v},
                                  {"STER", ster}});
    }
};

// Item 10 with the one shop: the period, all groups, the groups' rotation
// with the totals, and a group's cards on Enter ("Brak sp" for stock
// without sales). The tables are closed afterwards.
TEST_F(ZirezuAnalizy, RotationOfTheShopOnItem10) {
    grupa("  1", "NABIAL");
    grupa("  2", "PIECZYWO");
    karta("    1", "MLEKO", "  1");
    karta("    2", "SER", "  1");
    karta("    3", "CHLEB", "  2");
    // The period is March 2024. MLEKO takes 40 at 2 in February and sells 10 in March, leaving 30.
    // SER takes 5 at 10 and never sells, which makes it the "Brak sp" card. CHLEB takes 3 and
    // sells all 3 in March.
    ruch("    1", "20240201", "p", "HURT ", "40", "40");
    ruch("    1", "20240310", "r", "VEDUV", "10", "30");
    ruch("    2", "20240201", "p", "HURT ", "5", "5", "10");
    ruch("    3", "20240201", "p", "HURT ", "3", "3");
    ruch("    3", "20240330", "r", "VEDUV", "3", "0");
    std::string zakres, grupy, karty;
    // The keys type both dates of the period, pass the group choice and open the groups' table,
    // then Enter lists the first group's cards; the two F10 back out.
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { zakres = ekran(); })
        .parse("{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 10);
    EXPECT_NE(zakres.find("ZESTAWIENIE"), std::string::npos) << zakres;
    EXPECT_NE(zakres.find("WG GRUP TOWARÓW"), std::string::npos) << zakres;
    EXPECT_NE(grupy.find("Nazwy grupy towarów"), std::string::npos) << grupy;
    // NABIAL sells 10 at 2 = 20.00 and keeps 30 at 2 plus 5 at 10 = 110.00 in stock; 110 / 20 over
    // the 31 days of March gives 170.5.
    EXPECT_NE(grupy.find("  1│NABIAL                  │       20.00│      110.00│     170.5"), std::string::npos) << grupy;
    // PIECZYWO sold out, so both its stock value and its rotation are zero.
    EXPECT_NE(grupy.find("  2│PIECZYWO                │        6.00│        0.00│       0.0"), std::string::npos) << grupy;
    // The totals are 20 + 6 = 26.00 sold and 110.00 in stock; 110 / 26 × 31 = 131.15, shown as
    // 131.2.
    EXPECT_NE(grupy.find("│       26.00│      110.00│     131.2"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO"), std::string::npos) << karty;
    EXPECT_NE(karty.find("Brak sp"), std::string::npos) << karty;
    EXPECT_EQ(core::obszary().table("MA1"), nullptr);
    EXPECT_EQ(core::obszary().table("OB1"), nullptr);
}

// Items 12 and 13: the documents of a period with a retail value and a
// blank STER (a VAT invoice marked "F-ra "), a document's lines on Enter,
// the goods summed over the documents on F5 (receipts and issues apart); item 13 first asks the
// counterpart and lists only its documents.
TEST_F(ZirezuAnalizy, DocumentReviewOnItems12And13) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "A HURTOWNIA"}});
    karta("    1", "MLEKO", "  1");
    // Of the five documents only FV/1 and S/2 qualify: ZAMIENIONY has STER "*", BEZ WART has value
    // 0 and PO OKRESIE falls in April.
    dokument("HURT ", "20240305", "p", "  1", "FV/1", "20", "V");
    ruch("    1", "20240305", "p", "HURT ", "10", "10", "2", "  1");
    dokument("VEDUV", "20240306", "r", "  2", "S/2", "4");
    ruch("    1", "20240306", "r", "VEDUV", "2", "8", "2", "  2");
    dokument("HURT ", "20240307", "p", "  3", "ZAMIENIONY", "9", "", "*");
    dokument("KOSZT", "20240308", "r", "  4", "BEZ WART", "0");
    dokument("HURT ", "20240405", "p", "  5", "PO OKRESIE", "9");
    std::string lista, pozycje, suma;
    // After the period, Enter opens FV/1's lines, F10 returns to the list, and F5 shows the goods
    // summed over the listed documents.
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { pozycje = ekran(); })
        .parse("{F10}{wait 1}{F5}{wait 1}")
        .then([&] { suma = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 12);
    EXPECT_NE(lista.find("OPERACJE W OKREŚLONYM CZASIE"), std::string::npos) << lista;
    // FV/1 is a receipt, so its 20.00 stands in the first value column and CZY_V "V" prints "F-ra
    // ". S/2 is an issue, so its 4.00 stands in the second column and the type column is blank.
    EXPECT_NE(lista.find("p│2024.03.05│HURT │F-ra │FV/1      │      20.00│       0.00│"), std::string::npos) << lista;
    EXPECT_NE(lista.find("r│2024.03.06│VEDUV│     │S/2       │       0.00│       4.00│"), std::string::npos) << lista;
    for (const char* nie : {"ZAMIENIONY", "BEZ WART", "PO OKRESIE"}) EXPECT_EQ(lista.find(nie), std::string::npos) << nie;
    EXPECT_NE(pozycje.find("    1│MLEKO                       │    10.000│     0.00│     2.00│     20.00"),
              std::string::npos)
        << pozycje;
    // The summary pairs MLEKO's 10 received with the 2 issued, valued at 10 × 2 = 20.00 and 2 × 2
    // = 4.00.
    EXPECT_NE(suma.find("    1│MLEKO                   │    10.000│     2.000│     20.00│      4.00"), std::string::npos) << suma;

    std::string kontrahenci;
    // Item 13 shows the DOSTAWCA list first, and Enter takes its first entry, HURT, before the
    // period is typed. The issue S/2 to VEDUV must then be absent.
    klawisze()
        .parse("{wait 1}")
        .then([&] { kontrahenci = ekran(); })
        .parse("{Enter}{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 13);
    EXPECT_NE(kontrahenci.find("A HURTOWNIA"), std::string::npos) << kontrahenci;
    EXPECT_NE(lista.find("OPERACJE Z OKREŚLONYM KONTRAHENTEM"), std::string::npos) << lista;
    EXPECT_NE(lista.find("FV/1"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("S/2"), std::string::npos) << lista;
}

// Statistics item 17: the stock on a typed date by groups, the group's
// share, its cards on Enter.
TEST_F(ZirezuAnalizy, StockOnADateOnStatisticsItem17) {
    core::oznacz_lacznosc(0);
    grupa("  1", "NABIAL");
    grupa("  2", "PIECZYWO");
    karta("    1", "MLEKO", "  1");
    karta("    2", "CHLEB", "  2");
    // On 2024-03-15 MLEKO still holds 10 at 3 = 30.00, since its sale of 5 falls on 03-20, and
    // CHLEB holds 10 at 1 = 10.00. The shares are 30/40 = 75% and 10/40 = 25%.
    ruch("    1", "20240301", "p", "HURT ", "10", "10", "3");
    ruch("    1", "20240320", "r", "VEDUV", "5", "5", "3");
    ruch("    2", "20240301", "p", "HURT ", "10", "10", "1");
    std::string grupy, karty;
    // The typed date is confirmed with Enter, a further Enter and F2 reach the groups' table, and
    // Enter opens the first group's cards.
    klawisze()
        .parse("{wait 1}20240315{Enter}{wait 1}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 17);
    EXPECT_NE(grupy.find("STAN NA DZIEŃ 2024.03.15"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("NABIAL                  │         30.00│  75.00"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("PIECZYWO                │         10.00│  25.00"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("│         40.00│ 100.00"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO                         │     10.000│     3.00│       30.00"), std::string::npos)
        << karty;
    EXPECT_FALSE(core::rs().ODCZYT_KAS.lista);
}

// Stocktaking items 8 and 9: the differences by groups with a group's cards;
// a loss group typed on the empty line.
TEST_F(ZirezuAnalizy, StocktakingDifferencesAndLossGroups) {
    core::oznacz_lacznosc(0);
    grupa("  1", "NABIAL");
    // MLEKO has ILOSCK1 5 and ILOSCP2 3 at CENA_ID 2, shown as 5, 3 and 3 − 5 = −2, valued −4.00.
    // NIC has no quantities and must not appear among the cards.
    dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"NUMER", "  1"}, {"ILOSCK1", "5"}, {"ILOSCP2", "3"},
                           {"CENA_ID", "2"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "    2"}, {"NAZWA", "NIC"}, {"NUMER", "  1"}});
    std::string grupy, karty;
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(3), 8);
    // The group row counts one differing card and carries its −4.00.
    EXPECT_NE(grupy.find("  1│NABIAL                  │    1│      -4.00"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO                         │    5.000│    3.000│   -2.000│    -4.00"),
              std::string::npos)
        << karty;
    EXPECT_EQ(karty.find("│NIC"), std::string::npos) << karty;

    std::string lista;
    // Enter on the empty line of item 9 opens a new loss group. WARZYWA is typed as the name and
    // 0025000 as the percent, which is shown as 2.5000 and saved as UBYTKI's single record.
    klawisze()
        .parse("{wait 1}{Enter}{wait 1}WARZYWA{Enter}0025000{Enter}{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(3), 9);
    EXPECT_NE(lista.find("UBYTKI NATURALNE"), std::string::npos) << lista;
    EXPECT_NE(lista.find("WARZYWA             │   2.5000"), std::string::npos) << lista;
    auto u = xbase::Table::open(dir_ / "S_1/UBYTKI.DBF").table;
    EXPECT_EQ(u->record_count(), 1u);
}

// Receipts item 30 over the shops, and the settings of parameters item 22:
// a record held by a station talking to the shop is not written and that
// station is named; a free one takes the code.
TEST_F(ZirezuAnalizy, PhoneTopUps) {
    // The movements counted here belong to card "  123", the code in LACZA's KOD. Within March 20
    // were received and 5 sold, while the April sale lies outside, so the row reads 5, 20 and 5 −
    // 20 = −15.
    lacza("  123", "HURT ");
    ruch("  123", "20240305", "p", "HURT ", "20", "20");
    ruch("  123", "20240306", "r", "VEDUV", "5", "15");
    ruch("  123", "20240406", "r", "VEDUV", "5", "10");
    std::string lista;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 30);
    EXPECT_NE(lista.find("OPERACJE DOŁADOWAŃ TELEFONÓW"), std::string::npos) << lista;
    EXPECT_NE(lista.find("JEDEN               │       5.000│      20.000│     -15.000"), std::string::npos) << lista;

    std::string komunikat;
    {
        auto inna = xbase::Table::open(dir_ / "LACZA.DBF").table;  // another station talks to the shop
        inna->go(1);
        // While this handle holds record 1, item 22 must name KASA7, that record's STACJA, and
        // leave KOD as it was.
        ASSERT_EQ(inna->lock_record(), xbase::LockStatus::Ok);
        // The screen is captured right after 00777 is typed, where the message about the station
        // is expected.
        klawisze()
            .parse("{wait 1}{Enter}{wait 1}{Esc}{wait 1}00777{wait 1}")
            .then([&] { komunikat = ekran(); })
            .parse("{Enter}{wait 1}{F10}");
        wykonaj(podmenu(9), 22);
    }
    EXPECT_NE(komunikat.find("Sklep połączony ze stacją KASA7"), std::string::npos) << komunikat;
    EXPECT_EQ(pole_lacza("KOD"), "123");
    // Once the block has ended, the same keys without the extra Enter save 00777 in KOD, and
    // DOLADUJ reads back trimmed as HURT.
    klawisze().parse("{wait 1}{Enter}{wait 1}{Esc}{wait 1}00777{wait 1}{F10}");
    wykonaj(podmenu(9), 22);
    EXPECT_EQ(pole_lacza("KOD"), "00777");
    EXPECT_EQ(pole_lacza("DOLADUJ"), "HURT");
}

// Receipts item 24: the days of deposits and buy-back and the period's items.
TEST_F(ZirezuAnalizy, PackagingDepositsOnItem24) {
    karta("    9", "BUTELKA", "  1");
    // KAUCJ's −4 appears as 4.00 deposited with a day balance of −4.00 on 03-01, and SKUP's 2.5 as
    // 2.50 bought back on 03-02.
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "KAUCJ"}, {"DATA", "20240301"}, {"RO", "r"}, {"OPAKOW_D", "-4"}});
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "SKUP "}, {"DATA", "20240302"}, {"RO", "r"}, {"OPAKOW_D", "2.5"}});
    // BUTELKA at 0.50: the −8 KAUCJ line reads as 8 deposited worth 4.00 and the 5 SKUP line as 5
    // bought back worth 2.50, a balance of 2.50 − 4.00 = −1.50.
    ruch("    9", "20240301", "r", "KAUCJ", "-8", "8", "0.5");
    ruch("    9", "20240302", "r", "SKUP ", "5", "3", "0.5");
    std::string dni, pozycje;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { dni = ekran(); })
        .parse("{F2}{wait 1}")
        .then([&] { pozycje = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 24);
    EXPECT_NE(dni.find("2024.03.01│        4.00│        0.00│       -4.00"), std::string::npos) << dni;
    EXPECT_NE(dni.find("2024.03.02│        0.00│        2.50│        2.50"), std::string::npos) << dni;
    EXPECT_NE(pozycje.find("BUTELKA             │   0.50│       8│    4.00│       5│    2.50│   -1.50"),
              std::string::npos)
        << pozycje;
}

// Receipts item 23: all groups, a card, its purchase prices since 45 days back.
TEST_F(ZirezuAnalizy, PurchasePricesOnItem23) {
    core::oznacz_lacznosc(0);
    dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}});
    karta("    1", "MLEKO", "  1");
    // Dates are counted back from today, so on any run the 45-day window keeps the price from 3
    // days ago (1.23) and drops the one from 60 days ago (9.87).
    const std::string d = sys::today().plus_days(-3).text(), dawno = sys::today().plus_days(-60).text();
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", d}, {"RO", "p"}, {"TRESC", "HURT "}, {"ILOSC", "5"}, {"CENA_Z", "1.23"}});
    dopisz("S_1/OB1.DBF",
           {{"KOD", "    1"}, {"DATA", dawno}, {"RO", "p"}, {"TRESC", "HURT "}, {"ILOSC", "5"}, {"CENA_Z", "9.87"}});
    std::string ceny;
    // F2 takes all groups and Enter opens the card's prices; the three F10 back out of each level.
    klawisze()
        .parse("{wait 1}{F2}{wait 1}{Enter}{wait 1}")
        .then([&] { ceny = ekran(); })
        .parse("{F10}{wait 1}{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 23);
    EXPECT_NE(ceny.find("MLEKO                 │HURTOWNIA           │     1.23│"), std::string::npos) << ceny;
    EXPECT_EQ(ceny.find("9.87"), std::string::npos) << ceny;
}

// Statistics item 21 (a computerised shop): the cards created in a period by
// group, the operator of the highlighted card below.
TEST_F(ZirezuAnalizy, CardsCreatedOnStatisticsItem21) {
    auto& r = core::rs();
    // Item 21 is tested for a computerised shop: the shop list is rebuilt with the flag set, the
    // work areas are renewed, and MA1 is upgraded with the same flag in the chain and in the shop
    // record.
    r.LISTA_SKLEPOW[0].skomputeryzowany = true;
    core::zbuduj_tab_s();
    // The shop gets its own copy of GRUPY before the upgrade; once NABIAL has been added to the
    // common GRUPY, the copy is replaced so that it holds NABIAL too.
    fs::copy_file(dir_ / "GRUPY.DBF", dir_ / "S_1/GRUPY.DBF");
    {
        auto t = xbase::Table::create(dir_ / "S_1/OPERATOR.DBF", {{"NAZWISKO", 'C', 26, 0}}).table;
        t->append_blank();
        t->set_text(0, "ADAM NOWAK");
        t->close();
    }
    store::Chain chain;
    chain.shops = {{1, true, false}};
    core::nowe_obszary();
    store::upgrade_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "MA{n}"), store::Stage::Indexing, chain,
                         {1, true, false});
    grupa("  1", "NABIAL");
    fs::remove(dir_ / "S_1/GRUPY.DBF");
    fs::copy_file(dir_ / "GRUPY.DBF", dir_ / "S_1/GRUPY.DBF");
    // KIEDY holds the creation date 2024-03-05 followed by one more byte. The date falls in the
    // typed March period, so NABIAL counts one card.
    dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"NUMER", "  1"}, {"KIEDY", std::string("20240305") + char(1)}});
    std::string grupy, karty;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}{Enter}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(6), 21);
    EXPECT_NE(grupy.find("NABIAL                  │          1"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO                         │2024.03.05"), std::string::npos) << karty;
    // The operator line is filled from OPERATOR.DBF's only record.
    EXPECT_NE(karty.find("Operator: ADAM NOWAK"), std::string::npos) << karty;
}

// Stocktaking item 9, F5: the unassigned groups first, then the settlement of
// a typed period with a card of no group named; F4 the cards whose group is
// missing.
TEST_F(ZirezuAnalizy, NaturalLossesSettlementOnStocktakingItem9) {
    core::oznacz_lacznosc(0);
    store::Chain chain;
    chain.shops = {{1, false, false}};
    // UBYTKI is created here and given the WARZYWA loss group at 2.5%. Common group 1 carries
    // PELNA_NAZ WARZYWA and a STER1 byte, while CHEMIA is expected among the unassigned groups.
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "UBYTKI"), chain, {1, false, false});
    dopisz("S_1/UBYTKI.DBF", {{"NAZWA", "WARZYWA"}, {"PROCENT", "2.5"}});
    dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"PELNA_NAZ", "WARZYWA"}, {"STER1", std::string(1, char(1))}});
    grupa("  2", "CHEMIA");
    karta("    1", "MARCHEW", "  1");
    // ZAGINIONA names group 99, which GRUPY lacks, so it is the one card F4 lists. BEZ GRUPY has a
    // blank group and a March sale, which leads to the message naming code 3.
    karta("    2", "ZAGINIONA", " 99");
    karta("    3", "BEZ GRUPY", "   ");
    // MARCHEW sells 10 at 3 = 30.00 in March, and 2.5% of that gives the 0.75 loss.
    ruch("    1", "20240305", "r", "VEDUV", "10", "0", "3");
    ruch("    3", "20240305", "r", "VEDUV", "1", "0", "3");
    std::string nie_przydzielone, komunikat, rozliczenie, brak;
    // F5 shows the unassigned groups, and Enter leads on to the period, after which the message
    // about card 3 is captured. Enter then shows the settlement, F10 leaves it, and F4 lists the
    // cards of missing groups.
    klawisze()
        .parse("{wait 1}{F5}{wait 1}")
        .then([&] { nie_przydzielone = ekran(); })
        .parse("{Enter}{wait 1}2024030120240331{wait 1}")
        .then([&] { komunikat = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { rozliczenie = ekran(); })
        .parse("{F10}{wait 1}{F4}{wait 1}")
        .then([&] { brak = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(3), 9);
    EXPECT_NE(nie_przydzielone.find("GRUPY NIE PRZYDZIELONE"), std::string::npos) << nie_przydzielone;
    EXPECT_NE(nie_przydzielone.find("CHEMIA"), std::string::npos) << nie_przydzielone;
    EXPECT_NE(komunikat.find("KARTOTEKA O KODZIE 3"), std::string::npos) << komunikat;
    EXPECT_NE(komunikat.find("BRAK PRZYPISANIA DO GRUPY TOWAROWEJ."), std::string::npos) << komunikat;
    EXPECT_NE(rozliczenie.find("WARZYWA             │  2.5000│       30.00│       0.75"), std::string::npos) << rozliczenie;
    EXPECT_NE(brak.find("ZAGINIONA"), std::string::npos) << brak;
    EXPECT_EQ(brak.find("MARCHEW"), std::string::npos) << brak;
}

// The shop browser's selection 9: the goods outside a margin range (a card
// with no stock never listed), the count below.
TEST_F(ZirezuAnalizy, GoodsOutsideTheMarginRangeFromTheBrowser) {
    // All four cards sell at 10 with VAT 0. TANI buys at 9, DROGI at 5, SREDNI at 7, and PUSTY at
    // 9 with no stock in ILOSCK2.
    for (auto [kod, nazwa, zakup, ilosc] : {std::tuple{"    1", "TANI", "9", "5"}, std::tuple{"    2", "DROGI", "5", "5"},
                                            std::tuple{"    3", "SREDNI", "7", "5"}, std::tuple{"    4", "PUSTY", "9", "0"}})
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", "  1"}, {"VAT", "0"}, {"CENA_Z", zakup},
                               {"CENA_D", "10"}, {"ILOSCK2", ilosc}});
    std::string lista;
    // Eight Downs reach selection 9 of the browser's list, 002000 and 004000 are typed as the
    // limits 20.00% and 40.00%, and Down with Enter takes the second choice of the next prompt.
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}002000{Enter}004000{Enter}{wait 1}{Down}{Enter}{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{Esc}");
    wykonaj(podmenu(1), 5);
    EXPECT_NE(lista.find("TOWARY POZA ZAKRESEM MARŻY (20.00%-40.00%)"), std::string::npos) << lista;
    EXPECT_NE(lista.find("    1│TANI                          │    5.000│    9.00│   10.00│   10.00"), std::string::npos)
        << lista;
    EXPECT_NE(lista.find("DROGI"), std::string::npos) << lista;
    // The expected list fits a margin taken on the selling price: SREDNI's (10 − 7) / 10 = 30%
    // lies in the range, TANI's 10% lies below it and DROGI's 50% above it.
    EXPECT_EQ(lista.find("SREDNI"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("PUSTY"), std::string::npos) << lista;
    // Two of the four cards are listed, and PUSTY counts among the four though it is never shown.
    EXPECT_NE(lista.find("Kartotek z zadanego zakresu: 2/4"), std::string::npos) << lista;
}

}  // namespace
}  // namespace torva::zirezu::testing
