// Receipts items 2 and 3: receipts and issues typed by hand. The look-back
// over the counterpart's documents, a new document's date, an issue to a
// press supplier, a new receipt registered end to end, a document moved to
// another date, and a position whose card another process holds.
#include "tests/programs/full_disk.h"
#include "tests/programs/zirezu_manual_fixture.h"

#include "devices/tool_files.h"
#include "sys/clock.h"
#include "tests/sys/https_server.h"
#include "tests/tree_check/tree_check.h"

#include <cstdlib>

namespace torva::zirezu::testing {
namespace {

using Pola = std::map<std::string, std::string>;
using core::Decimal;

// The look-back: a receipt registered 25 days ago is offered again only when
// the firm is "Morvela Sp."; one of 20 days ago always is.
TEST_F(ZirezuDokumentyReczne, TheLookBackOffersRecentDocuments) {
    struct Przypadek {
        const char* firma;
        const char* data;
        bool oferowany;
    };
    const Przypadek przypadki[] = {
        {"FIRMA TESTOWA", "20261118", false},
        {"Morvela Sp. z o.o.", "20261118", true},
        {"FIRMA TESTOWA", "20261123", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.firma) + " " + p.data);
        TearDown();
        SetUp();
        core::rs().FIRMA = p.firma;
        naglowek("HURT", p.data, "p", "  1", "FV/5", "D");
        std::string e;
        klawisze().parse("{Enter}{Enter}{wait 1}").then([&] { e = ekran(); });
        klawisze().parse(p.oferowany ? "{F10}{Esc}" : "{Esc}");
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty());
        const std::string pokaz = std::string(p.data).substr(0, 4) + "." + std::string(p.data).substr(4, 2) + "." +
                                  std::string(p.data).substr(6, 2);
        EXPECT_EQ(e.find(pokaz) != std::string::npos && e.find("FV/5") != std::string::npos, p.oferowany) << e;
    }
}

// A new document's date may lie at most 21 days back, whatever the firm: a
// refused date keeps the entry on the date.
TEST_F(ZirezuDokumentyReczne, ANewDocumentDateAtMost21DaysBack) {
    struct Przypadek {
        const char* firma;
        const char* data;
        bool przyjeta;
    };
    const Przypadek przypadki[] = {
        {"FIRMA TESTOWA", "20261122", true},
        {"FIRMA TESTOWA", "20261121", false},
        {"Morvela Sp. z o.o.", "20261121", false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.firma) + " " + p.data);
        TearDown();
        SetUp();
        core::rs().FIRMA = p.firma;
        std::string e;
        klawisze().parse("{Enter}{Enter}").parse(p.data).parse("{wait 1}").then([&] { e = ekran(); }).parse("{Esc}");
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty());
        EXPECT_EQ(e.find("Wpisz prawidłowy numer dokumentu") != std::string::npos, p.przyjeta) << e;
        EXPECT_EQ(e.find("Wpisz prawidłową datę dostawy") != std::string::npos, !p.przyjeta) << e;
        EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"NUMER"}).empty());
    }
}

// A press supplier: an issue to it is refused before anything is asked; a
// receipt from it goes on to the date.
TEST_F(ZirezuDokumentyReczne, AnIssueToAPressSupplierIsRefused) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "RUCH1"}, {"SKROT_2", "PRASA"}, {"NAZWA", "KOLPORTER PRASY"}});
    struct Przypadek {
        int pozycja;
        bool odmowa;
    };
    for (const Przypadek& p : {Przypadek{3, true}, Przypadek{2, false}}) {
        SCOPED_TRACE(p.pozycja);
        widziane_.clear();
        // HURTOWNIA, INWENTARYZACJA, KOLPORTER PRASY, ... in name order
        klawisze().parse("{Enter}{Down}{Down}{Enter}{wait 1}{Esc}");
        wykonaj(podmenu(1), p.pozycja);
        EXPECT_TRUE(klawisze().empty());
        EXPECT_EQ(widziano("Zwroty prasy należy") && widziano("rejestrować w przychodach"), p.odmowa);
        EXPECT_EQ(widziano("Wpisz prawidłową datę"), !p.odmowa);
    }
}

// A new receipt typed in: its first position is asked at once, then it is
// registered with F2: the card's stock, price and register flags, the
// turnover row with its running stock, the header, and the receipt note.
TEST_F(ZirezuDokumentyReczne, ANewReceiptIsRegistered) {
    drukarka();
    karta("4100", "4001", "5901234123457", "MLEKO", "20");
    bool pierwsza = false;
    klawisze()
        .parse("{Enter}{Enter}")          // the shop, the counterpart
        .parse("20261212FV/1{Enter}")     // the date, the number
        .parse("{Enter}")                 // " DOWÓD DOST. "
        .then([&] { pierwsza = widac("KOD KRESKOWY TOWARU") || widac("NAZWA TOWARU"); })
        .parse("{Enter}")                 // the picker: the card
        .parse("3{Enter}{Enter}5.5{Enter}")  // quantity, purchase price, new retail price
        .parse("{F2}{Enter}{Enter}{Enter}")  // the values box, the full number
        .parse("{Enter}{Down}{Enter}");      // one copy of the note
    wykonaj(podmenu(1), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(pierwsza);
    const auto karty = rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2", "CENA_D", "CENA_Z", "K_1", "K_10"});
    ASSERT_EQ(karty.size(), 1u);
    EXPECT_EQ(karty[0], (Pola{{"KOD", "4001"}, {"ILOSCK2", "23.000"}, {"CENA_D", "5.50"}, {"CENA_Z", "2.00"},
                              {"K_1", "3"}, {"K_10", "3"}}));
    const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "DATA", "RO", "TRESC", "ILOSC", "CENA_D", "STAN"});
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[1], (Pola{{"KOD", "4001"}, {"DATA", "20261212"}, {"RO", "p"}, {"TRESC", "HURT"}, {"ILOSC", "3.000"},
                           {"CENA_D", "5.50"}, {"STAN", "23.000"}}));
    const auto dw = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "NUMER", "CZY_V", "TOWARY_Z", "TOWARY_D"});
    ASSERT_EQ(dw.size(), 1u);
    EXPECT_EQ(dw[0], (Pola{{"KONTRAHENT", "HURT"}, {"DATA", "20261212"}, {"RO", "p"}, {"NUMER", "FV/1"},
                           {"CZY_V", "D"}, {"TOWARY_Z", "6.00"}, {"TOWARY_D", "16.50"}}));
    const std::string nota = wydruk();
    EXPECT_NE(nota.find("FV/1"), std::string::npos) << nota;
    EXPECT_NE(nota.find("MLEKO"), std::string::npos) << nota;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "_AB.DBF"));
}

// Leaving the first position's picker ends the screen with nothing written.
TEST_F(ZirezuDokumentyReczne, ACancelledFirstPositionWritesNothing) {
    karta("4100", "4001", "5901234123457", "MLEKO", "20");
    for (const char* wyjscie : {"{Esc}", "{Enter}{Esc}"}) {  // the picker, the quantity dialog
        SCOPED_TRACE(wyjscie);
        widziane_.clear();
        klawisze().parse("{Enter}{Enter}20261212FV/1{Enter}{Enter}").parse(wyjscie);
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_FALSE(widziano("DOKUMENT W CENACH ZAKUPU"));
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD"}).size(), 1u);
        EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"NUMER"}).empty());
    }
}

// F2 on the look-back list reopens a registered receipt: its turnover rows
// become the positions, F8 corrects a quantity and F10 registers the
// correction: the row, the card's stock and the running stock after it.
TEST_F(ZirezuDokumentyReczne, AReopenedReceiptIsCorrected) {
    karta("4100", "4001", "5901234123457", "MLEKO", "20");
    wiersz("4001", "20261205", "r", "VEDUV", "", "5", "15");
    naglowek("HURT", "20261201", "p", "  1", "FV/5", "D");
    {
        auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF").table;
        t->go(1);
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        Decimal(15, 0).to_field(*t, t->field_or_throw("ILOSCK2"));
        t->close();
    }
    bool pozycja = false;
    klawisze()
        .parse("{Enter}{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { pozycja = widac("MLEKO") && widac("20.000"); })
        .parse("{F8}{Enter}{Enter}{Enter}12{Enter}{Enter}{Enter}")  // name, VAT, kind, quantity 12, prices
        .parse("{F10}{Enter}{Enter}{Enter}{F10}");                   // registered: values, full number, no note
    wykonaj(podmenu(1), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(pozycja);
    const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "DATA", "RO", "ILOSC", "STAN"});
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[0], (Pola{{"KOD", "4001"}, {"DATA", "20261201"}, {"RO", "p"}, {"ILOSC", "12.000"}, {"STAN", "12.000"}}));
    EXPECT_EQ(ob[1].at("STAN"), "7.000");
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCK2"})[0].at("ILOSCK2"), "7.000");
    const auto dw = rekordy("S_1/DOWODY.DBF", {"NUMER", "TOWARY_Z"});
    ASSERT_EQ(dw.size(), 1u);
    EXPECT_EQ(dw[0], (Pola{{"NUMER", "FV/5"}, {"TOWARY_Z", "24.00"}}));
}

// F8 on a registered receipt moves it to another date: its turnover rows
// follow with the next sequence number of that date, the header takes the
// date, number and kind, and every row's running stock equals a recount.
TEST_F(ZirezuDokumentyReczne, AMovedDocumentKeepsTheRunningStockEqualToARecount) {
    struct Przypadek {
        const char* nazwa;
        const char* nowa;
        const char* do_dokumentu;  // the list stands on its last row, in date order
    } przypadki[] = {{"moved back before a sale", "20261202", ""}, {"moved on past a sale", "20261207", "{Up}"}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        karta("4100", "4001", "5901234123457", "MLEKO", "10", false);
        karta("4101", "4002", "5900000000018", "CHLEB", "3", false);
        wiersz("4001", "20261201", "p", "HURT", "  1", "10", "10");
        wiersz("4001", "20261203", "r", "VEDUV", "", "3", "7");
        wiersz("4001", "20261205", "p", "HURT", "  1", "5", "12");
        wiersz("4002", "20261205", "p", "HURT", "  1", "4", "4");
        wiersz("4001", "20261206", "r", "VEDUV", "", "2", "10");
        wiersz("4002", "20261206", "r", "VEDUV", "", "1", "3");
        naglowek("HURT", "20261201", "p", "  1", "FV/8", "D");
        naglowek("HURT", "20261205", "p", "  1", "FV/9", "D");
        // a document of the new date already: the next number there is 2
        naglowek("HURT", p.nowa, "p", "  1", "FV/3", "D");
        std::string lista;
        klawisze()
            .parse("{Enter}{Enter}{wait 1}")
            .then([&] { lista = ekran(); })
            .parse(p.do_dokumentu)
            .parse("{F8}")              // FV/9
            .parse(p.nowa)              // the date (a full field ends it)
            .parse("{End}A{Enter}")     // the number FV/9A, then the kind
            .parse("{Down}{Enter}")     // " F-RA VAT    "
            .parse("{wait 1}{F10}{Esc}");
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_NE(lista.find("FV/9"), std::string::npos) << lista;
        stany_zgodne();
        int przeniesione = 0;
        for (const auto& o : rekordy("S_1/OB1.DBF", {"TRESC", "DATA", "DOWOD"}))
            if (o.at("TRESC") == "HURT" && o.at("DATA") == p.nowa) {
                EXPECT_EQ(o.at("DOWOD"), "2");
                ++przeniesione;
            }
        EXPECT_EQ(przeniesione, 2);
        const auto dw = rekordy("S_1/DOWODY.DBF", {"DATA", "DOWOD", "NUMER", "CZY_V"});
        EXPECT_EQ(dw[1], (Pola{{"DATA", p.nowa}, {"DOWOD", "2"}, {"NUMER", "FV/9A"}, {"CZY_V", "V"}}));
        const auto karty = rekordy("S_1/MA1.DBF", {"ILOSCK2"});
        EXPECT_EQ(karty[0].at("ILOSCK2"), "10.000");
        EXPECT_EQ(karty[1].at("ILOSCK2"), "3.000");
    }
}

// A document is not moved across the shop's stocktaking date: the cards'
// stock counts the documents after it on top of the count. Refused with a
// message, nothing changed.
TEST_F(ZirezuDokumentyReczne, ADocumentIsNotMovedAcrossTheStocktakingDate) {
    {
        auto xx = xbase::Table::open(dir_ / "S_1" / "XX1.DBF").table;
        if (xx->record_count() == 0) xx->append_blank();
        xx->go(1);
        ASSERT_EQ(xx->lock_record(), xbase::LockStatus::Ok);
        xx->set_text(xx->field_or_throw("DATAR"), "20261204");
        xx->commit();
        xx->close();
    }
    karta("4100", "4001", "5901234123457", "MLEKO", "10", false);
    wiersz("4001", "20261201", "p", "HURT", "  1", "10", "10");
    wiersz("4001", "20261205", "p", "HURT", "  1", "5", "15");
    naglowek("HURT", "20261201", "p", "  1", "FV/8", "D");
    naglowek("HURT", "20261205", "p", "  1", "FV/9", "D");
    bool odmowa = false;
    klawisze()
        .parse("{Enter}{Enter}{wait 1}")
        .parse("{F8}")
        .parse("20261202")
        .parse("{Enter}{Enter}{wait 1}")  // the number kept, the kind kept
        .then([&] { odmowa = widac("DOKUMENTU NIE MOŻNA PRZENIEŚĆ") && widac("PRZEZ DATĘ REMANENTU 2026.12.04"); })
        .parse("{Enter}{wait 1}{F10}{Esc}");
    wykonaj(podmenu(1), 2);
    EXPECT_TRUE(odmowa) << ekran();
    const auto ob = rekordy("S_1/OB1.DBF", {"DATA", "DOWOD"});
    EXPECT_EQ(ob[1], (Pola{{"DATA", "20261205"}, {"DOWOD", "1"}}));
    const auto dw = rekordy("S_1/DOWODY.DBF", {"DATA", "NUMER"});
    EXPECT_EQ(dw[1], (Pola{{"DATA", "20261205"}, {"NUMER", "FV/9"}}));
}

// Another process holds the second position's shop card: the registration
// waits in the lock dialogue and, given up, writes nothing of the document
// (no row, no stock, no header).
TEST_F(ZirezuDokumentyReczne, AHeldCardKeepsTheWholeDocumentUnwritten) {
    karta("4100", "4001", "5901234123457", "MLEKO", "20");
    karta("4101", "4002", "5900000000018", "CHLEB", "5");
    const auto ob_przed = rekordy("S_1/OB1.DBF", {"KOD", "DATA", "STAN"});
    auto obcy = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, false});
    ASSERT_TRUE(obcy.table);
    ASSERT_EQ(obcy.table->lock_record(1), xbase::LockStatus::Ok);
    klawisze()
        .parse("{Enter}{Enter}20261212FV/1{Enter}{Enter}")
        .parse("{Enter}3{Enter}{Enter}{Enter}")            // the picker in name order: CHLEB
        .parse("{F5}{Down}{Enter}2{Enter}{Enter}{Enter}")  // MLEKO
        .parse("{F2}{wait 1000}N")                    // the lock dialogue: no waiting
        .parse("{wait 1}{Esc}");                      // the registration refused
    wykonaj(podmenu(1), 2);
    obcy.table->close();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(widziano("Rejestracja nie zostanie wykonana"));
    const auto karty = rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"});
    EXPECT_EQ(karty[0].at("ILOSCK2"), "20.000");
    EXPECT_EQ(karty[1].at("ILOSCK2"), "5.000");
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "DATA", "STAN"}), ob_przed);
    EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"TOWARY_Z"}).empty());
}

// A receipt of two positions typed in and registered (one at a new retail
// price) meets a full disk (staying full until the unit is undone) or a
// failing one (EIO, once) at each write of its unit in turn, its journal's
// among them: ZIREZU's box names the file, the submenu takes the next key,
// every file of the shop and of the root is as before (no turnover row, no
// stock moved, no header, no price change), no journal is left, and the
// indexes and the running stock agree with their tables. Typed in again,
// the receipt is registered as a clean run registers it: CHLEB 5 + 3 = 8 at
// 5.50, MLEKO 20 + 2 = 22, the header at 3 x 2.00 + 2 x 2.00 = 10.00 bought
// and 3 x 5.50 + 2 x 5.00 = 26.50 retail.
TEST_F(ZirezuDokumentyReczne, AFailingWriteDuringARegistrationIsAMessageAndChangesNothing) {
    karta("4100", "4001", "5901234123457", "MLEKO", "20");
    karta("4101", "4002", "5900000000018", "CHLEB", "5");
    core::nowe_obszary();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_ / "S_2", true}, {dir_, false}}, {"LPT.OUT"});
    // Left out: the printer's output and the error log, meant to be written;
    // the operator's scratch table of the cards queued for the registers
    // (T_7), made anew by each registration before its unit and removed
    // whichever way it ends; the index journals' side files, which every
    // open of an index makes.
    auto pomin = [](const std::filesystem::path& p) {
        const std::string n = p.filename().string();
        return n == "LPT.OUT" || n == "VESTRAN.ERR" || n == "T_7.DBF" || p.extension() == ".CDJ";
    };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    const std::string dokument =
        "{Enter}{Enter}20261212FV/1{Enter}{Enter}"  // the shop, the counterpart, date and number, the kind
        "{Enter}3{Enter}{Enter}5.5{Enter}"          // the picker in name order: CHLEB, 3 at a new retail price
        "{F5}{Down}{Enter}2{Enter}{Enter}{Enter}"   // MLEKO, 2
        "{F2}{Enter}{Enter}{Enter}{F10}";           // registered: the values, the full number, no note
    const std::string wybor = do_pozycji(podmenu(1), 2);
    std::string okno, potem;
    auto przebieg = [&] {
        torva::testing::PelnyDysk::w_menu(klawisze(), wybor + dokument + "{Esc}", okno, potem, [] { PODMENU(1); });
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    const auto czysty = dysk.pliki(pomin);
    auto zarejestrowany = [&] {
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2", "CENA_D"}),
                  (std::vector<Pola>{{{"KOD", "4001"}, {"ILOSCK2", "22.000"}, {"CENA_D", "5.00"}},
                                     {{"KOD", "4002"}, {"ILOSCK2", "8.000"}, {"CENA_D", "5.50"}}}));
        EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER", "TOWARY_Z", "TOWARY_D"}),
                  (std::vector<Pola>{{{"NUMER", "FV/1"}, {"TOWARY_Z", "10.00"}, {"TOWARY_D", "26.50"}}}));
        stany_zgodne();
    };
    zarejestrowany();
    const auto ob_przed = [&] {
        std::vector<Pola> w;
        for (const char* kod : {"4001", "4002"})
            w.push_back({{"KOD", kod}, {"STAN", kod == std::string("4001") ? "20.000" : "5.000"}});
        return w;
    }();
    dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "PRZYCHODY Z NOŚNIKA", [&] {
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "STAN"}), ob_przed);
        EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"NUMER"}).empty());
        for (const char* k : {"", "S_1"})
            for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / k)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(dir_ / "S_1", 1)) ADD_FAILURE() << b;
    });
    // Typed in again on the tree the last failure left.
    przebieg();
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    zarejestrowany();
}

// A reopened receipt corrected while another process holds one position's
// card: the correction waits in the lock dialogue and, given up, changes
// nothing: rows, stock and header as registered before.
TEST_F(ZirezuDokumentyReczne, AHeldCardKeepsACorrectionFromChangingAnything) {
    karta("4100", "4001", "5901234123457", "MLEKO", "10", false);
    karta("4101", "4002", "5900000000018", "CHLEB", "4", false);
    wiersz("4001", "20261201", "p", "HURT", "  1", "10", "10");
    wiersz("4002", "20261201", "p", "HURT", "  1", "4", "4");
    naglowek("HURT", "20261201", "p", "  1", "FV/5", "D");
    const auto dw_przed = rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "TOWARY_D", "KWOTA_22"});
    auto obcy = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, false});
    ASSERT_TRUE(obcy.table);
    ASSERT_EQ(obcy.table->lock_record(2), xbase::LockStatus::Ok);  // CHLEB
    klawisze()
        .parse("{Enter}{Enter}{wait 1}{F2}{wait 1}")
        .parse("{F8}{Enter}{Enter}{Enter}12{Enter}{Enter}{Enter}")  // MLEKO: name, VAT, kind, quantity 12, prices
        .parse("{F10}{wait 1000}N")                                  // the lock dialogue: no waiting
        .parse("{wait 1}{Esc}");                                     // the registration refused
    wykonaj(podmenu(1), 2);
    obcy.table->close();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(widziano("Rejestracja nie zostanie wykonana"));
    const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "ILOSC"});
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[0], (Pola{{"KOD", "4001"}, {"ILOSC", "10.000"}}));
    EXPECT_EQ(ob[1], (Pola{{"KOD", "4002"}, {"ILOSC", "4.000"}}));
    const auto karty = rekordy("S_1/MA1.DBF", {"ILOSCK2"});
    EXPECT_EQ(karty[0].at("ILOSCK2"), "10.000");
    EXPECT_EQ(karty[1].at("ILOSCK2"), "4.000");
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "TOWARY_D", "KWOTA_22"}), dw_przed);
}

// New goods typed in by hand reach the shop's register: the receipt of a
// goods-base item the shop has no card of makes the card with a code of its
// own and "2" on every device; item 2 of the register menu (main item 5)
// sends it to the register tools' stand-in and clears the flag.
TEST_F(ZirezuDokumentyReczne, NewGoodsOfAManualReceiptReachTheRegister) {
    dopisz("MA.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"},
                      {"VAT", "23"}, {"CENA_Z", "2.00"}, {"CENA_D", "5.00"}, {"CENA_D1", "4.99"}, {"RODZAJT", "T"},
                      {"JEDNOSTKA", "SZT"}, {"JAK", "S"}, {"NUMER", "1"}});
    dopisz("KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}});
    klawisze()
        .parse("{Enter}{Enter}20261212FV/1{Enter}{Enter}")
        .parse("{Enter}3{Enter}{Enter}{Enter}")
        .parse("{F2}{Enter}{Enter}{Enter}{F10}");
    wykonaj(podmenu(1), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const auto karty = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "CENA_D", "ILOSCK2", "K_1", "K_10"});
    ASSERT_EQ(karty.size(), 1u);
    const std::string kod = karty[0].at("KOD");
    EXPECT_EQ(karty[0], (Pola{{"KOD", kod}, {"KOD_KASA", "5901234123457"}, {"CENA_D", "4.99"}, {"ILOSCK2", "3.000"},
                              {"K_1", "2"}, {"K_10", "2"}}));
    bool kod_kreskowy = false;
    for (const auto& k : rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K"}))
        kod_kreskowy = kod_kreskowy || k == Pola{{"KOD_Z", kod}, {"KOD_K", "5901234123457"}};
    EXPECT_TRUE(kod_kreskowy);

    // The shop's register 1 on a direct link, served by the tools' stand-in.
    core::nowe_obszary();
    std::filesystem::create_directories(dir_ / "S_1" / "BLEDY");
    for (const char* t : {"NUMERY", "GRAFIKA/LOG", "ZAMIANY"})
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, {1, false, false});
    core::rs().TAB_VATU.stawki = {"23", "8", "5", "4"};
    core::rs().MOZLIWOSCI = "ABL";  // the right to the registers
    kasa_symulowana();
    std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
    widziane_.clear();
    klawisze()
        .parse("{Enter}{wait 1}{Down}{Enter}{wait 1}")  // the shop; item 2 sends, then reads the list back
        .parse("{Enter}{F10}{wait 1}{F10}{wait 1}{F10}");  // the message, then out of the menus
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(widziano("Listy towarów są zgodne"));
    EXPECT_TRUE(klawisze().empty()) << ekran();
    std::ifstream f(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", std::ios::binary);
    const std::string w_kasie((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(w_kasie.find("$" + core::pad_left(kod, 5, '0')), std::string::npos) << w_kasie;
    EXPECT_NE(w_kasie.find("\t499\t"), std::string::npos) << w_kasie;
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"K_1"})[0].at("K_1"), "");
}

// A new external contractor registered from the counterpart window of a
// receipt typed by hand (receipts item 2): F5 of its box fills the full
// name, address and tax number from the registry (its stand-in on
// 127.0.0.1), and the contractor is stored with them.
TEST_F(ZirezuDokumentyReczne, NewContractorFilledFromTheRegistry) {
    std::filesystem::create_directories(dir_ / "srv");
    torva::testing::HttpsServer serwer(dir_ / "srv");
    serwer.put("/api/search/nip/1234563218?date=2026-12-13",
               {R"({"result":{"subject":{"name":"BETA SP. Z O.O.","workingAddress":"RADOMSKA 7/2, 26-600 RADOM"}}})", 0});
    ::setenv("TORVA_CA_BUNDLE", serwer.ca().c_str(), 1);
    ::setenv("TORVA_REJESTR_NIP", serwer.url("/api/search/nip/").c_str(), 1);
    std::string pole;
    klawisze()
        .parse("{Enter}")                                    // the shop
        .parse("{F2}BETA{Enter}{Down}{Enter}BETA{Enter}")     // new: name, external, symbol
        .parse("{F5}1234563218{Enter}{wait 1}")              // the registry look-up in the box
        .then([&] { pole = ekran(); })
        .parse("{Enter}{Enter}{Enter}{Esc}");                // the box taken as filled; out
    wykonaj(podmenu(1), 2);
    for (const char* z : {"TORVA_CA_BUNDLE", "TORVA_REJESTR_NIP"}) ::unsetenv(z);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(pole.find("BETA SP. Z O.O."), std::string::npos) << pole;
    std::vector<Pola> beta;
    for (const auto& d : rekordy("DOSTAWCA.DBF", {"NAZWA", "NAZWAODB", "ADRES", "NUMER", "DZIALKA"}))
        if (d.at("NAZWA") == "BETA") beta.push_back(d);
    ASSERT_EQ(beta.size(), 1u) << ekran();
    EXPECT_EQ(beta[0].at("DZIALKA"), "2");
    EXPECT_EQ(beta[0].at("NAZWAODB"), "BETA SP. Z O.O.");
    EXPECT_EQ(beta[0].at("ADRES"), "26-600 RADOM, RADOMSKA 7/2");
    EXPECT_EQ(beta[0].at("NUMER"), "1234563218");
}

}  // namespace
}  // namespace torva::zirezu::testing
