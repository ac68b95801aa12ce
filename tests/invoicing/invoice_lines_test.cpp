// The figures of an invoice from receipts against sums worked out by hand.
#include "invoicing/invoice_lines.h"

#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::invoicing {
namespace {

using core::Decimal;

Decimal D(const char* t) { return *Decimal::parse(t); }

LiniaParagonu linia(const char* kod, const char* ilosc, const char* cena, bool wylaczona = false) {
    LiniaParagonu l;
    l.kod = kod;
    l.ilosc = D(ilosc).rounded(3);
    l.cena = D(cena).rounded(2);
    l.wylaczona = wylaczona;
    return l;
}

TEST(InvoiceLines, ReadsTheScreensLines) {
    const std::vector<std::string> dbf = {
        "2345  590000000001 MLEKO 1L          2.000       4.00       8.00     1.00",
        "2345* 590000000003 BUTELKA           1.000       3.50       3.50     0.00"};
    const auto l = linie_paragonow(dbf, {7, 9});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].paragon, "2345");
    EXPECT_FALSE(l[0].wylaczona);
    EXPECT_EQ(l[0].kod, "590000000001");
    EXPECT_EQ(l[0].ilosc, D("2"));
    EXPECT_EQ(l[0].cena, D("4"));
    EXPECT_EQ(l[0].rabat, D("1"));
    EXPECT_EQ(l[0].rekord, 7u);
    EXPECT_TRUE(l[1].wylaczona);
    EXPECT_EQ(l[1].rekord, 9u);
}

TEST(InvoiceLines, SummingDecision) {
    // Two halves at 0.99 round to 0.50 each; summed they make 0.99.
    Sumowanie s = porownaj_sumowanie({linia("A", "0.5", "0.99"), linia("A", "0.5", "0.99")});
    EXPECT_TRUE(s.rozne());
    EXPECT_EQ(s.linie, D("1.00"));
    EXPECT_EQ(s.grupy, D("0.99"));
    // Equal goods at another price stay apart; a left-out line counts nowhere.
    s = porownaj_sumowanie({linia("A", "1", "0.99"), linia("A", "1", "1.99"), linia("A", "0.5", "0.99", true)});
    EXPECT_FALSE(s.rozne());
    EXPECT_EQ(s.linie, D("2.98"));
}

TEST(InvoiceLines, SlotsAndTheirTax) {
    core::TabVatu tab;
    tab.stawki = {"23", "8", "5", "4"};
    Sloty s;
    for (int i = 0; i < 3; ++i) s.dodaj("23", D("1.00"), tab);
    s.dodaj("ZW", D("30.00"), tab);
    s.dodaj("0", D("2.00"), tab);
    s.dodaj("", D("0.40"), tab);  // in the total only
    s.dodaj("8", D("10.80"), tab);
    EXPECT_EQ(s.brutto[kStawka1], D("3.00"));
    // 3.00 * 23 / 123 = 0.561: the slot's tax, where three line taxes make 0.57.
    EXPECT_EQ(s.vat(kStawka1, tab), D("0.56"));
    EXPECT_EQ(podatek(D("1.00"), "23") * Decimal::whole(3), D("0.57"));
    EXPECT_EQ(s.netto(kStawka1, tab), D("2.44"));
    EXPECT_EQ(s.vat(kStawka2, tab), D("0.80"));
    EXPECT_EQ(s.vat(kZwolniona, tab), D("0"));
    EXPECT_EQ(s.brutto[kZero], D("2.00"));
    EXPECT_EQ(s.razem, D("46.20"));
    EXPECT_EQ(slot_stawki(" 5", tab), kStawka3);
    EXPECT_EQ(slot_stawki("7", tab), kBrak);
}

// The simplified invoice's slots: gross and tax are the sums over the lines,
// each line's tax ROUND(value * 23 / 123, 2) (worked by hand below); the same
// lines on a VAT invoice take the tax from the slot's gross.
TEST(InvoiceLines, SimplifiedInvoiceTaxIsTheSumOfTheLineTaxes) {
    core::TabVatu tab;
    tab.stawki = {"23", "8", "5", "0"};
    struct Przypadek {
        std::vector<const char*> linie;  // line values at 23 %
        const char *brutto, *vat_linii, *netto_linii, *vat_slotu;
    } przypadki[] = {
        // 3 x 3.49 = 10.47: tax 1.9578 -> 1.96; 7 x 0.99 = 6.93: 1.2959 -> 1.30;
        // lines 3.26, net 17.40 - 3.26 = 14.14; the slot 17.40 * 23 / 123 = 3.2537 -> 3.25.
        {{"10.47", "6.93"}, "17.40", "3.26", "14.14", "3.25"},
        // three lines of 1.00: 0.1870 -> 0.19 each, 0.57 and net 2.43; the slot 0.5610 -> 0.56.
        {{"1.00", "1.00", "1.00"}, "3.00", "0.57", "2.43", "0.56"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.brutto);
        Sloty uproszczona, vat;
        uproszczona.vat_z_linii = true;
        for (const char* l : p.linie) {
            uproszczona.dodaj("23", D(l), tab);
            vat.dodaj("23", D(l), tab);
        }
        EXPECT_EQ(uproszczona.brutto[kStawka1], D(p.brutto));
        EXPECT_EQ(uproszczona.vat(kStawka1, tab), D(p.vat_linii));
        EXPECT_EQ(uproszczona.netto(kStawka1, tab), D(p.netto_linii));
        EXPECT_EQ(vat.vat(kStawka1, tab), D(p.vat_slotu));
    }
}

TEST(InvoiceLines, RateBoxOrder) {
    struct Przypadek {
        const char* czwarta;
        std::vector<int> kolejnosc;
    };
    const Przypadek przypadki[] = {
        {"4", {kStawka1, kStawka2, kStawka4, kStawka3, kZero, kZwolniona}},
        {"12", {kStawka1, kStawka4, kStawka2, kStawka3, kZero, kZwolniona}},
        {"7", {kStawka1, kStawka2, kStawka3, kZero, kZwolniona}},
    };
    for (const auto& p : przypadki) {
        core::TabVatu tab;
        tab.stawki = {"23", "8", "5", p.czwarta};
        Sloty s;
        for (const char* e : {"23", "8", "5", p.czwarta, "0", "ZW"}) s.dodaj(e, D("1.00"), tab);
        if (std::string(p.czwarta) == "7") s.brutto[kStawka4] = D("1.00");
        EXPECT_EQ(kolejnosc_ramki(s, tab), p.kolejnosc) << p.czwarta;
    }
    // Slots without a gross sum stay out.
    core::TabVatu tab;
    Sloty s;
    s.dodaj("ZW", D("1"), tab);
    EXPECT_EQ(kolejnosc_ramki(s, tab), std::vector<int>{kZwolniona});
}

TEST(InvoiceLines, SaleDateLine) {
    struct Przypadek {
        sys::Date faktura;
        std::vector<sys::Date> paragony;
        const char* tekst;
    };
    const Przypadek przypadki[] = {
        {{2014, 1, 10}, {{2014, 1, 2}, {2014, 1, 5}}, "Data zakończenia dostawy 2014.01.05"},
        {{2014, 1, 10}, {{2014, 1, 5}, {2014, 1, 5}}, "Data dostawy 2014.01.05"},
        {{2013, 12, 20}, {{2013, 11, 28}}, "Miesiąc sprzedaży : LISTOPAD 2013"},
        {{2013, 12, 20}, {{2013, 12, 16}}, ""},
        {{2013, 12, 20}, {{2013, 12, 13}}, ""},  // 7 days is not more than 7
        {{2013, 12, 20}, {}, ""},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(text::mazovia_to_utf8(SP_CIAGLA(p.faktura, p.paragony)), p.tekst) << p.faktura.text();
    EXPECT_EQ(daty_paragonow({":17 (2345):20260310:1:          :        "}),
              std::vector<sys::Date>{(sys::Date{2026, 3, 10})});
}

TEST(InvoiceLines, NumberMustFitTenCharacters) {
    EXPECT_EQ(numer_faktury("S-1  ", 12), "S-1/12");
    EXPECT_EQ(numer_faktury("", 99999), "/99999");
    EXPECT_EQ(numer_faktury("ABCD", 12345), "ABCD/12345");
    EXPECT_EQ(numer_faktury("ABCDE", 12345), std::nullopt);
    EXPECT_EQ(numer_faktury("ABCDE", 1234), "ABCDE/1234");
}

}  // namespace
}  // namespace torva::invoicing
