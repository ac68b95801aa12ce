// Receipts item 3, issues typed by hand: an issue to another shop of the
// chain taken in there as a receipt; what of an issue was not written in the
// sending shop reaches neither the receiving shop nor an outside recipient's
// delivery file; an issue to costs with its cost kind.
#include "tests/programs/zirezu_manual_fixture.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuRozchody : public ZirezuDokumentyReczne {
protected:
    void SetUp() override {
        ZirezuDokumentyReczne::SetUp();
        // The shops as counterparts of each other (exchange code = the shop's short code).
        dopisz("DOSTAWCA.DBF", {{"SKROT", "SK1"}, {"SKROT_2", "SKL01"}, {"NAZWA", "SKLEP JEDEN"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "SK2"}, {"SKROT_2", "SKL02"}, {"NAZWA", "SKLEP DWA"}});
    }
    // Shop 2's card of a common card, with its stock and opening turnover row.
    void karta_drugiego(const std::string& kod, const std::string& kasa, const std::string& nazwa,
                        const std::string& stan) {
        dopisz("S_2/MA2.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", "23"}, {"CENA_Z", "2.00"},
                               {"CENA_D", "5.00"}, {"ILOSCK2", stan}, {"RODZAJT", "T"}});
        dopisz("S_2/KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
        dopisz("S_2/OB2.DBF", {{"KOD", kod}, {"DATA", "20261201"}, {"RO", "p"}, {"TRESC", "HURT"}, {"DOWOD", "  1"},
                               {"ILOSC", stan}, {"CENA_Z", "2.00"}, {"CENA_D", "5.00"}, {"VAT", "23"},
                               {"STAN", stan}, {"LP", "   1"}});
    }
    // The stock of shop n's card of a barcode ("" when the shop has none).
    std::string stan(int n, const std::string& kasa) {
        const std::string nr = std::to_string(n);
        for (const auto& k : rekordy("S_" + nr + "/MA" + nr + ".DBF", {"KOD_KASA", "ILOSCK2"}))
            if (k.at("KOD_KASA") == kasa) return k.at("ILOSCK2");
        return "";
    }
};

// Keys of item 3 up to the first position: shop 1, the counterpart SKLEP DWA
// (HURTOWNIA, INWENTARYZACJA, ROZCHODY W KOSZTY, SKLEP DWA in name order),
// the date and the number.
constexpr const char* kDoSklepuDwa = "{Enter}{Down}{Down}{Down}{Enter}20261212WZ/7{Enter}";

// An issue to shop 2 registered with F2 in shop 1 and taken in by shop 2
// after "T": each shop's header, its turnover rows with a running stock equal
// to a recount, and the cards' stock, with and without a card of the goods in
// the receiving shop.
TEST_F(ZirezuRozchody, AnIssueToAnotherShopIsTakenInThere) {
    struct Przypadek {
        const char* nazwa;
        bool karta_w_drugim;
        const char* stan_w_drugim;
    } przypadki[] = {{"the receiving shop has the card", true, "9.000"},
                     {"the receiving shop gets a new card", false, "4.000"}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        karta("4100", "4001", "5901234123457", "MLEKO", "20");
        if (p.karta_w_drugim) karta_drugiego("4001", "5901234123457", "MLEKO", "5");
        bool pytanie = false;
        klawisze()
            .parse(kDoSklepuDwa)
            .parse("{Enter}4{Enter}{Enter}")        // the picker: MLEKO; quantity, purchase price
            .parse("{F2}{Enter}{Enter}{F10}")       // the values box, no note
            .parse("{wait 1}")
            .then([&] { pytanie = widac("WYKONAĆ PRZYJĘCIE NA SKLEPIE NR 2 [T/N]"); })
            .parse("T{Enter}{Enter}{Enter}{F10}");  // shop 2: the values box, the full number, no note
        wykonaj(podmenu(1), 3);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(pytanie);

        const auto wydanie = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "DOWOD", "NUMER", "CZY_V",
                                                       "TOWARY_Z", "TOWARY_D"});
        ASSERT_EQ(wydanie.size(), 1u);
        EXPECT_EQ(wydanie[0], (Pola{{"KONTRAHENT", "SK2"}, {"DATA", "20261212"}, {"RO", "r"}, {"DOWOD", "1"},
                                    {"NUMER", "WZ/7"}, {"CZY_V", "D"}, {"TOWARY_Z", "8.00"}, {"TOWARY_D", "20.00"}}));
        const auto przyjecie = rekordy("S_2/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "DOWOD", "NUMER", "CZY_V",
                                                         "TOWARY_Z", "TOWARY_D"});
        ASSERT_EQ(przyjecie.size(), 1u);
        EXPECT_EQ(przyjecie[0], (Pola{{"KONTRAHENT", "SK1"}, {"DATA", "20261212"}, {"RO", "p"}, {"DOWOD", "1"},
                                      {"NUMER", "WZ/7"}, {"CZY_V", "D"}, {"TOWARY_Z", "8.00"}, {"TOWARY_D", "20.00"}}));

        const auto ob1 = rekordy("S_1/OB1.DBF", {"RO", "TRESC", "ILOSC", "STAN"});
        ASSERT_EQ(ob1.size(), 2u);
        EXPECT_EQ(ob1[1], (Pola{{"RO", "r"}, {"TRESC", "SK2"}, {"ILOSC", "4.000"}, {"STAN", "16.000"}}));
        const auto ob2 = rekordy("S_2/OB2.DBF", {"RO", "TRESC", "ILOSC", "STAN"});
        ASSERT_EQ(ob2.size(), p.karta_w_drugim ? 2u : 1u);
        EXPECT_EQ(ob2.back(), (Pola{{"RO", "p"}, {"TRESC", "SK1"}, {"ILOSC", "4.000"}, {"STAN", p.stan_w_drugim}}));
        stany_zgodne(1);
        stany_zgodne(2);
        EXPECT_EQ(stan(1, "5901234123457"), "16.000");
        EXPECT_EQ(stan(2, "5901234123457"), p.stan_w_drugim);
    }
}

// An issue not written in the sending shop reaches the receiving shop not at
// all: a registration refused for a missing retail price asks nothing; a
// card another process holds keeps the whole issue from being written (the
// lock dialogue given up: no row, no stock, no header) and the receiving
// shop is not offered it.
TEST_F(ZirezuRozchody, WhatTheSendingShopDidNotWriteDoesNotReachTheOther) {
    struct Przypadek {
        const char* nazwa;
        const char* ceny;           // retail price of MLEKO on the goods base (shop 1's column and the card)
        std::vector<int> zajete;    // shop 1's cards held by another process (records)
        const char* klawisze;       // from F2 on
        bool pytanie;
        const char* przyjete;       // shop 2's stock of CHLEB and of MLEKO after it
        const char* przyjete_mleko;
    } przypadki[] = {
        {"refused: no retail price", "0", {}, "{F2}{wait 1}{Esc}", false, "", ""},
        {"one card held", "5.00", {1}, "{F2}{wait 1000}N{wait 1}{Esc}", false, "", ""},
        {"both cards held", "5.00", {1, 2}, "{F2}{wait 1000}N{wait 1}{Esc}", false, "", ""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        dopisz("MA.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}, {"VAT", "23"},
                          {"CENA_Z", "2.00"}, {"CENA_D", p.ceny}, {"CENA_D1", p.ceny}, {"RODZAJT", "T"},
                          {"JEDNOSTKA", "SZT"}, {"NUMER", "1"}});
        dopisz("KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}, {"VAT", "23"},
                               {"CENA_Z", "2.00"}, {"CENA_D", p.ceny}, {"ILOSCK2", "20"}, {"RODZAJT", "T"}});
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5901234123457"}});
        wiersz("4001", "20261201", "p", "HURT", "  1", "20", "20");
        karta("4101", "4002", "5900000000018", "CHLEB", "5");
        auto obcy = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, false});
        ASSERT_TRUE(obcy.table);
        for (int rek : p.zajete) ASSERT_EQ(obcy.table->lock_record(static_cast<std::uint32_t>(rek)), xbase::LockStatus::Ok);
        widziane_.clear();
        klawisze()
            .parse(kDoSklepuDwa)
            .parse("{Enter}3{Enter}{Enter}")                 // the picker in name order: CHLEB
            .parse("{F5}{Down}{Enter}4{Enter}{Enter}")       // MLEKO
            .parse(p.klawisze);
        wykonaj(podmenu(1), 3);
        obcy.table->close();
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(widziano("WYKONAĆ PRZYJĘCIE NA SKLEPIE NR 2"), p.pytanie);
        // Shop 2 holds what shop 1 wrote and nothing else.
        EXPECT_EQ(stan(2, "5900000000018"), p.przyjete);
        EXPECT_EQ(stan(2, "5901234123457"), p.przyjete_mleko);
        EXPECT_EQ(rekordy("S_2/OB2.DBF", {"KOD"}).size(), p.pytanie ? 1u : 0u);
        EXPECT_EQ(rekordy("S_2/DOWODY.DBF", {"NUMER"}).size(), p.pytanie ? 1u : 0u);
        // Shop 1 moved the stock of exactly the positions it wrote; without
        // any it wrote no header either.
        EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER"}).size(), p.pytanie ? 1u : 0u);
        EXPECT_EQ(widziano("Rejestracja nie zostanie wykonana"), !p.pytanie);
        const bool mleko = p.zajete.empty() && std::string(p.ceny) != "0";
        EXPECT_EQ(stan(1, "5901234123457"), mleko ? "16.000" : "20.000");
        EXPECT_EQ(stan(1, "5900000000018"), p.pytanie ? "2.000" : "5.000");
        stany_zgodne(1);
        stany_zgodne(2);
    }
}

// An issue to an outside recipient: its delivery file, put on the medium,
// carries the positions the shop wrote; with a card held elsewhere nothing
// is written and the file is not offered.
TEST_F(ZirezuRozchody, TheDeliveryFileOfAnOutsideRecipientCarriesWhatWasWritten) {
    struct Przypadek {
        const char* nazwa;
        std::vector<int> zajete;
        const char* klawisze;
        bool plik;
    } przypadki[] = {
        {"no card held", {}, "{F2}{Enter}{Enter}{F10}{wait 1}T{Enter}{Enter}", true},
        {"one card held", {2}, "{F2}{wait 1000}N{wait 1}{Esc}", false},
        {"both cards held", {1, 2}, "{F2}{wait 1000}N{wait 1}{Esc}", false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        dopisz("DOSTAWCA.DBF", {{"SKROT", "OBCY"}, {"SKROT_2", "OBCY1"}, {"NAZWA", "AGENCJA OBCA"}});
        core::rs().DYSKI['A'] = (dir_ / "a").string();
        std::filesystem::create_directories(dir_ / "a");
        karta("4101", "4002", "5900000000018", "CHLEB", "5");
        karta("4100", "4001", "5901234123457", "MLEKO", "20");
        auto obcy = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, false});
        ASSERT_TRUE(obcy.table);
        for (int rek : p.zajete) ASSERT_EQ(obcy.table->lock_record(static_cast<std::uint32_t>(rek)), xbase::LockStatus::Ok);
        widziane_.clear();
        klawisze()
            .parse("{Enter}{Enter}20261212WZ/8{Enter}")  // shop 1, AGENCJA OBCA first in name order
            .parse("{Enter}3{Enter}{Enter}")             // CHLEB
            .parse("{F5}{Down}{Enter}4{Enter}{Enter}")   // MLEKO
            .parse(p.klawisze);  // T, the diskette drive A offered first, ENTER with the medium in
        wykonaj(podmenu(1), 3);
        obcy.table->close();
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(widziano("Kopiować na nośnik dla"), p.plik);
        std::ifstream f(dir_ / "a" / "DOWODY.TXT", std::ios::binary);
        const std::string plik((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(plik.find("CHLEB") != std::string::npos, p.plik) << plik;
        EXPECT_EQ(plik.find("MLEKO") != std::string::npos, p.plik) << plik;
    }
}

// An issue to costs (counterpart KOSZT, third in name order): the cost kind
// chosen after the values box goes into the header's KOSZTY as the character
// of its position, and the issue note names the kind's account. A reopened
// cost issue offers its own kind first; without cost kinds the operator is
// told and the header keeps none.
TEST_F(ZirezuRozchody, AnIssueToCostsCarriesItsCostKind) {
    struct Przypadek {
        const char* nazwa;
        bool rodzaje;
        bool ponownie;            // the issue registered already with kind 2, reopened
        const char* klawisze;     // from the counterpart's documents or the new document on (the kinds'
                                  // box beeps, and keys typed ahead of it are dropped: a wait first)
        const char* koszty;
        const char* stan;
        const char* na_nocie;     // "" none
    } przypadki[] = {
        {"a new issue, the second kind", true, false,
         "20261212RW/3{Enter}{Enter}2{Enter}{Enter}{F2}{Enter}{Enter}{wait 1}{Down}{Enter}", "\x02", "18.000",
         "KOSZTY DZIA"},
        {"no cost kinds registered", false, false,
         "20261212RW/3{Enter}{Enter}2{Enter}{Enter}{F2}{Enter}{Enter}{wait 1}{Esc}", "", "18.000", ""},
        {"reopened: its own kind first", true, true,
         "{wait 1}{F2}{wait 1}{F8}{Enter}{Enter}{Enter}3{Enter}{Enter}{F10}{Enter}{Enter}{wait 1}{Enter}", "\x02", "17.000",
         "KOSZTY DZIA"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        drukarka();
        if (p.rodzaje) {
            dopisz("KOSZTY.DBF", {{"NAZWA", "MATERIALY BIUROWE"}, {"KONTO", "401000"}});
            dopisz("KOSZTY.DBF", {{"NAZWA", "REPREZENTACJA"}, {"KONTO", "402010"}});
        }
        if (p.ponownie) {
            karta("4100", "4001", "5901234123457", "MLEKO", "18", false);
            wiersz("4001", "20261201", "p", "HURT", "  1", "20", "20");
            wiersz("4001", "20261205", "r", "KOSZT", "  1", "2", "18");
            dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "KOSZT"}, {"DATA", "20261205"}, {"RO", "r"}, {"DOWOD", "  1"},
                                      {"NUMER", "RW/1"}, {"CZY_V", "D"}, {"KOSZTY", "\x02"}, {"TOWARY_Z", "4.00"},
                                      {"TOWARY_D", "10.00"}});
        } else {
            karta("4100", "4001", "5901234123457", "MLEKO", "20");
        }
        widziane_.clear();
        klawisze()
            .parse("{Enter}{Down}{Down}{Enter}")  // shop 1, ROZCHODY W KOSZTY
            .parse(p.klawisze)
            .parse("{Enter}{Enter}");             // one plain copy of the issue note
        wykonaj(podmenu(1), 3);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(widziano("WSKAŻ RODZAJ KOSZTÓW"), p.rodzaje);
        EXPECT_EQ(widziano("Należy zarejestrować rodzaje"), !p.rodzaje);
        const auto dw = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "KOSZTY"});
        ASSERT_EQ(dw.size(), 1u);
        EXPECT_EQ(dw[0], (Pola{{"KONTRAHENT", "KOSZT"}, {"RO", "r"}, {"KOSZTY", p.koszty}}));
        const auto ob = rekordy("S_1/OB1.DBF", {"RO", "TRESC"});
        EXPECT_EQ(ob.back(), (Pola{{"RO", "r"}, {"TRESC", "KOSZT"}}));
        stany_zgodne();
        EXPECT_EQ(stan(1, "5901234123457"), p.stan);
        const std::string nota = wydruk();
        EXPECT_NE(nota.find("ROZCHODY W KOSZTY"), std::string::npos) << nota;
        if (*p.na_nocie)
            EXPECT_NE(nota.find("( 402 010     ) - REPREZENTACJA"), std::string::npos) << nota;
        else
            EXPECT_EQ(nota.find("KOSZTY DZIA"), std::string::npos) << nota;
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
