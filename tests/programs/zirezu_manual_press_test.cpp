// Receipts item 2 from a press supplier (exchange code "PRASA" or "PRASB"):
// every item a delivery and a return of unsold copies, both turnover rows
// with the running stock, the header, the press note with each return on
// its delivery's line, and a press receipt reopened and corrected.
#include "tests/programs/zirezu_manual_fixture.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuPrasa : public ZirezuDokumentyReczne {
protected:
    // A press supplier, third in name order (HURTOWNIA, INWENTARYZACJA, KOLPORTER PRASY).
    void kolporter(const char* wymiana) {
        dopisz("DOSTAWCA.DBF", {{"SKROT", "RUCH1"}, {"SKROT_2", wymiana}, {"NAZWA", "KOLPORTER PRASY"}});
    }
};

// A new press receipt: the first item's delivery of 20 and return of 5 give
// two turnover rows of the receipt (the return negative), the card's stock
// moves by both, and the note is the press note.
TEST_F(ZirezuPrasa, ANewPressReceipt) {
    struct Przypadek {
        const char* wymiana;
        const char* rodzaj_klawisze;  // " DOWÓD DOST. " or " F-RA VAT    "
        const char* czy_v;
        const char* termin;           // the payment term of an invoice
        const char* tytul;
    } przypadki[] = {
        {"PRASA", "{Enter}", "D", "", " DOWODU NR P/14 Z DNIA 2026.12.12"},
        {"PRASB", "{Down}{Enter}", "V", "{Enter}{Enter}{Enter}{Enter}", " FAKTURY NR P/14 Z DNIA 2026.12.12"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wymiana);
        TearDown();
        SetUp();
        drukarka();
        kolporter(p.wymiana);
        karta("4200", "4005", "9771234567003", "GAZETA", "3");
        widziane_.clear();
        bool okno = false;
        klawisze()
            .parse("{Enter}{Down}{Down}{Enter}20261212P/14{Enter}")
            .parse(p.rodzaj_klawisze)
            .parse("{Enter}")                              // the picker: GAZETA
            .parse("20{Enter}{Enter}{Enter}")              // delivered: 20 at the card's prices
            .parse("5{Enter}{Enter}{Enter}")               // returned: 5
            .then([&] { okno = widac("CENA_Z CENA_D ILOŚĆ  CENA_Z CENA_D ILOŚĆ") && widac("GAZETA"); })
            .parse("{F2}{Enter}{Enter}{Enter}")            // the values box, the full number
            .parse(p.termin)
            .parse("{Enter}{Enter}");                      // one plain copy of the note
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(okno);
        // each field of the pair's dialog with its own hint
        for (const char* podpowiedz : {"Wpisz cenę dataliczną tej pozycji przychodu ( dostawy )",
                                       "Zarejestruj ilość zwróconych pozycji",
                                       "Jeśli występuje zwrot to wpisz cenę detaliczną tej pozycji"})
            EXPECT_TRUE(widziano(podpowiedz)) << podpowiedz;

        const auto ob = rekordy("S_1/OB1.DBF", {"KOD", "RO", "TRESC", "ILOSC", "CENA_Z", "CENA_D", "STAN"});
        ASSERT_EQ(ob.size(), 3u);
        EXPECT_EQ(ob[1], (Pola{{"KOD", "4005"}, {"RO", "p"}, {"TRESC", "RUCH1"}, {"ILOSC", "20.000"},
                               {"CENA_Z", "2.00"}, {"CENA_D", "5.00"}, {"STAN", "23.000"}}));
        EXPECT_EQ(ob[2], (Pola{{"KOD", "4005"}, {"RO", "p"}, {"TRESC", "RUCH1"}, {"ILOSC", "-5.000"},
                               {"CENA_Z", "2.00"}, {"CENA_D", "5.00"}, {"STAN", "18.000"}}));
        stany_zgodne();
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCK2"})[0].at("ILOSCK2"), "18.000");
        const auto dw = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "NUMER", "CZY_V", "TOWARY_Z", "TOWARY_D"});
        ASSERT_EQ(dw.size(), 1u);
        EXPECT_EQ(dw[0], (Pola{{"KONTRAHENT", "RUCH1"}, {"RO", "p"}, {"NUMER", "P/14"}, {"CZY_V", p.czy_v},
                               {"TOWARY_Z", "30.00"}, {"TOWARY_D", "75.00"}}));

        const std::string nota = wydruk();
        EXPECT_NE(nota.find(p.tytul), std::string::npos) << nota;
        EXPECT_NE(nota.find("DOSTAWCA : KOLPORTER PRASY"), std::string::npos) << nota;
        EXPECT_NE(nota.find("ZWROTY"), std::string::npos) << nota;
        // the return on its delivery's line: 20 delivered, 5 back
        std::string linia;
        for (std::size_t a = 0, b; a < nota.size(); a = b + 1) {
            b = nota.find('\n', a);
            if (b == std::string::npos) b = nota.size();
            if (nota.compare(a, b - a, "GAZETA") != 0 && nota.substr(a, b - a).find("GAZETA") != std::string::npos)
                linia = nota.substr(a, b - a);
        }
        EXPECT_NE(linia.find("    20"), std::string::npos) << linia;
        EXPECT_NE(linia.find("    -5"), std::string::npos) << linia;
    }
}

// A registered press receipt reopened from the look-back list: its two rows
// make one item; F8 corrects it and F10 registers the correction: both rows,
// the card's stock, the running stock and the header's values. The copies
// returned since are typed as a positive number and made negative; a return
// already entered keeps its sign when only the delivery is corrected.
TEST_F(ZirezuPrasa, AReopenedPressReceiptIsCorrected) {
    struct Przypadek {
        const char* nazwa;
        const char* zwrot_przed;  // the return row as registered
        const char* korekta;      // F8: name, delivery price, retail price, quantity, return prices, quantity
        const char* dostawa, *zwrot, *stan, *towary_z, *towary_d;
    } przypadki[] = {
        {"the return entered", "0", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}6{Enter}", "20.000", "-6.000", "13.000",
         "28.00", "70.00"},
        {"the delivery corrected", "-5", "{Enter}{Enter}{Enter}18{Enter}{Enter}{Enter}{Enter}", "18.000", "-5.000",
         "12.000", "26.00", "65.00"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        kolporter("PRASA");
        const Decimal zwrot = *Decimal::parse(p.zwrot_przed);
        karta("4200", "4005", "9771234567003", "GAZETA", (Decimal(19, 0) + zwrot).text(), false);
        wiersz("4005", "20261201", "p", "HURT", "  1", "3", "3");
        wiersz("4005", "20261205", "p", "RUCH1", "  1", "20", "23");
        wiersz("4005", "20261205", "p", "RUCH1", "  1", p.zwrot_przed, (Decimal(23, 0) + zwrot).text());
        wiersz("4005", "20261207", "r", "VEDUV", "", "4", (Decimal(19, 0) + zwrot).text());
        naglowek("RUCH1", "20261205", "p", "  1", "P/9", "D");
        widziane_.clear();
        bool para = false;
        klawisze()
            .parse("{Enter}{Down}{Down}{Enter}{wait 1}{F2}{wait 1}")
            .then([&] {
                para = widac("GAZETA") && widac("   20") &&
                       ekran().find("GAZETA", ekran().find("GAZETA") + 1) == std::string::npos;
            })
            .parse("{F8}")
            .parse(p.korekta)
            .parse("{F10}{Enter}{Enter}{Enter}{F10}");  // values, full number, no note
        wykonaj(podmenu(1), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(para);
        for (const char* podpowiedz : {"Możliwość skorygowania ilości dostarczonego pisma",
                                       "Możliwość skorygowania ilości zwracanego pisma"})
            EXPECT_TRUE(widziano(podpowiedz)) << podpowiedz;
        const auto ob = rekordy("S_1/OB1.DBF", {"DATA", "RO", "ILOSC", "CENA_Z", "CENA_D"});
        ASSERT_EQ(ob.size(), 4u);
        EXPECT_EQ(ob[1], (Pola{{"DATA", "20261205"}, {"RO", "p"}, {"ILOSC", p.dostawa}, {"CENA_Z", "2.00"},
                               {"CENA_D", "5.00"}}));
        EXPECT_EQ(ob[2], (Pola{{"DATA", "20261205"}, {"RO", "p"}, {"ILOSC", p.zwrot}, {"CENA_Z", "2.00"},
                               {"CENA_D", "5.00"}}));
        stany_zgodne();
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"STAN"})[3].at("STAN"), p.stan);
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCK2"})[0].at("ILOSCK2"), p.stan);
        const auto dw = rekordy("S_1/DOWODY.DBF", {"NUMER", "TOWARY_Z", "TOWARY_D"});
        ASSERT_EQ(dw.size(), 1u);
        EXPECT_EQ(dw[0], (Pola{{"NUMER", "P/9"}, {"TOWARY_Z", p.towary_z}, {"TOWARY_D", p.towary_d}}));
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
