// Receipts item 1: the supplier document tables, the documents of a table
// with their offer deviations, the offer review, and a document opened into
// the position editor and registered into its shop.
#include "tests/programs/zirezu_manual_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "core/stock_hook.h"
#include "purchasing/delivery_file.h"
#include "sim/siblings/invoicing_system.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <fstream>
#include <map>

namespace torva::zirezu::testing {
namespace {

using Pola = std::map<std::string, std::string>;
using namespace text::literals;

class ZirezuDowodyDostawcow : public ZirezuDwaSklepy {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{*sys::Date::parse("20260310"), 10, 0, 0});
        stanowisko("AK");
        dwa_sklepy();
        std::filesystem::create_directories(dir_ / "DOWODY");
        tabela_ = "DOWODY/" + *purchasing::nazwa_tabeli_dowodow("HURT1", "20260310") + ".DBF";
        xbase::Table::create(dir_ / tabela_, purchasing::struktura_dowodow_dostawcy()).table->close();
    }
    void TearDown() override {
        zegar_.reset();
        ZirezuDwaSklepy::TearDown();
    }

    // A common card with its barcode and shop 1's retail price.
    void karta(const std::string& kod, const std::string& kasa, const std::string& nazwa, const std::string& cena_d1) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", "23"}, {"CENA_Z", "2.00"},
                          {"CENA_D", cena_d1}, {"CENA_D1", cena_d1}, {"RODZAJT", "T"}, {"JEDNOSTKA", "SZT"},
                          {"NUMER", "1"}});
        dopisz("KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
    }
    // A position of the supplier document FV/1 for shop SKL01.
    std::uint32_t pozycja(const std::string& kod, const std::string& nazwa, const std::string& cena_z,
                          const std::string& cena_d, const std::string& zgodne = "", const std::string& c_oferta = "0",
                          const std::string& czy_v = "D") {
        return dopisz(tabela_, {{"DATA", "20260310"}, {"DOWOD", "FV/1"}, {"DOSTAWCA", "HURT1"}, {"VEDUV", "SKL01"},
                                {"KOD", kod}, {"NAZWA", nazwa}, {"RTOWAR", "T"}, {"CENA_Z", cena_z}, {"CENA_D", cena_d},
                                {"ILOSC", "10"}, {"RO", "+"}, {"VAT", "23"}, {"CZY_V", czy_v}, {"ZGODNE", zgodne},
                                {"C_OFERTA", c_oferta}});
    }
    std::unique_ptr<sys::FrozenClock> zegar_;
    std::string tabela_;
};

// The offer review: F5 lowers a position's price to the cheapest offer of
// any supplier and marks it lowered; F8 strikes another out; the counts of
// open errors follow.
TEST_F(ZirezuDowodyDostawcow, TheOfferReviewLowersAPriceAndStrikesAPositionOut) {
    pozycja("5901234123457", "MLEKO", "3.50", "4.99", "1", "3.20");
    pozycja("5900000000018", "CHLEB", "2.50", "3.99", "1", "2.00");
    dopisz("OD_KOGO.DBF", {{"KOD", "5901234123457"}, {"DOSTAWCA", "OF001"}, {"CENA", "3.20"}});
    dopisz("OD_KOGO.DBF", {{"KOD", "5901234123457"}, {"DOSTAWCA", "OF002"}, {"CENA", "3.00"}});
    bool lista = false, bledy = false;
    klawisze()
        .parse("{Enter}")  // the table's documents
        .then([&] { lista = widac("FV/1") && widac("JEDEN") && widac("Wyższe ceny"); })
        .parse("{F2}")     // the four kinds
        .then([&] { bledy = widac("BŁĘDÓW: 2"); })
        .parse("{Enter}")  // the positions of "Wyższe ceny"
        .parse("{F5}{Down}{F8}{Esc}{Esc}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(bledy);
    const auto w = rekordy(tabela_, {"KOD", "CENA_Z", "SWW"});
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].at("CENA_Z"), "3.00");
    EXPECT_EQ(w[0].at("SWW"), "*");  // the lowered mark, place 11 of 12
    EXPECT_EQ(w[1].at("CENA_Z"), "2.50");
    EXPECT_EQ(w[1].at("SWW"), "*");
    auto t = xbase::Table::open(dir_ / tabela_, {true, true, false}).table;
    t->go(1);
    EXPECT_EQ(t->text(t->field_or_throw("SWW")), "          * ");
    t->go(2);
    EXPECT_EQ(t->text(t->field_or_throw("SWW")), "           *");
}

// A document opened for its shop, its missing retail price filled with F3
// and registered with F2: the turnover rows, the header, the price list,
// the work table's quantities gone and the document off the list.
TEST_F(ZirezuDowodyDostawcow, ADocumentIsRegisteredFromTheEditor) {
    karta("101", "5901234123457", "MLEKO", "5.00");
    karta("102", "5900000000018", "CHLEB", "3.99");
    pozycja("5901234123457", "MLEKO", "3.50", "0");
    pozycja("5900000000018", "CHLEB", "2.50", "3.99");
    bool okno = false;
    klawisze()
        .parse("{Enter}{Enter}")  // the documents, the document
        .then([&] { okno = widac("KOD KRESKOWY TOWARU") && widac("MLEKO"); })
        .parse("{F3}{F2}")
        .parse("{Enter}{Enter}{Enter}")  // the values box, the full number
        .parse("{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(okno) << ekran();
    EXPECT_TRUE(klawisze().empty());
    const auto poz = rekordy(tabela_, {"KOD", "CENA_D", "ILOSC"});
    ASSERT_EQ(poz.size(), 2u);
    EXPECT_EQ(poz[0].at("CENA_D"), "5.00");
    EXPECT_EQ(poz[0].at("ILOSC"), "0.000");
    EXPECT_EQ(poz[1].at("ILOSC"), "0.000");
    const auto ob = rekordy("S_1/OB1.DBF", {"RO", "ILOSC", "CENA_D", "TRESC"});
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[0].at("RO"), "p");
    EXPECT_EQ(ob[0].at("CENA_D"), "5.00");
    EXPECT_EQ(ob[0].at("TRESC"), "HURT");
    const auto dw = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "NUMER", "RO"});
    ASSERT_EQ(dw.size(), 1u);
    EXPECT_EQ(dw[0].at("NUMER"), "FV/1");
    EXPECT_EQ(rekordy("DOSTAWY.DBF", {"KOD"}).size(), 2u);
}

// Two stations on one document: while this station's editor runs, the
// first position stays locked against the other, whatever the editor locks
// and releases on the first and the other positions; it goes when the
// editor ends. A station finding the document held gets the lock dialogue
// and, answering N, no editor.
TEST_F(ZirezuDowodyDostawcow, TheFirstPositionStaysLockedForTheWholeEditor) {
    karta("101", "5901234123457", "MLEKO", "5.00");
    karta("102", "5900000000018", "CHLEB", "3.99");
    pozycja("5901234123457", "MLEKO", "3.50", "0");
    pozycja("5900000000018", "CHLEB", "2.50", "3.99");
    auto druga = xbase::Table::open(dir_ / tabela_).table;
    ASSERT_TRUE(druga);
    ASSERT_EQ(druga->keep_record_lock(1), xbase::LockStatus::Ok);
    klawisze().parse("{Enter}{Enter}{wait 100}N{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_FALSE(widziano("KOD KRESKOWY TOWARU"));
    druga->release_kept_lock(1);

    auto zajety = [&](std::uint32_t n) {
        druga->go(n);
        const bool z = druga->lock_record() == xbase::LockStatus::Busy;
        druga->unlock_all();
        return z;
    };
    bool w_edytorze = false, po_edycjach_1 = false, po_edycjach_2 = true, po_edytorze = true;
    klawisze()
        .parse("{Enter}{Enter}")
        .then([&] { w_edytorze = widac("KOD KRESKOWY TOWARU") && zajety(1); })
        .parse("{Enter}7{Enter}")  // the first position's retail price, then the second's
        .parse("{Enter}8{Enter}")
        .then([&] {
            po_edycjach_1 = zajety(1);
            po_edycjach_2 = zajety(2);
        })
        .parse("{F10}")
        .then([&] { po_edytorze = zajety(1); })
        .parse("{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(w_edytorze) << ekran();
    EXPECT_TRUE(po_edycjach_1);
    EXPECT_FALSE(po_edycjach_2);
    EXPECT_FALSE(po_edytorze);
    const auto poz = rekordy(tabela_, {"CENA_D", "ILOSC"});
    EXPECT_EQ(poz[0].at("CENA_D"), "7.00");
    EXPECT_EQ(poz[1].at("CENA_D"), "8.00");
    EXPECT_EQ(poz[0].at("ILOSC"), "10.000");  // F10 of a supplier document registers nothing
    EXPECT_TRUE(rekordy("S_1/OB1.DBF", {"KOD"}).empty());
}

// F3 fills the retail price of a position without one from the shop's
// price, and leaves a position that has one; a position whose barcode has
// no card is named in " BRAK KARTOTEKI " and left out of the list. F4
// appends a return: the same prices and a negative quantity.
TEST_F(ZirezuDowodyDostawcow, AutomaticRetailPricesAndAReturn) {
    karta("101", "5901234123457", "MLEKO", "5.00");
    karta("102", "5900000000018", "CHLEB", "4.50");
    pozycja("5901234123457", "MLEKO", "3.50", "0");
    pozycja("5900000000018", "CHLEB", "2.50", "3.99");
    pozycja("5900000000025", "NIEZNANY", "1.00", "0");
    klawisze()
        .parse("{Enter}{Enter}")
        .parse("{Esc}")  // the card picker left: the position passed over
        .parse("{F3}{F4}2{Enter}{F10}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    const auto poz = rekordy(tabela_, {"KOD", "CENA_Z", "CENA_D", "ILOSC"});
    ASSERT_EQ(poz.size(), 4u);
    EXPECT_EQ(poz[0].at("CENA_D"), "5.00");
    EXPECT_EQ(poz[1].at("CENA_D"), "3.99");
    EXPECT_EQ(poz[2].at("CENA_D"), "0.00");
    EXPECT_EQ(poz[3], (Pola{{"KOD", "5901234123457"}, {"CENA_Z", "3.50"}, {"CENA_D", "5.00"}, {"ILOSC", "-2.000"}}));
}

// F2 inside the retail price: the item's price in the other shops, changed
// there only when it differs and only in a shop whose deliveries the
// operator may register; a change raises the device flags that are blank
// and sets the shop's column of the common base.
TEST_F(ZirezuDowodyDostawcow, PricesOnTheOtherShops) {
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;  // on the other shop's row
        const char* sklepy_operatora;  // OP_SKL of operator 7, nullptr: no table
        const char* cena_po, *flaga_po, *cena_wspolna_po;
    };
    const Przypadek przypadki[] = {
        {"a new price", "{Enter}6.5{Enter}", nullptr, "6.50", "3", "6.50"},
        {"the same price", "{Enter}6{Enter}", nullptr, "6.00", "", "6.00"},
        // refused before a price is asked
        {"a shop not the operator's", "{Enter}{wait 100}{Esc}", ":1:", "6.00", "", "6.00"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        karta("101", "5901234123457", "MLEKO", "5.00");
        {
            auto t = xbase::Table::open(dir_ / "MA.DBF").table;
            t->go(1);
            t->lock_record();
            core::Decimal::parse("6.00")->to_field(*t, t->field_or_throw("CENA_D2"));
            t->close();
        }
        dopisz("S_2/MA2.DBF", {{"KOD", "101"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}, {"VAT", "23"},
                               {"CENA_Z", "2.00"}, {"CENA_D", "6.00"}, {"K_2", "2"}});
        dopisz("S_2/KODY.DBF", {{"KOD_Z", "101"}, {"KOD_K", "5901234123457"}});
        if (p.sklepy_operatora) {
            xbase::Table::create(dir_ / "OP_SKL.DBF", {{"OPER", 'C', 5, 0}, {"OP_ZIREZU", 'C', 100, 0}}).table->close();
            dopisz("OP_SKL.DBF", {{"OPER", "    7"}, {"OP_ZIREZU", p.sklepy_operatora}});
        }
        pozycja("5901234123457", "MLEKO", "3.50", "0");
        bool lista = false;
        klawisze()
            .parse("{Enter}{Enter}{Enter}{F2}")
            .then([&] { lista = widac("DWA") && widac("6.00"); })
            .parse(p.klawisze)
            .parse("{wait 100}{Esc}{Esc}{F10}{Esc}{Esc}");
        wykonaj(podmenu(1), 1);
        EXPECT_TRUE(klawisze().empty());
        EXPECT_TRUE(lista) << ekran();
        const auto k = rekordy("S_2/MA2.DBF", {"CENA_D", "K_1", "K_2", "K_10"});
        EXPECT_EQ(k[0], (Pola{{"CENA_D", p.cena_po}, {"K_1", p.flaga_po}, {"K_2", "2"}, {"K_10", p.flaga_po}}));
        EXPECT_EQ(rekordy("MA.DBF", {"CENA_D2"})[0].at("CENA_D2"), p.cena_wspolna_po);
    }
}

// The table list: F2 the supplier's margin into DOSTAWCA.MARZA; F4 a new
// date, written into every record with the table renamed, refused when the
// supplier has a table of that date already (both kept); F8 erases after T.
TEST_F(ZirezuDowodyDostawcow, TheTableList) {
    pozycja("5901234123457", "MLEKO", "3.50", "4.99");
    const auto druga = "DOWODY/" + *purchasing::nazwa_tabeli_dowodow("HURT1", "20260312") + ".DBF";
    const auto trzecia = "DOWODY/" + *purchasing::nazwa_tabeli_dowodow("HURT1", "20260311") + ".DBF";
    std::filesystem::copy_file(dir_ / tabela_, dir_ / druga);
    klawisze()
        .parse("{F2}25{Enter}")                 // the first table (the 10th)
        .parse("{F4}20260312{wait 100}{Esc}")  // the 12th is there: refused
        .parse("{F4}20260311")                 // renamed to the 11th (the full field ends the entry)
        .parse("{Down}{F8}T")                   // the 12th erased
        .parse("{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(widziano("Dostawca ma już dowody z dnia") && widziano("Zmiana daty nie zostanie wykonana"));
    bool marza = false;
    for (const auto& d : rekordy("DOSTAWCA.DBF", {"SKROT", "MARZA"})) marza = marza || d == Pola{{"SKROT", "HURT"}, {"MARZA", "25.00"}};
    EXPECT_TRUE(marza);
    EXPECT_FALSE(std::filesystem::exists(dir_ / tabela_));
    EXPECT_FALSE(std::filesystem::exists(dir_ / druga));
    ASSERT_TRUE(std::filesystem::exists(dir_ / trzecia));
    EXPECT_EQ(rekordy(trzecia, {"DATA"})[0].at("DATA"), "20260311");
}

// The purchase-price changes against the supplier's price list: the window
// opens by itself the first time, the changed price is marked, F6 opens it
// again. F8 corrects a row, F7 its barcode, F9 its retail price through
// the margin.
TEST_F(ZirezuDowodyDostawcow, PriceChangesAndTheRowKeys) {
    karta("101", "5901234123457", "MLEKO", "5.00");
    karta("102", "5900000000018", "CHLEB", "3.99");
    dopisz("DOSTAWY.DBF", {{"DOSTAWCA", "HURT"}, {"KOD", "5901234123457"}, {"CENA_Z", "3.00"}, {"CENA_D", "5.00"}});
    pozycja("5901234123457", "MLEKO", "3.50", "5.00");
    pozycja("5900000000018", "CHLEB", "2.00", "3.99");
    bool okno = false, gwiazdka = false, znowu = false;
    klawisze()
        .parse("{Enter}{Enter}{wait 100}")  // the window's tone clears the keys typed ahead
        .then([&] { okno = widac("ROŻNICE CEN ZAKUPU") && widac("3.00") && widac("-0.50") && widac("-5.00"); })
        .parse("{Esc}")
        .then([&] { gwiazdka = widac("3.50*"); })
        .parse("{F6}")
        .then([&] { znowu = widac("ROŻNICE CEN ZAKUPU"); })
        .parse("{Esc}")
        
        .parse("{Down}{F8}{Enter}{Enter}{Enter}12{Enter}{Enter}{Enter}")  // CHLEB: the quantity 12
        .parse("{F7}5900000000022")                                  // its barcode (a full field ends the entry)
        .parse("{F9}50{Enter}")  // margin 50 % of the gross retail price: 2.00 * 100 / (100 - 18.70 - 50)
        .parse("{F10}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(okno);
    EXPECT_TRUE(gwiazdka);
    EXPECT_TRUE(znowu);
    const auto poz = rekordy(tabela_, {"KOD", "ILOSC", "CENA_D"});
    EXPECT_EQ(poz[1], (Pola{{"KOD", "5900000000022"}, {"ILOSC", "12.000"}, {"CENA_D", "6.39"}}));
}

// F5 in the price-change window prints the changes: the supplier, the
// document, the heading, one row per change with its difference and value,
// and their sum.
TEST_F(ZirezuDowodyDostawcow, ThePriceChangePrintout) {
    auto& r = core::rs();
    r.DRUKARKA_PORT = "LPT.OUT";
    r._TRYB = 1;
    r.DRUKARKA_TYP = 2;
    std::ofstream("LPT.OUT");
    karta("101", "5901234123457", "MLEKO", "5.00");
    karta("102", "5900000000018", "CHLEB", "3.99");
    dopisz("DOSTAWY.DBF", {{"DOSTAWCA", "HURT"}, {"KOD", "5901234123457"}, {"CENA_Z", "3.00"}, {"CENA_D", "5.00"}});
    dopisz("DOSTAWY.DBF", {{"DOSTAWCA", "HURT"}, {"KOD", "5900000000018"}, {"CENA_Z", "2.20"}, {"CENA_D", "3.99"}});
    pozycja("5901234123457", "MLEKO", "3.50", "5.00", "", "0", "V");
    pozycja("5900000000018", "CHLEB", "2.00", "3.99", "", "0", "V");
    klawisze()
        .parse("{Enter}{Enter}{wait 100}")  // the window opens by itself
        .parse("{F5}{wait 1}{Esc}{F10}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(f)), {});
    for (const std::string& t : {std::string("DOSTAWCA : HURTOWNIA"), std::string("F-RA VAT FV/1"), std::string("2026.03.10"),
                                 std::string("RÓŻNICE CEN"_mz),
                                 std::string("     KOD               NAZWA            ILOŚĆ   C.DOTYCH.  C.NOWA   RÓŻN.C.   WARTOŚĆ "_mz),
                                 // 10 x (3.00 - 3.50) and 10 x (2.20 - 2.00)
                                 std::string("5901234123457 MLEKO                      10.000      3.00      3.50     -0.50     -5.00"),
                                 std::string("5900000000018 CHLEB                      10.000      2.20      2.00      0.20      2.00"),
                                 std::string("RAZEM       -3.00")})
        EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
}

// A position whose code has no card is named in " BRAK KARTOTEKI " and the
// card picker offers the cards: F7 makes the line's barcode an additional
// barcode of the card, and the position is registered onto that card;
// Enter on a barcode line is refused (the code belongs among the additional
// ones); a line without a barcode takes the card's barcode and name.
TEST_F(ZirezuDowodyDostawcow, ALineWithoutACardThroughTheCardPicker) {
    struct Przypadek {
        const char* nazwa;
        const char* kod_linii;
        const char* klawisze;  // in the picker, then in the editor
        const char* kod_po;    // the line's code afterwards
        bool dodatkowy;        // the line's code joined the card's barcodes
        bool zapisana;         // the position reached the shop
    };
    const Przypadek przypadki[] = {
        // registered with F2: the values box, the full number, no note
        {"F7 on a barcode line", "5900000000025", "{F7}{wait 1}{F2}{Enter}{Enter}{Enter}{F10}", "5900000000025", true,
         true},
        // the message, then the picker left: the position passed over, no editor
        {"Enter on a barcode line", "5900000000025", "{Enter}{wait 1}{Esc}{Esc}{wait 1}{F10}", "5900000000025",
         false, false},
        {"Enter on a line without a barcode", "", "{Enter}{wait 1}{F2}{Enter}{Enter}{Enter}{F10}", "5901234123457",
         false, true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        widziane_.clear();
        karta("101", "5901234123457", "MLEKO", "5.00");
        pozycja(p.kod_linii, "MLEKO UHT", "3.50", "5.00");
        klawisze()
            .parse("{Enter}{Enter}")
            .parse(p.klawisze)
            .parse("{Esc}");
        wykonaj(podmenu(1), 1);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(widziano(" BRAK KARTOTEKI ") && widziano("KOD : " + std::string(p.kod_linii)));
        EXPECT_EQ(widziano("Ten towar posiada kod kreskowy"), !p.zapisana);
        const auto poz = rekordy(tabela_, {"KOD", "NAZWA"});
        EXPECT_EQ(poz[0].at("KOD"), p.kod_po);
        EXPECT_EQ(poz[0].at("NAZWA"), *p.kod_linii ? "MLEKO UHT" : "MLEKO");  // the card's name with its barcode
        bool dodatkowy = false;
        for (const auto& k : rekordy("KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"}))
            dodatkowy = dodatkowy || k == Pola{{"KOD_Z", "101"}, {"KOD_K", "5900000000025"}, {"W_KASIE", "d"}};
        EXPECT_EQ(dodatkowy, p.dodatkowy);
        const auto ob = rekordy("S_1/OB1.DBF", {"ILOSC"});
        EXPECT_EQ(ob.size(), p.zapisana ? 1u : 0u);
    }
}

// With the sibling invoicing system linked, a purchase invoice registered
// from the editor goes on into that system's purchase register: the supplier
// matched by its account, the registration's VAT sums, the numbers and the
// first daily position.
TEST_F(ZirezuDowodyDostawcow, ARegisteredInvoiceReachesTheSiblingsPurchaseRegister) {
    auto& r = core::rs();
    r.DO_FAKTUR = "FAKTURY";
    r.NAZWISKO_OPERATORA = "JAN KOWALSKI";
    sim::SystemFaktur system;
    system.operatorzy = {"JAN KOWALSKI"};
    sim::DostawcaFaktur df;
    df.konto = "201 000 017";
    df.nazwa = "HURTOWNIA SPOZYWCZA";
    df.banki[0] = {"PKO BP", "12 1020 0000 0000 0000 0000 0001"};
    system.dostawcy = {df};
    sim::utworz_system_faktur(dir_ / "FAKTURY", system);
    {
        auto t = xbase::Table::open(dir_ / "DOSTAWCA.DBF").table;
        for (t->go_top(); !t->eof() && core::ALLTRIM(t->text(t->field_or_throw("SKROT"))) != "HURT";) t->skip();
        ASSERT_FALSE(t->eof());
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        t->set_text(t->field_or_throw("KONTO"), "201 000 017");
        t->close();
    }
    karta("101", "5901234123457", "MLEKO", "5.00");
    pozycja("5901234123457", "MLEKO", "3.50", "5.00", "", "0", "V");
    klawisze()
        .parse("{Enter}{Enter}{F2}{Enter}{Enter}{Enter}{F10}")  // registered: values, full number, no note
        // the kind, issue and receipt dates, gross, due date, days, payment, the VAT window, the register
        .parse("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}")
        .parse("{wait 1}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(widziano("Nr pozycji w rejestrze dziennym"));
    // 10 x 3.50 at 23 %
    const auto f = rekordy("FAKTURY/FAKTURY.DBF", {"KONTO", "DATA", "KWOTA", "NUMER", "RODZAJ", "VAT_22", "V_22",
                                                  "POZYCJA", "DATA_OPER", "PELNY_NR"});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], (Pola{{"KONTO", "201 000 017"}, {"DATA", "20260310"}, {"KWOTA", "43.05"}, {"NUMER", "FV/1"},
                          {"RODZAJ", "T"}, {"VAT_22", "35.00"}, {"V_22", "8.05"}, {"POZYCJA", "1"},
                          {"DATA_OPER", "20260310"}, {"PELNY_NR", "FV/1"}}));
}

// From the delivery file to the shop: the file taken in from a medium, the
// document opened for its shop, its missing retail price filled with F3 and
// registered: the known card repriced (flag "3"), the new one made with flag
// "2" on every device, the turnover's running stock, the header's values
// and VAT analysis.
TEST_F(ZirezuDowodyDostawcow, FromTheDeliveryFileToTheShop) {
    std::filesystem::remove(dir_ / tabela_);
    auto& r = core::rs();
    r.LISTA_DYSKOW = {"A:\\"};
    r.DYSKI['A'] = (dir_ / "a").string();
    std::filesystem::create_directories(dir_ / "a");
    std::ofstream(dir_ / "a" / "DOWODY.TXT", std::ios::binary)
        << "HURT1:20260310:5901234123457::MLEKO:T:3.50:0:szt:10:23:FV/7:+:D:SKL01:2:\r\n"
           "HURT1:20260310:5900000000015::CHLEB:T:2.00:3.99:szt:5:23:FV/7:+:D:SKL01:2:\r\n";
    karta("4100", "5901234123457", "MLEKO", "5.00");
    karta("4101", "5900000000015", "CHLEB", "3.99");
    dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}, {"VAT", "23"},
                           {"CENA_Z", "3.00"}, {"CENA_D", "4.50"}, {"ILOSCK2", "20"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5901234123457"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "4001"}, {"DATA", "20260301"}, {"RO", "p"}, {"ILOSC", "20"}, {"CENA_Z", "3.00"},
                           {"CENA_D", "4.50"}, {"TRESC", "HURT"}, {"DOWOD", "  1"}, {"STAN", "20"}});
    klawisze()
        .parse("{Enter}T")                    // the file from drive A, copied
        .parse("{Enter}{Enter}{F3}{F2}")      // the table, the document, prices, registration
        .parse("{Enter}{Enter}{Enter}")       // the values box and the full number
        .parse("{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    const auto karty = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "CENA_D", "ILOSCK2", "K_1", "K_5", "K_10"});
    ASSERT_EQ(karty.size(), 2u);
    EXPECT_EQ(karty[0], (Pola{{"KOD", "4001"}, {"KOD_KASA", "5901234123457"}, {"CENA_D", "5.00"}, {"ILOSCK2", "30.000"},
                              {"K_1", "3"}, {"K_5", "3"}, {"K_10", "3"}}));
    EXPECT_EQ(karty[1], (Pola{{"KOD", "4002"}, {"KOD_KASA", "5900000000015"}, {"CENA_D", "3.99"}, {"ILOSCK2", "5.000"},
                              {"K_1", "2"}, {"K_5", "2"}, {"K_10", "2"}}));
    const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "RO", "ILOSC", "STAN"});
    ASSERT_EQ(ob.size(), 3u);
    EXPECT_EQ(ob[1], (Pola{{"KOD", "4001"}, {"RO", "p"}, {"ILOSC", "10.000"}, {"STAN", "30.000"}}));
    EXPECT_EQ(ob[2], (Pola{{"KOD", "4002"}, {"RO", "p"}, {"ILOSC", "5.000"}, {"STAN", "5.000"}}));
    const auto dw = rekordy("S_1/DOWODY.DBF", {"NUMER", "TOWARY_Z", "TOWARY_D", "KWOTA_22", "VAT_22", "VAT_D"});
    ASSERT_EQ(dw.size(), 1u);
    // 10 x 3.50 + 5 x 2.00 net; 10 x 5.00 + 5 x 3.99 retail, its VAT 69.95 x 23 / 123
    EXPECT_EQ(dw[0], (Pola{{"NUMER", "FV/7"}, {"TOWARY_Z", "45.00"}, {"TOWARY_D", "69.95"}, {"KWOTA_22", "45.00"},
                           {"VAT_22", "10.35"}, {"VAT_D", "13.08"}}));
}

// F5 adds a position from the card the picker gives, with the quantity
// dialog and the card's purchase price and the shop's retail price.
TEST_F(ZirezuDowodyDostawcow, F5AddsAPositionFromACard) {
    karta("101", "5901234123457", "MLEKO", "5.00");
    pozycja("5901234123457", "MLEKO", "3.50", "4.99");
    klawisze()
        .parse("{Enter}{Enter}")
        .parse("{F5}{Enter}")              // the picker: the card on the list
        .parse("3{Enter}{Enter}{Enter}")   // quantity, purchase and retail price
        .parse("{F10}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    const auto poz = rekordy(tabela_, {"KOD", "NAZWA", "ILOSC", "CENA_Z", "CENA_D", "RO", "DOWOD", "VEDUV"});
    ASSERT_EQ(poz.size(), 2u);
    EXPECT_EQ(poz[1], (Pola{{"KOD", "5901234123457"}, {"NAZWA", "MLEKO"}, {"ILOSC", "3.000"}, {"CENA_Z", "2.00"},
                            {"CENA_D", "5.00"}, {"RO", "+"}, {"DOWOD", "FV/1"}, {"VEDUV", "SKL01"}}));
}

}  // namespace
}  // namespace torva::zirezu::testing
