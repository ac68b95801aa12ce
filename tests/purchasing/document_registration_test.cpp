#include "tests/purchasing/registration_fixture.h"
#include "tests/tree_copy.h"

#include "core/unit_of_work.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>

namespace torva::purchasing::testing {
namespace {

namespace key = console::key;
using core::Decimal;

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
    const std::vector<int> ok{key::Enter, key::Enter, key::Enter, key::F10};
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

// The codes a new shop card gets: after 4999 comes 5011, freed codes in the
// internal range are dropped and never handed out.
TEST_F(RegistrationTest, CodeOfANewShopCard) {
    struct C {
        const char* nazwa;
        std::vector<std::string> karty;   // codes of other shop cards
        std::vector<std::string> zwolnione;
        const char* kod;
        std::vector<std::string> zostaja;  // freed codes left
    };
    const std::vector<C> przypadki = {
        {"an empty shop starts above the boundary", {}, {}, "4001", {}},
        {"the highest code plus one", {"4100", "120"}, {}, "4101", {}},
        {"4999 is followed by 5011, never by a service code", {"4999", "5003"}, {}, "5011", {}},
        {"a freed code above the boundary first, those below dropped", {"4999"}, {"3999", "  ", "4500", "4600"}, "4500",
         {"4600"}},
        {"freed codes all in the internal range: dropped, the highest plus one", {"4200"}, {"100", "3999"}, "4201", {}},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        TearDown();
        SetUp();
        karta_bazy("9000", "5901234567890", "MLEKO", "23", "2.00", "3.50");
        int i = 0;
        for (const auto& k : c.karty) karta_sklepu(k, "590000000000" + std::to_string(i++), "INNY", "23", "1", "2", "0");
        for (const auto& z : c.zwolnione) dopisz("S_1/KODY_ZW.DBF", {{"KOD", z}});
        Rejestracja w;
        ASSERT_TRUE(rejestruj(dokument(pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"}})), w));
        core::nowe_obszary();
        bool jest = false;
        for (const auto& k : rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA"}))
            if (k.at("KOD_KASA") == "5901234567890") {
                EXPECT_EQ(k.at("KOD"), c.kod);
                jest = true;
            }
        EXPECT_TRUE(jest);
        std::vector<std::string> zostaja;
        for (const auto& z : rekordy("S_1/KODY_ZW.DBF", {"KOD"}))
            if (!z.at("KOD").empty()) zostaja.push_back(z.at("KOD"));
        EXPECT_EQ(zostaja, c.zostaja);
        // the card's barcode pair in the shop's KODY
        bool para = false;
        for (const auto& k : rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"}))
            if (k.at("KOD_K") == "5901234567890") para = k.at("KOD_Z") == c.kod && k.at("W_KASIE").empty();
        EXPECT_TRUE(para);
    }
}

// The header against sums worked out by hand: 3 x 10.00 at 23 %, 2.5 x 4.10
// at 8 %, 1 x 7.00 exempt and a packaging line outside the analysis.
TEST_F(RegistrationTest, HeaderAndVatAnalysis) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "10.00", "15.99");
    karta_bazy("4101", "5901234567891", "MAKA", "8", "4.10", "6.49");
    karta_bazy("4102", "5901234567892", "LEK", "ZW", "7.00", "9.00");
    karta_bazy("4103", "5901234567893", "SKRZYNKA", "23", "5.00", "5.00");
    std::vector<Poz> lista = {{"5901234567890", "MLEKO", "23", "3", "10.00", "15.99"},
                              {"5901234567891", "MAKA", "8", "2.5", "4.10", "6.49"},
                              {"5901234567892", "LEK", "ZW", "1", "7.00", "9.00"},
                              {"5901234567893", "SKRZYNKA", "23", "2", "5.00", "6.15", "O"}};
    Rejestracja w;
    ASSERT_TRUE(rejestruj(dokument(pozycje(lista)), w));
    EXPECT_TRUE(pokazano("WYDRUK DOWODU PRZYJĘCIA"));  // the note offered for the written document
    EXPECT_EQ(w.dowod, "  1");
    EXPECT_EQ(w.netto[0], Decimal(3000, 2));
    EXPECT_EQ(w.netto[1], Decimal(1025, 2));
    EXPECT_EQ(w.netto[4], Decimal(700, 2));
    core::nowe_obszary();
    auto h = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "CZY_V", "NUMER", "DOWOD", "ZAKUP_T", "ZAKUP_O",
                                        "TOWARY_Z", "OPAKOW_Z", "TOWARY_D", "OPAKOW_D", "KWOTA_22", "KWOTA_7",
                                        "KWOTA_3", "KWOTA_17", "KWOTA_0", "KWOTA_ZW", "VAT_22", "VAT_7", "VAT_3",
                                        "VAT_17", "VAT_D", "DATA_R"});
    ASSERT_EQ(h.size(), 1u);
    const Pola oczekiwany = {
        {"KONTRAHENT", "HURT"}, {"DATA", "20260310"}, {"RO", "p"},        {"CZY_V", "V"},       {"NUMER", "FV/1"},
        {"DOWOD", "1"},         {"ZAKUP_T", "47.25"}, {"ZAKUP_O", "10.00"}, {"TOWARY_Z", "47.25"}, {"OPAKOW_Z", "10.00"},
        // 47.97 + 16.23 (16.225 rounded half up) + 9.00
        {"TOWARY_D", "73.20"},  {"OPAKOW_D", "12.30"}, {"KWOTA_22", "30.00"}, {"KWOTA_7", "10.25"}, {"KWOTA_3", "0.00"},
        {"KWOTA_17", "0.00"},   {"KWOTA_0", "0.00"},  {"KWOTA_ZW", "7.00"}, {"VAT_22", "6.90"},   {"VAT_7", "0.82"},
        {"VAT_3", "0.00"},      {"VAT_17", "0.00"},
        // 47.97 x 23 / 123 = 8.97, 16.23 x 8 / 108 = 1.20
        {"VAT_D", "10.17"},     {"DATA_R", "20260310"}};
    for (const auto& [f, v] : oczekiwany) EXPECT_EQ(h[0].at(f), v) << f;
    // A second document of the supplier that day takes the next number.
    Rejestracja w2;
    ASSERT_TRUE(rejestruj(dokument(pozycje({{"5901234567890", "MLEKO", "23", "1", "10.00", "15.99"}})), w2));
    EXPECT_EQ(w2.dowod, "  2");
}

TEST_F(RegistrationTest, PackagingOnlyHasAnEmptyAnalysis) {
    karta_bazy("4103", "5901234567893", "SKRZYNKA", "23", "5.00", "5.00");
    Rejestracja w;
    ASSERT_TRUE(rejestruj(dokument(pozycje({{"5901234567893", "SKRZYNKA", "23", "4", "5.00", "6.15", "O"}})), w));
    for (const auto& n : w.netto) EXPECT_TRUE(n.is_zero());
    core::nowe_obszary();
    auto h = rekordy("S_1/DOWODY.DBF", {"KWOTA_22", "VAT_22", "VAT_D", "OPAKOW_Z", "TOWARY_Z"});
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].at("KWOTA_22"), "0.00");
    EXPECT_EQ(h[0].at("VAT_22"), "0.00");
    EXPECT_EQ(h[0].at("VAT_D"), "0.00");
    EXPECT_EQ(h[0].at("OPAKOW_Z"), "20.00");
    EXPECT_EQ(h[0].at("TOWARY_Z"), "0.00");
}

// A goods line without a retail price refuses the whole document: nothing
// is written and the result says so (the editor then runs no follow-up).
TEST_F(RegistrationTest, MissingRetailPriceRefusesTheDocument) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_bazy("4101", "5901234567891", "MAKA", "8", "4.10", "6.49");
    Rejestracja w;
    EXPECT_FALSE(rejestruj(dokument(pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"},
                                             {"5901234567891", "MAKA", "8", "2", "4.10", "0"}})),
                           w, {key::Esc}));
    EXPECT_FALSE(w.zapisany);
    EXPECT_TRUE(pokazano("Rejestracja nie zostanie wykonana"));
    core::nowe_obszary();
    EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"NUMER"}).empty());
    EXPECT_TRUE(rekordy("S_1/OB1.DBF", {"KOD"}).empty());
    EXPECT_TRUE(rekordy("S_1/MA1.DBF", {"KOD"}).empty());
    for (const auto& p : rekordy("DOWODY/TEST.DBF", {"ILOSC"})) EXPECT_NE(p.at("ILOSC"), "0.000");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "T_7.DBF"));
}

// The card's rate differs from the document's: T changes the card (and the
// other shops' cards, flags "1"), N puts the card's rate on the position.
TEST_F(RegistrationTest, VatQuestion) {
    struct C {
        int odpowiedz;
        const char* vat_bazy;
        const char* vat_sklepu2;
        const char* k1_sklepu2;
        const char* kwota_22, *kwota_7;
    };
    for (const C& c : {C{'T', "23", "23", "1", "10.00", "0.00"}, C{'N', "8", "8", "", "0.00", "10.00"}}) {
        SCOPED_TRACE(c.odpowiedz);
        TearDown();
        SetUp();
        karta_bazy("4100", "5901234567890", "MLEKO", "8", "2.00", "3.50");
        dopisz("S_2/MA2.DBF", {{"KOD", "4050"}, {"KOD_KASA", "5901234567890"}, {"NAZWA", "MLEKO"}, {"VAT", "8"}});
        dopisz("S_2/KODY.DBF", {{"KOD_Z", "4050"}, {"KOD_K", "5901234567890"}});
        Rejestracja w;
        ASSERT_TRUE(rejestruj(dokument(pozycje({{"5901234567890", "MLEKO", "23", "5", "2.00", "3.50"}})), w,
                              {c.odpowiedz, key::Enter, key::Enter, key::Enter, key::F10}));
        EXPECT_TRUE(pokazano("ZMIENIĆ VAT NA KARTOTECE ? [T/N]"));
        core::nowe_obszary();
        EXPECT_EQ(rekordy("MA.DBF", {"VAT"})[0].at("VAT"), c.vat_bazy);
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"VAT"})[0].at("VAT"), c.vat_bazy);
        auto s2 = rekordy("S_2/MA2.DBF", {"VAT", "K_1", "K_10"});
        EXPECT_EQ(s2[0].at("VAT"), c.vat_sklepu2);
        EXPECT_EQ(s2[0].at("K_1"), c.k1_sklepu2);
        EXPECT_EQ(s2[0].at("K_10"), c.k1_sklepu2);
        auto h = rekordy("S_1/DOWODY.DBF", {"KWOTA_22", "KWOTA_7"});
        EXPECT_EQ(h[0].at("KWOTA_22"), c.kwota_22);
        EXPECT_EQ(h[0].at("KWOTA_7"), c.kwota_7);
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"VAT"})[0].at("VAT"), c.vat_bazy);
    }
}

// Another process holds the second line's shop card: that line is written
// nowhere (no turnover row, no stock, its quantity kept) and named; the
// rest of the document and the header are written.
// Two stations register a document of one supplier, date and direction at
// once: the second one starts while the first stands at its values box,
// finds the tables held (the lock dialogue, T: it waits) and goes on when
// the first is done. Each gets its own number, in its header and its rows.
TEST_F(RegistrationTest, TwoStationsRegisteringAtOnceGetTwoNumbers) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_bazy("4101", "5901234567891", "MAKA", "8", "4.10", "6.49");
    const auto a = pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"}});
    const auto b = pozycje({{"5901234567891", "MAKA", "8", "2", "4.10", "6.49"}});
    core::nowe_obszary();
    int start[2], czeka[2], dalej[2], wynik[2];
    for (int* p : {start, czeka, dalej, wynik}) ASSERT_EQ(::pipe(p), 0);
    pid_t druga = ::fork();
    ASSERT_GE(druga, 0);
    if (druga == 0) {
        char c;
        if (::read(start[0], &c, 1) != 1) ::_exit(2);
        session_->script().wait_ms(1000).key('T').then([&] {
            (void)!::write(czeka[1], "w", 1);
            (void)!::read(dalej[0], &c, 1);
        });
        for (int k : {key::Enter, key::Enter, key::Enter, key::Enter, key::F10}) session_->script().key(k);
        Rejestracja w;
        const bool ok = rejestruj(dokument(b), w, {});
        const std::string odp = (ok ? "T" : "N") + w.dowod;
        (void)!::write(wynik[1], odp.data(), odp.size());
        ::_exit(0);
    }
    bool czekala = false;
    session_->script().then([&] {
        (void)!::write(start[1], "x", 1);
        char c;
        czekala = ::read(czeka[0], &c, 1) == 1;
    });
    Rejestracja w;
    ASSERT_TRUE(rejestruj(dokument(a), w));
    (void)!::write(dalej[1], "x", 1);
    char buf[16];
    const ssize_t n = ::read(wynik[0], buf, sizeof buf);
    ::waitpid(druga, nullptr, 0);
    EXPECT_TRUE(czekala);
    EXPECT_EQ(n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(), "T  2");
    EXPECT_EQ(w.dowod, "  1");
    core::nowe_obszary();
    auto h = rekordy("S_1/DOWODY.DBF", {"DOWOD", "TOWARY_Z"});
    std::sort(h.begin(), h.end(), [](const Pola& x, const Pola& y) { return x.at("DOWOD") < y.at("DOWOD"); });
    EXPECT_EQ(h, (std::vector<Pola>{{{"DOWOD", "1"}, {"TOWARY_Z", "2.00"}}, {{"DOWOD", "2"}, {"TOWARY_Z", "8.20"}}}));
    auto ob = rekordy("S_1/OB1.DBF", {"DOWOD", "ILOSC"});
    std::sort(ob.begin(), ob.end(), [](const Pola& x, const Pola& y) { return x.at("DOWOD") < y.at("DOWOD"); });
    EXPECT_EQ(ob, (std::vector<Pola>{{{"DOWOD", "1"}, {"ILOSC", "1.000"}}, {{"DOWOD", "2"}, {"ILOSC", "2.000"}}}));
}

// A registration killed at each of its points: after each position, at
// each question (the VAT question of the second position, the values box,
// the full number), after the header and before its journal goes. The
// document is then registered again from what the work table still lists
// (its positions with a quantity), as the document screen does: read before
// the dead unit is undone where the kill came before the work quantities
// were zeroed (a station already running), after it where it came later
// (the undo of the shop's tables comes first there). Every position is in
// the document and in stock once: the figures of an uninterrupted run,
// worked out by hand below.
TEST_F(RegistrationTest, ARegistrationKilledAtAnyPointLeavesNothingAndIsDoneAgainWhole) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_bazy("4101", "5901234567891", "MAKA", "23", "4.10", "6.49");
    karta_bazy("4102", "5901234567892", "CUKIER", "8", "3.00", "4.50");
    karta_sklepu("4001", "5901234567890", "MLEKO", "23", "1.90", "3.40", "4");
    const std::vector<Poz> lista = {{"5901234567890", "MLEKO", "23", "3", "2.10", "3.60"},
                                    {"5901234567891", "MAKA", "8", "2", "4.10", "6.49"},
                                    {"5901234567892", "CUKIER", "8", "5", "3.20", "4.50"}};
    const auto rekordy_pozycji = pozycje(lista);
    const std::vector<int> klawisze = {'N', key::Enter, key::Enter, key::Enter, key::F10};
    core::nowe_obszary();
    const torva::testing::KopiaDrzewa kopia(dir_);
    auto od_nowa = [&] {
        core::nowe_obszary();
        kopia.przywroc();
    };
    auto liczby = [&] {
        core::nowe_obszary();
        std::vector<std::vector<Pola>> w;
        w.push_back(rekordy("S_1/MA1.DBF", {"NAZWA", "ILOSCK2", "CENA_Z", "CENA_D", "VAT"}));
        w.push_back(rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "STAN", "DOWOD", "CENA_Z", "CENA_D", "VAT"}));
        w.push_back(rekordy("S_1/DOWODY.DBF", {"DOWOD", "TOWARY_Z", "TOWARY_D", "ZAKUP_T", "KWOTA_22", "KWOTA_7"}));
        w.push_back(rekordy("MA.DBF", {"KOD", "CENA_Z", "VAT"}));
        w.push_back(rekordy("DOWODY/TEST.DBF", {"ILOSC"}));
        return w;
    };
    // The work records still listed: those with a quantity.
    auto na_liscie = [&] {
        core::nowe_obszary();
        std::vector<std::uint32_t> out;
        const auto poz = rekordy("DOWODY/TEST.DBF", {"ILOSC"});
        for (std::size_t i = 0; i < poz.size(); ++i)
            if (poz[i].at("ILOSC") != "0.000") out.push_back(static_cast<std::uint32_t>(i + 1));
        return out;
    };
    Rejestracja w;
    ASSERT_TRUE(rejestruj(dokument(rekordy_pozycji), w, klawisze));
    const auto caly = liczby();
    // By hand: MLEKO 3 x 2.10 = 6.30 (retail 3 x 3.60 = 10.80), MAKA 2 x
    // 4.10 = 8.20 (12.98) at the card's 23 (N to the question), CUKIER 5 x
    // 3.20 = 16.00 (22.50) at 8: goods 30.50, retail 46.28, at the first
    // rate 6.30 + 8.20 = 14.50, at the second 16.00. MLEKO's stock 4 + 3,
    // the new cards 2 and 5; every work quantity zeroed.
    ASSERT_EQ(caly[0].size(), 3u);
    std::map<std::string, std::string> stany;
    for (const auto& k : caly[0]) stany[k.at("NAZWA")] = k.at("ILOSCK2");
    EXPECT_EQ(stany, (std::map<std::string, std::string>{{"CUKIER", "5.000"}, {"MAKA", "2.000"}, {"MLEKO", "7.000"}}));
    ASSERT_EQ(caly[1].size(), 3u);
    std::vector<std::string> ilosci;
    for (const auto& o : caly[1]) ilosci.push_back(o.at("ILOSC") + " " + o.at("VAT") + " " + o.at("DOWOD"));
    std::sort(ilosci.begin(), ilosci.end());
    EXPECT_EQ(ilosci, (std::vector<std::string>{"2.000 23 1", "3.000 23 1", "5.000 8 1"}));
    ASSERT_EQ(caly[2].size(), 1u);
    EXPECT_EQ(caly[2][0], (Pola{{"DOWOD", "1"}, {"TOWARY_Z", "30.50"}, {"TOWARY_D", "46.28"}, {"ZAKUP_T", "30.50"},
                                {"KWOTA_22", "14.50"}, {"KWOTA_7", "16.00"}}));
    EXPECT_EQ(caly[4], (std::vector<Pola>(3, Pola{{"ILOSC", "0.000"}})));

    struct Zabicie {
        const char* nazwa;
        const char* punkt;  // a fault point, or "" for a question
        int ktory;
        int pytanie;  // keys answered before the kill at a question
        bool cofnij_przed;  // the dead unit undone before the list is read
    } zabicia[] = {
        {"after position 1", "REJESTRACJA:pozycja", 1, 0, false},
        {"at the VAT question of position 2", "", 0, 0, false},
        {"after position 2", "REJESTRACJA:pozycja", 2, 0, false},
        {"after position 3", "REJESTRACJA:pozycja", 3, 0, false},
        {"at the values box", "", 0, 1, false},
        {"at the full number", "", 0, 2, false},
        {"after the header", "REJESTRACJA:koniec", 1, 0, true},
        {"before the journal goes", "jednostka:przed_usunieciem", 1, 0, true},
    };
    for (const auto& z : zabicia) {
        SCOPED_TRACE(z.nazwa);
        od_nowa();
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static const Zabicie* zz;
            static int razy;
            zz = &z;
            razy = 0;
            sys::set_fault_hook([](std::string_view punkt, const std::filesystem::path&) {
                if (*zz->punkt && punkt == zz->punkt && ++razy == zz->ktory) ::kill(::getpid(), SIGKILL);
            });
            std::vector<int> k = klawisze;
            if (!*z.punkt) {
                for (int i = 0; i < z.pytanie; ++i) session_->script().key(k[static_cast<std::size_t>(i)]);
                session_->script().then([] { ::kill(::getpid(), SIGKILL); });
                k.clear();
            }
            Rejestracja wd;
            rejestruj(dokument(rekordy_pozycji), wd, k);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        if (z.cofnij_przed) core::odzyskaj_jednostki(dir_ / "S_1");
        const auto ponownie = na_liscie();
        EXPECT_EQ(ponownie, rekordy_pozycji);
        Rejestracja wp;
        ASSERT_TRUE(rejestruj(dokument(ponownie), wp, klawisze));
        EXPECT_EQ(wp.dowod, "  1");
        EXPECT_EQ(liczby(), caly);
        for (const auto& c : {torva::testing::sprawdz_indeksy(dir_), torva::testing::sprawdz_indeksy(dir_ / "S_1"),
                              torva::testing::sprawdz_stany(dir_ / "S_1", 1), torva::testing::sprawdz_dokumenty()})
            EXPECT_EQ(c, std::vector<std::string>{});
        for (auto& e : std::filesystem::directory_iterator(dir_ / "S_1"))
            EXPECT_NE(e.path().extension(), ".JRN") << e.path();
    }
}

// A card held by another station: the registration waits in the lock
// dialogue and, given up, writes nothing of the document (no row, no stock,
// no header; the positions keep their quantities); the card let go, the
// document is registered whole.
TEST_F(RegistrationTest, ACardHeldElsewhereLeavesTheWholeDocumentUnwrittenUntilItIsLetGo) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_bazy("4101", "5901234567891", "MAKA", "8", "4.10", "6.49");
    karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.00", "3.50", "1");
    karta_sklepu("4002", "5901234567891", "MAKA", "8", "4.10", "6.49", "1");
    auto obcy = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, false});
    ASSERT_TRUE(obcy.table);
    ASSERT_EQ(obcy.table->lock_record(2), xbase::LockStatus::Ok);
    const auto doc = dokument(pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"},
                                       {"5901234567891", "MAKA", "8", "2", "4.10", "6.49"}}));
    Rejestracja w;
    // 'N': no waiting at the lock dialogue; Enter closes the message.
    EXPECT_FALSE(rejestruj(doc, w, {kCzekaj, 'N', key::Enter}));
    EXPECT_TRUE(pokazano("BRAK MOŻLIWOŚCI ZAPISU"));
    EXPECT_TRUE(pokazano("Rejestracja nie zostanie wykonana"));
    core::nowe_obszary();
    EXPECT_TRUE(rekordy("S_1/OB1.DBF", {"KOD"}).empty());
    EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"DOWOD"}).empty());
    auto karty = rekordy("S_1/MA1.DBF", {"ILOSCK2"});
    EXPECT_EQ(karty[0].at("ILOSCK2"), "1.000");
    EXPECT_EQ(karty[1].at("ILOSCK2"), "1.000");
    auto poz = rekordy("DOWODY/TEST.DBF", {"ILOSC"});
    EXPECT_EQ(poz[0].at("ILOSC"), "1.000");
    EXPECT_EQ(poz[1].at("ILOSC"), "2.000");
    obcy.table->close();
    ASSERT_TRUE(rejestruj(doc, w));
    EXPECT_TRUE(w.pominiete.empty());
    core::nowe_obszary();
    karty = rekordy("S_1/MA1.DBF", {"ILOSCK2"});
    EXPECT_EQ(karty[0].at("ILOSCK2"), "2.000");
    EXPECT_EQ(karty[1].at("ILOSCK2"), "3.000");
    auto h = rekordy("S_1/DOWODY.DBF", {"TOWARY_Z"});
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].at("TOWARY_Z"), "10.20");
}

// A correction that changes only the quantity: the row rewritten, the stock
// moved by the difference, no new-price flag.
TEST_F(RegistrationTest, QuantityOnlyCorrection) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.00", "3.50", "5");
    std::uint32_t wiersz = obrot("4001 ", "20260310", "p", "5", "2.00", "3.50", "HURT ", "5");
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "HURT"}, {"DATA", "20260310"}, {"RO", "p"}, {"DOWOD", "  1"},
                              {"NUMER", "FV/1"}, {"ZAKUP_T", "10.00"}});
    Poz p{"5901234567890", "MLEKO", "23", "7", "2.00", "3.50"};
    p.rekord = std::to_string(wiersz);
    Dokument d = dokument(pozycje({p}));
    d.korekta = true;
    Rejestracja w;
    ASSERT_TRUE(rejestruj(d, w));
    EXPECT_EQ(w.dowod, "  1");
    core::nowe_obszary();
    auto karta = rekordy("S_1/MA1.DBF", {"ILOSCK2", "K_1", "CENA_D"});
    EXPECT_EQ(karta[0].at("ILOSCK2"), "7.000");
    EXPECT_EQ(karta[0].at("K_1"), "");
    auto ob = rekordy("S_1/OB1.DBF", {"ILOSC", "STAN"});
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0].at("ILOSC"), "7.000");
    EXPECT_EQ(ob[0].at("STAN"), "7.000");
    auto h = rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "ZAKUP_T"});
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].at("TOWARY_Z"), "14.00");
    EXPECT_EQ(h[0].at("ZAKUP_T"), "10.00");  // the box starts from the header's own values
}

// A shop card whose code lies above MAX_PLU takes a freed code (those up to
// the boundary dropped) and every row of the old code follows it; without
// a code nothing changes.
TEST_F(RegistrationTest, CodeAboveTheRegistersLimitIsSwapped) {
    struct C {
        const char* nazwa;
        std::vector<std::string> zwolnione;
        const char* kod;
    };
    for (const C& c : {C{"a freed code", {"3999", "12345"}, "12345"}, C{"none free", {}, "30005"}}) {
        SCOPED_TRACE(c.nazwa);
        TearDown();
        SetUp();
        karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
        karta_sklepu("29999", "5901234567899", "INNY", "23", "1.00", "2.00", "0");
        karta_sklepu("30005", "5901234567890", "MLEKO", "23", "2.00", "3.50", "1");
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "30005"}, {"KOD_K", "2900001"}, {"W_KASIE", "d"}});
        obrot("30005", "20260301", "p", "1", "2.00", "3.50", "HURT ", "1");
        dopisz("S_1/PRZECENY.DBF", {{"KOD", "30005"}, {"DATA", "20260302"}});
        dopisz("S_1/P_CZESC.DBF", {{"KOD", "30005"}, {"DATA", "20260302"}});
        for (const auto& z : c.zwolnione) dopisz("S_1/KODY_ZW.DBF", {{"KOD", z}});
        Rejestracja w;
        std::vector<int> klawisze{key::Enter, key::Enter, key::Enter, key::F10};
        if (c.zwolnione.empty()) klawisze.insert(klawisze.begin(), {kCzekaj, key::Esc});
        ASSERT_TRUE(rejestruj(dokument(pozycje({{"5901234567890", "MLEKO", "23", "2", "2.00", "3.50"}})), w, klawisze));
        if (c.zwolnione.empty()) {
            EXPECT_TRUE(pokazano("BRAK MIEJSCA NA KODY KRESKOWE"));
        }
        core::nowe_obszary();
        auto karty = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "K_1", "K_10", "I_5"});
        EXPECT_EQ(karty[1].at("KOD"), c.kod);
        if (!c.zwolnione.empty()) {
            EXPECT_EQ(karty[1].at("K_1"), "2");
            EXPECT_EQ(karty[1].at("K_10"), "2");
            EXPECT_EQ(karty[1].at("I_5"), "2");
            EXPECT_TRUE(rekordy("S_1/KODY_ZW.DBF", {"KOD"}).empty());
        }
        for (const auto& k : rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K"}))
            if (k.at("KOD_K") != "5901234567899") {
                EXPECT_EQ(k.at("KOD_Z"), c.kod) << k.at("KOD_K");
            }
        for (const auto& o : rekordy("S_1/OB1.DBF", {"KOD"})) EXPECT_EQ(o.at("KOD"), c.kod);
        EXPECT_EQ(rekordy("S_1/PRZECENY.DBF", {"KOD"})[0].at("KOD"), c.kod);
        EXPECT_EQ(rekordy("S_1/P_CZESC.DBF", {"KOD"})[0].at("KOD"), c.kod);
    }
}

// The document screen holds the first position locked from opening to the
// end of the editor, so that a second station cannot register the document
// too: the registration zeroes the quantities without letting it go.
TEST_F(RegistrationTest, TheScreensLockOnTheFirstPositionSurvives) {
    karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
    karta_bazy("4101", "5901234567891", "MAKA", "8", "4.10", "6.49");
    auto rekordy_poz = pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "3.50"},
                                {"5901234567891", "MAKA", "8", "2", "4.10", "6.49"}});
    core::OpcjeOtwarcia o;
    o.alias = "POZ";
    ASSERT_TRUE(core::OTWORZ_DBF("DOWODY/TEST", true, 5, o));
    xbase::Table& poz = *core::obszary().table("POZ");
    ASSERT_EQ(poz.lock_record(rekordy_poz[0]), xbase::LockStatus::Ok);
    Rejestracja w;
    ASSERT_TRUE(rejestruj(dokument(rekordy_poz), w));
    EXPECT_TRUE(poz.record_locked(rekordy_poz[0]));
    EXPECT_FALSE(poz.record_locked(rekordy_poz[1]));
    // another station cannot take it
    auto inna = xbase::Table::open(dir_ / "DOWODY" / "TEST.DBF", {true, false, false});
    ASSERT_TRUE(inna.table);
    EXPECT_NE(inna.table->lock_record(rekordy_poz[0]), xbase::LockStatus::Ok);
    for (const auto& p : rekordy("DOWODY/TEST.DBF", {"ILOSC"})) EXPECT_EQ(p.at("ILOSC"), "0.000");
}

}  // namespace
}  // namespace torva::purchasing::testing
