// The shop data package built at the shop and merged at the head office:
// a day's data arriving whole, the same package merged again changing
// nothing, the changed lines moving their totals by the difference only,
// code swaps, changed cash-book days, and packages that do not merge.
#include "tests/exchange/exchange_fixture.h"

#include "exchange/report_transfer.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>

namespace torva::exchange::testing {
namespace {

constexpr const char* kDzien = "20261210";

class PackageMerge : public ExchangeTest {
protected:
    // One day at the shop: a card with its barcode, two receipts (one
    // discounted), the hourly and VAT records, the register-sales document
    // with its line, and a cash-book expense.
    void dzien() {
        u_sklepu("MA1", {{"KOD", "  101"}, {"NAZWA", "CHLEB"}, {"KOD_KASA", "5900000000017"}, {"VAT", "23"},
                         {"CENA_D", "3.50"}});
        dopisz("SKLEP/KODY.DBF", {{"KOD_Z", "  101"}, {"KOD_K", "5900000000024"}, {"W_KASIE", "d"}});
        u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", kDzien}, {"GODZINA", "1000"}, {"KOD", "  101"}, {"CENA", "3.50"},
                              {"ILOSC", "2"}, {"WARTOSC", "7.00"}, {"PARAGON", "   1"}, {"POZYCJA", "1"}});
        u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", kDzien}, {"GODZINA", "1005"}, {"KOD", "  101"}, {"CENA", "3.50"},
                              {"ILOSC", "1"}, {"WARTOSC", "3.00"}, {"RABAT", "0.50"}, {"PARAGON", "   2"},
                              {"POZYCJA", "1"}, {"KARTA", "R"}});
        u_sklepu("GODZINY", {{"DATA", kDzien}, {"GODZINA_10", "10.00"}, {"ZAKUP", "5.00"}});
        u_sklepu("DOBY_VAT", {{"DATA", kDzien}, {"KASA", " 1"}, {"KWOTA_22", "12.30"}, {"VAT_22", "2.30"}});
        u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", kDzien}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", "  1"}});
        u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", kDzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                         {"LP", "   1"}, {"ILOSC", "3"}, {"STAN", "7"}, {"CENA_D", "3.50"}});
        u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", kDzien}, {"DOWOD", "KW 1"}, {"TRESC", "ZAKUP MATERIALOW"},
                          {"ROZCHOD", "20.00"}});
    }
    std::vector<std::string> litery(const std::string& data) {
        std::vector<std::string> w;
        for (const Pola& p : rekordy("RAP_FIN.DBF", {"DATA", "LITERA", "KWOTA"}))
            if (p.at("DATA") == data) w.push_back(p.at("LITERA") + "=" + p.at("KWOTA"));
        return w;
    }
};

TEST_F(PackageMerge, TheDayArrivesWholeAndTheSamePackageMergedAgainChangesNothing) {
    dzien();
    paczka();
    const fs::path kopia = dir_ / "KOPIA_TORVA";
    fs::copy(torva(), kopia, fs::copy_options::recursive);
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "NAZWA"}), (std::vector<Pola>{{{"KOD", "101"}, {"NAZWA", "CHLEB"}}}));
    EXPECT_EQ(rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K"}),
              (std::vector<Pola>{{{"KOD_Z", "101"}, {"KOD_K", "5900000000024"}}}));
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"PARAGON"}).size(), 2u);
    EXPECT_EQ(rekordy("S_1/RABATY.DBF", {"PARAGON", "RABAT_KW"}),
              (std::vector<Pola>{{{"PARAGON", "2"}, {"RABAT_KW", "0.50"}}}));
    EXPECT_EQ(rekordy("S_1/RABAT_NR.DBF", {"WARTOSC", "RABAT_KW"}),
              (std::vector<Pola>{{{"WARTOSC", "3.00"}, {"RABAT_KW", "0.50"}}}));
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "STAN"}),
              (std::vector<Pola>{{{"KOD", "101"}, {"ILOSC", "3.000"}, {"STAN", "7.000"}}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DOWOD"}),
              (std::vector<Pola>{{{"KONTRAHENT", "VEDUV"}, {"DOWOD", "1"}}}));
    EXPECT_EQ(rekordy("S_1/GODZINY.DBF", {"DATA"}).size(), 1u);
    EXPECT_EQ(rekordy("S_1/KASA.DBF", {"ROZCHOD"}), (std::vector<Pola>{{{"ROZCHOD", "20.00"}}}));
    // Net 10.00 and VAT 2.30 at 22 %, the gross 12.30, the expense "Z".
    EXPECT_EQ(litery(kDzien), (std::vector<std::string>{"A=10.00", "a=2.30", "B=0.00", "b=0.00", "C=0.00", "c=0.00",
                                                        "S=0.00", "d=0.00", "D=0.00", "E=0.00", "F=2.30", "G=2.30",
                                                        "H=12.30", "I=0.00", "J=0.00", "Z=20.00"}));
    EXPECT_EQ(rekordy("RAP_KAS.DBF", {"KASA", "KWOTA_22", "VAT_22", "VEDUV"}),
              (std::vector<Pola>{{{"KASA", "1"}, {"KWOTA_22", "10.00"}, {"VAT_22", "2.30"}, {"VEDUV", "SKL01"}}}));
    // The package again (a repeat after a lost answer, unpacked anew): the same tables.
    const auto po_pierwszym = stan();
    fs::remove_all(torva());
    fs::copy(kopia, torva(), fs::copy_options::recursive);
    ASSERT_TRUE(scal());
    auto po_drugim = stan();
    // The report queues too: the day's rows of this shop once.
    for (const auto& [t, rekordy] : po_pierwszym) EXPECT_EQ(po_drugim[t], rekordy) << t;
}

TEST_F(PackageMerge, ASecondPackageCarriesNoDuplicates) {
    dzien();
    paczka();
    ASSERT_TRUE(scal());
    // The members are gone as KORVEL leaves them; the shop's marks were cleared.
    for (const std::string& p : pliki_paczki_korvela(1, "_TEST1")) std::filesystem::remove(torva() / p);
    u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", kDzien}, {"GODZINA", "1100"}, {"KOD", "  101"}, {"CENA", "3.50"},
                          {"ILOSC", "1"}, {"WARTOSC", "3.50"}, {"PARAGON", "   3"}, {"POZYCJA", "1"}});
    // The day's purchase value changed: its register-sales document here takes it.
    zmien("SKLEP/GODZINY.DBF", 1, {{"ZAKUP", "6.20"}, {"STER_1", "*"}});
    paczka();
    EXPECT_EQ(rekordy("S_1/TORVA/HISTORIA.DBF", {"PARAGON"}), (std::vector<Pola>{{{"PARAGON", "3"}}}));
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"PARAGON"}).size(), 3u);
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD"}).size(), 1u);
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"ZAKUP_T"}), (std::vector<Pola>{{{"ZAKUP_T", "6.20"}}}));
}

// A document sent again comes with its lines whole: a line the shop took
// out of it stays here with quantity 0, the others take the shop's values.
TEST_F(PackageMerge, ADocumentSentAgainZeroesTheLinesTheShopDropped) {
    u_sklepu("DOWODY", {{"RO", "p"}, {"DATA", kDzien}, {"KONTRAHENT", "D0001"}, {"DOWOD", "  5"}});
    for (const char* lp : {"   1", "   2"})
        u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", kDzien}, {"RO", "p"}, {"TRESC", "D0001"}, {"DOWOD", "  5"},
                         {"LP", lp}, {"ILOSC", "4"}, {"ROZNICA", "1.00"}});
    paczka();
    ASSERT_TRUE(scal());
    for (const std::string& p : pliki_paczki_korvela(1, "_TEST1")) std::filesystem::remove(torva() / p);
    {
        auto t = xbase::Table::open(dir_ / "SKLEP/OB1.DBF", {false, false, true}).table;
        t->go(2);
        t->delete_record();
        t->pack();
        t->close();
    }
    zmien("SKLEP/OB1.DBF", 1, {{"ILOSC", "6"}, {"STER_1", "*"}});
    zmien("SKLEP/DOWODY.DBF", 1, {{"STER_1", "*"}});
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC", "ROZNICA"}),
              (std::vector<Pola>{{{"LP", "1"}, {"ILOSC", "6.000"}, {"ROZNICA", "1.00"}},
                                 {{"LP", "2"}, {"ILOSC", "0.000"}, {"ROZNICA", "0.00"}}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"DOWOD"}).size(), 1u);
}

// A line sent again with a changed discount moves its receipt's total by
// the difference; the points of a purchase and of a gift move by new − old.
TEST_F(PackageMerge, ALineSentAgainMovesItsTotalsByTheDifferenceOnly) {
    dzien();
    u_sklepu("KARTY_NR", {{"DATA", kDzien}, {"GODZINA", "1005"}, {"KASA", "1"}, {"PARAGON", "   2"},
                          {"NUMER", "2900000012345"}, {"WARTOSC", "3.00"}, {"PUNKTY_W", "30"}});
    u_sklepu("KARTY_NR", {{"DATA", kDzien}, {"GODZINA", "1200"}, {"KASA", " "}, {"PARAGON", "   0"},
                          {"NUMER", "2900000012345"}, {"PUNKTY_W", "0"}, {"PUNKTY_S", "10"}});
    paczka();
    ASSERT_TRUE(scal());
    auto punkty = [&] { return rekordy("PUNKTY.DBF", {"KOD", "RAZEM", "PREZENTY", "ZOSTALO", "S_1", "P_1"}); };
    EXPECT_EQ(punkty(), (std::vector<Pola>{{{"KOD", "01234"}, {"RAZEM", "30"}, {"PREZENTY", "10"}, {"ZOSTALO", "20"},
                                            {"S_1", "30"}, {"P_1", "10"}}}));
    // The shop changes the discount of receipt 2 and both card records.
    for (const std::string& p : pliki_paczki_korvela(1, "_TEST1")) std::filesystem::remove(torva() / p);
    zmien("SKLEP/HISTORIA.DBF", 2, {{"WARTOSC", "2.80"}, {"RABAT", "0.70"}, {"STER_1", "*"}});
    zmien("SKLEP/KARTY_NR.DBF", 1, {{"PUNKTY_W", "28"}, {"STER_1", "*"}});
    zmien("SKLEP/KARTY_NR.DBF", 2, {{"PUNKTY_S", "15"}, {"STER_1", "*"}});
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/RABAT_NR.DBF", {"WARTOSC", "RABAT_KW"}),
              (std::vector<Pola>{{{"WARTOSC", "2.80"}, {"RABAT_KW", "0.70"}}}));
    EXPECT_EQ(punkty(), (std::vector<Pola>{{{"KOD", "01234"}, {"RAZEM", "28"}, {"PREZENTY", "15"}, {"ZOSTALO", "13"},
                                            {"S_1", "28"}, {"P_1", "15"}}}));
}

// A changed cash-book day with one entry fewer is written over the old one
// in order, its surplus entry deleted, and its report rows follow.
TEST_F(PackageMerge, AChangedCashBookDayReplacesTheOldOne) {
    u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", kDzien}, {"DOWOD", "KW 1"}, {"TRESC", "ZAKUP MATERIALOW"},
                      {"ROZCHOD", "20.00"}});
    u_sklepu("KASA", {{"POZYCJA", "2"}, {"DATA", kDzien}, {"DOWOD", "KW 2"}, {"TRESC", "WPLATA DO BANKU"},
                      {"ROZCHOD", "500.00"}});
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(litery(kDzien).back(), "W=500.00");
    for (const std::string& p : pliki_paczki_korvela(1, "_TEST1")) std::filesystem::remove(torva() / p);
    // At the shop the first entry is corrected and the second removed.
    zmien("SKLEP/KASA.DBF", 1, {{"ROZCHOD", "25.00"}, {"TRESC", "REKLAMACJA"}, {"STER_1", "*"}});
    {
        auto t = xbase::Table::open(dir_ / "SKLEP/KASA.DBF", {false, false, true}).table;
        t->go(2);
        t->delete_record();
        t->pack();
        t->close();
    }
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/KASA.DBF", {"POZYCJA", "ROZCHOD", "TRESC"}),
              (std::vector<Pola>{{{"POZYCJA", "1"}, {"ROZCHOD", "25.00"}, {"TRESC", "REKLAMACJA"}}}));
    const auto l = litery(kDzien);
    EXPECT_EQ(l.back(), "U=25.00");
    EXPECT_EQ(std::count(l.begin(), l.end(), "W=500.00"), 0);
}

// The letters of the report rows: every VAT slot, the returns of the day
// end, the packaging documents and the cash book by its texts; register
// "10" written as "0"; a date only in the cash book still has its rows.
TEST_F(PackageMerge, TheReportRowsFollowTheirLetters) {
    const char* d2 = "20261211";
    dopisz("S_1/DOBY_VAT.DBF", {{"DATA", kDzien}, {"KASA", "10"}, {"KWOTA_22", "123.00"}, {"VAT_22", "23.00"},
                                {"KWOTA_12", "108.00"}, {"VAT_12", "8.00"}, {"KWOTA_7", "105.00"}, {"VAT_7", "5.00"},
                                {"KWOTA_3", "104.00"}, {"VAT_3", "4.00"}, {"KWOTA_0", "7.00"}, {"KWOTA_ZW", "9.00"}});
    dopisz("S_1/DOBY.DBF", {{"DATA", kDzien}, {"ZKWOTA_22", "12.30"}, {"ZVAT_22", "2.30"}, {"ZKWOTA_17", "11.70"},
                            {"ZVAT_17", "1.70"}, {"ZKWOTA_0", "1.00"}, {"ZKWOTA_ZW", "2.00"}});
    dopisz("S_1/DOWODY.DBF", {{"DATA", kDzien}, {"KONTRAHENT", "KAUCJ"}, {"OPAKOW_D", "4.00"}});
    dopisz("S_1/DOWODY.DBF", {{"DATA", kDzien}, {"KONTRAHENT", "SKUP"}, {"OPAKOW_D", "1.50"}});
    struct Wpis {
        const char* dowod;
        const char* tresc;
        const char* rozchod;
    };
    const Wpis wpisy[] = {{"KW 1", "zwrot reklamacja", "1.00"}, {"KW 2", "Wpłata do banku", "2.00"},
                          {"WPLATA", "DO SEJFU", "3.00"},       {"WPLATA", "KASA 2", "4.00"},
                          {"KW 3", "KASA GLOWNA", "5.00"},       {"KW 4", "PAPIER", "6.00"},
                          {"KW 5", "POGOTOWIE KASOWE", "7.00"},  {"KW 6", "PRZYCHOD", "0.00"}};
    for (const Wpis& w : wpisy)
        dopisz("S_1/KASA.DBF", {{"DATA", kDzien}, {"DOWOD", w.dowod}, {"TRESC", text::utf8_to_mazovia(w.tresc)},
                                {"ROZCHOD", w.rozchod}});
    dopisz("S_1/KASA.DBF", {{"DATA", d2}, {"DOWOD", "KW 7"}, {"TRESC", "PAPIER"}, {"ROZCHOD", "8.00"}});
    store::create_table(dir_, *store::find_table(store::Home::Root, "RAP_KAS"), chain_);
    store::create_table(dir_, *store::find_table(store::Home::Root, "RAP_FIN"), chain_);
    ASSERT_TRUE(PLIK_DO_RAPORTU({kDzien, d2, "00000000"}, "SKL01"));
    EXPECT_EQ(litery(kDzien),
              (std::vector<std::string>{"A=100.00", "a=23.00", "B=100.00", "b=8.00", "C=100.00", "c=5.00", "S=100.00",
                                        "d=4.00", "D=7.00", "E=9.00", "F=40.00", "G=40.00", "H=456.00", "I=-4.00",
                                        "J=1.50", "K=10.00", "k=2.30", "L=10.00", "l=1.70", "M=0.00", "m=0.00",
                                        "T=0.00", "t=0.00", "N=1.00", "O=2.00", "P=4.00", "Q=4.00", "R=27.00",
                                        "U=1.00", "W=2.00", "W=3.00", "V=4.00", "V=5.00", "Z=6.00"}));
    EXPECT_EQ(litery(d2).back(), "Z=8.00");
    EXPECT_EQ(litery(d2).size(), 16u);
    const auto kasy = rekordy("RAP_KAS.DBF", {"DATA", "KASA", "KWOTA_12", "VAT_12"});
    ASSERT_EQ(kasy.size(), 2u);
    EXPECT_EQ(kasy[0].at("KASA"), "0");
    EXPECT_EQ(kasy[1], (Pola{{"DATA", kDzien}, {"KASA", "Z"}, {"KWOTA_12", "10.00"}, {"VAT_12", "1.70"}}));
    // Made again for the same dates: RAP_FIN holds each row once.
    ASSERT_TRUE(PLIK_DO_RAPORTU({kDzien}, "SKL01"));
    EXPECT_EQ(litery(kDzien).size(), 34u);
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

class DayBothWays : public ExchangeTest {};

// A day read here from the registers (the readout import's turnover row:
// VEDUV, document "  1", no line number, the day's 3 pieces of card 101)
// and then sent in the package as the shop's register-sales document with
// its numbered line of the same 3 pieces: the day counts 3 pieces, not 6,
// and the day is named in the log; merged again, still 3 and named once.
TEST_F(DayBothWays, ADayReadFromTheRegistersAndSentInThePackageCountsOnce) {
    const char* dzien = "20261210";
    dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", dzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                           {"ILOSC", "3"}, {"CENA_D", "3.50"}});
    u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", dzien}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", "  5"}});
    u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", dzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  5"},
                     {"LP", "   1"}, {"ILOSC", "3"}, {"STAN", "7"}, {"CENA_D", "3.50"}});
    paczka();
    auto sprzedane = [&] {
        core::Decimal suma = core::Decimal::whole(0);
        for (const Pola& p : rekordy("S_1/OB1.DBF", {"TRESC", "DATA", "ILOSC"}))
            if (p.at("TRESC") == "VEDUV" && p.at("DATA") == dzien) suma = suma + *core::Decimal::parse(p.at("ILOSC"));
        return suma.str(8, 3);
    };
    ASSERT_TRUE(scal());
    EXPECT_EQ(sprzedane(), "   3.000");
    const std::string log = czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    EXPECT_NE(log.find("10.12.2026"), std::string::npos) << log;
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(sprzedane(), "   3.000");
    EXPECT_EQ(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG"), log) << "told once";
}

}  // namespace
}  // namespace torva::exchange::testing
