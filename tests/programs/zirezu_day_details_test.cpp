// The day sales details: submenu 2 item 1, through the shop sales routine
// (operation "1"), on a shop made by the program's own first start with
// registers 1 and 2.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "sales/shop_sales.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <fstream>
#include <map>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Rekord = std::map<std::string, std::string>;

// Rows go into the shop directory S_1. FIRMA and the printer port are set so that printouts land
// in LPT.OUT with a known company line.
class ZirezuSzczegolyDnia : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}});
        core::rs().FIRMA = "FIRMA TESTOWA";
        // Creates LPT.OUT empty in the working directory before the port points at it, so the
        // printout test reads only what this test prints.
        std::ofstream("LPT.OUT");
        core::rs().DRUKARKA_PORT = "LPT.OUT";
        sklep_ = dir_ / "S_1";
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz("KONFIG.DBF", {{"K_1", "1"}, {"K_2", "1"}});
        dopisz("MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}, {"SKROT", "MLEKO"}});
    }

    // Numeric fields ('N') are filled through Decimal::parse and to_field, and every other field
    // through set_text. A value like "-1.20" therefore lands in the numeric field as a number
    // rather than as text.
    void dopisz(const char* plik, const Rekord& pola) {
        auto t = xbase::Table::open(sklep_ / plik, {});
        ASSERT_TRUE(t.table) << plik;
        t.table->append_blank();
        for (const auto& [p, w] : pola) {
            const int f = t.table->field_or_throw(p);
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N') core::Decimal::parse(w)->to_field(*t.table, f);
            else t.table->set_text(f, w);
        }
        t.table->close();
    }
    // A receipt line of the day as an import writes it.
    void linia(const char* kasa, const char* godzina, const char* paragon, const char* pozycja, const char* wartosc,
               const char* ster = "", const char* data = "20260310") {
        // PARAGON is padded to four characters, so "7" becomes "   7". Each line has quantity 1,
        // with CENA equal to WARTOSC.
        dopisz("HISTORIA.DBF", {{"DATA", data}, {"KASA", kasa}, {"GODZINA", godzina},
                                {"PARAGON", core::pad_left(paragon, 4)}, {"POZYCJA", pozycja},
                                {"KOD", "5900000000011"}, {"ILOSC", "1"}, {"CENA", wartosc}, {"WARTOSC", wartosc},
                                {"STER", ster}});
    }
    // Row r of the screen from column c on.
    std::string wiersz(int r, int c = 0) const { return session_->row(r).substr(static_cast<std::size_t>(c)); }
    // The screen row that holds `tekst`, or "".
    std::string wiersz_z(std::string_view tekst) const {
        // Scans the 25 screen rows top down and returns the first row that contains the text.
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return session_->row(r);
        return {};
    }

    fs::path sklep_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Register 1 sells 10.00 in one receipt, so its average is 10.00. Register 2 has 4.00 over two
// receipts, since the packaging-only receipt still counts, so its average is 2.00. RM is 14.00 / 3
// = 4.67. The "O" rows go to the deposits column when positive (0.50) and to buy-back when
// negative (1.20). The running total is 10.00 + 0.50 = 10.50, then 14.50. RAZEM's last column is
// 14.00 + 0.50 - 1.20 = 13.30.
TEST_F(ZirezuSzczegolyDnia, TheDayPerHourAndRegisterWithDepositsAndTheRunningTotal) {
    linia("1", "1005", "1", "1", "10.00");
    linia("1", "1005", "1", "2", "0.50", "O");
    linia("2", "1130", "7", "1", "4.00");
    linia("2", "1210", "8", "1", "-1.20", "O");  // packaging only: no sales in its hour
    std::string ekran_dnia;
    klawisze().parse("{Enter}").then([&] { ekran_dnia = ekran(); }).parse("{F10}");
    wykonaj(podmenu(2), 1);
    ASSERT_FALSE(ekran_dnia.empty());
    EXPECT_NE(ekran_dnia.find("Wtorek  2026.03.10"), std::string::npos) << ekran_dnia;
    EXPECT_NE(ekran_dnia.find("1    10.00    1  10.00"), std::string::npos) << ekran_dnia;
    EXPECT_NE(ekran_dnia.find("2     4.00    2   2.00"), std::string::npos) << ekran_dnia;
    EXPECT_NE(ekran_dnia.find("RM   14.00    3   4.67"), std::string::npos) << ekran_dnia;
    // Hour rows: sales, deposits, buy-back, receipts, the running total on hours with sales.
    std::istringstream wiersze(ekran_dnia);
    std::map<std::string, std::string> godziny;
    for (std::string l; std::getline(wiersze, l);) {
        for (const char* g : {"10-11", "11-12", "12-13", "RAZEM"}) {
            const std::size_t p = l.find(std::string("│") + g);
            if (p == std::string::npos) continue;
            // Skips the separator by its byte size, since the box character may take more than one
            // byte, and then the five characters of the hour label. What remains up to the next
            // separator is trimmed.
            const std::size_t od = p + std::string("│").size() + 5;
            godziny[g] = core::ALLTRIM(l.substr(od, l.find("│", od) - od));
        }
    }
    EXPECT_EQ(godziny["10-11"], "10.00    0.50      0.00     1     10.50") << ekran_dnia;
    EXPECT_EQ(godziny["11-12"], "4.00    0.00      0.00     1     14.50");
    EXPECT_EQ(godziny["12-13"], "0.00    0.00      1.20     1") << "no running total without sales";
    EXPECT_EQ(godziny["RAZEM"], "14.00    0.50      1.20     3     13.30");
    EXPECT_NE(ekran_dnia.find("F2Sprzedane tow."), std::string::npos);
    EXPECT_NE(ekran_dnia.find("Wtorki"), std::string::npos);
}

TEST_F(ZirezuSzczegolyDnia, TodayFollowsTheImportsEachSecondAndEnterCountsTheDayAgain) {
    linia("1", "1000", "1", "1", "5.00");
    std::vector<std::string> rm;
    auto zapisz = [&] {
        // Keeps the row from its start up to and including the second separator, which is searched
        // from column 3 so the leading one is passed over.
        const std::string w = wiersz_z("│RM ");
        rm.push_back(w.substr(0, w.find("│", 3) + std::string("│").size()));
    };
    klawisze()
        .parse("{Enter}")
        .then(zapisz)
        // Another process appends a receipt: it shows after the next wait.
        .then([&] { linia("2", "1010", "1", "1", "3.00"); })
        .parse("{wait 1500}")
        .then(zapisz)
        // A receipt whose lines come in two imports counts once.
        .then([&] { linia("1", "1020", "2", "1", "1.00"); })
        .parse("{wait 1500}")
        .then([&] { linia("1", "1020", "2", "2", "1.00"); })
        .parse("{wait 1500}")
        .then(zapisz)
        .parse("{Enter}")
        .then(zapisz)
        .parse("{F10}");
    // Receipt 2 of register 1 arrives in two imports of 1.00 each. It adds 2.00 but one receipt,
    // giving 10.00 over 3 = 3.33. Enter's recount gives the same row.
    wykonaj(podmenu(2), 1);
    ASSERT_EQ(rm.size(), 4u);
    EXPECT_EQ(rm[0], "│RM    5.00    1   5.00│");
    EXPECT_EQ(rm[1], "│RM    8.00    2   4.00│");
    EXPECT_EQ(rm[2], "│RM   10.00    3   3.33│");
    EXPECT_EQ(rm[3], rm[2]);
}

TEST_F(ZirezuSzczegolyDnia, TheTitleIsRedOnSaturdaysSundaysAndHolidays) {
    struct Przypadek {
        const char* data;
        const char* wpis;  // typed into the date dialog
        const char* tytul;
        bool czerwony;
    } przypadki[] = {
        {"20110425", "20110425", "Poniedz.  2011.04.25", true},  // Easter Monday of 2011
        {"20260314", "20260314", "Sobota  2026.03.14", true},
        {"20260101", "20260101", "Czwartek  2026.01.01", true},
        {"20260310", "", "Wtorek  2026.03.10", false},
    };
    // The cases share one fixture. Each adds a receipt on its own date, so that date has sales. An
    // empty entry keeps today's date. Row 1, columns 1 to 22, holds the title, and its colour is
    // read at column 2.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.data);
        linia("1", "1000", "1", "1", "5.00", "", p.data);
        std::string kolor, tytul;
        klawisze()
            .parse(std::string(p.wpis) + "{Enter}")
            .then([&] {
                tytul = wiersz(1).substr(1, 22);
                kolor = session_->colour(1, 2);
            })
            .parse("{Esc}");
        wykonaj(podmenu(2), 1);
        EXPECT_NE(tytul.find(p.tytul), std::string::npos) << tytul;
        EXPECT_EQ(kolor == "W+/R", p.czerwony) << kolor;
    }
}

TEST_F(ZirezuSzczegolyDnia, TheTurnoverOfTheOperationLeavesOutRepricingRows) {
    dopisz("OB1.DBF", {{"RO", "c"}, {"KOD", "    1"}});
    dopisz("OB1.DBF", {{"RO", "r"}, {"KOD", "    1"}});
    dopisz("OB1.DBF", {{"RO", "C"}, {"KOD", "    1"}});
    dopisz("OB1.DBF", {{"RO", "p"}, {"KOD", "    1"}});
    linia("1", "1000", "1", "1", "5.00");
    std::string rodzaje;
    // Replaces the handler of operation "1" with one that only records the RO of every row in the
    // OBROT work area. The previous handler is returned and restored after the run. Of the rows c,
    // r, C and p, only "rp" must remain there.
    auto byla = sales::ustaw_operacje_sklepu("1", [&](const std::string&) {
        xbase::Table* ob = core::obszary().table(core::rs().OBROT);
        ASSERT_NE(ob, nullptr);
        for (ob->go_top(); !ob->eof(); ob->skip()) rodzaje += ob->text(ob->field_or_throw("RO"));
    });
    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 1);
    sales::ustaw_operacje_sklepu("1", byla);
    EXPECT_EQ(rodzaje, "rp");
}

TEST_F(ZirezuSzczegolyDnia, TheTimeOfDayTableSortsMarksAndTakesTheGoodsOfChosenHours) {
    dopisz("MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "CHLEB"}, {"SKROT", "CHLEB"}});
    dopisz("MA1.DBF", {{"KOD", "    3"}, {"KOD_KASA", "5900000000035"}, {"NAZWA", "MASLO"}, {"SKROT", "MASLO"}});
    auto towar = [&](const char* godzina, const char* paragon, const char* kod, const char* wartosc) {
        dopisz("HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"GODZINA", godzina},
                                {"PARAGON", core::pad_left(paragon, 4)}, {"POZYCJA", "1"}, {"KOD", kod},
                                {"ILOSC", "1"}, {"CENA", wartosc}, {"WARTOSC", wartosc}});
    };
    towar("0915", "1", "5900000000011", "2.00");
    towar("1000", "2", "5900000000011", "3.00");
    towar("1100", "3", "5900000000028", "4.00");  // exactly at the full hour that ends 10-11
    towar("1101", "4", "5900000000035", "9.00");
    std::string posortowane, towary, oznaczone;
    // Enter, then F3 and the third entry, opens the time-of-day table. "W" sorts it by sales and
    // "G" sorts it back by hour.
    klawisze()
        .parse("{Enter}{F3}{Down}{Down}{Enter}")
        // Sorted by sales: the running columns add up from the best hour down.
        .parse("W")
        .then([&] { posortowane = ekran(); })
        // Back to hours; the cursor on the first hour with sales (9-10), one down is 10-11.
        .parse("G{Down}{Enter}")
        .then([&] { towary = ekran(); })
        .parse("{Esc}")
        // A marked hour takes its own receipts: 11-12 only.
        .parse("{Down}R{Enter}")
        .then([&] { oznaczone = ekran(); })
        .parse("{Esc}{Esc}{F10}");
    wykonaj(podmenu(2), 1);
    // Returns the trimmed text between the separator before the hour label and the next separator,
    // or "" when the label is absent.
    auto wiersz_godziny = [](const std::string& e, const char* g) {
        const std::size_t p = e.find(std::string("│") + g);
        if (p == std::string::npos) return std::string();
        const std::size_t od = p + std::string("│").size();
        return core::ALLTRIM(e.substr(od, e.find("│", od) - od));
    };
    // Sorted by sales, 11-12 holds 4.00 + 9.00 = 13.00 over 2 receipts, an average of 6.50. The
    // running columns then add 10-11 (16.00, 3) and 9-10 (18.00, 4). The 11:00 receipt is counted
    // in 11-12 here, yet the goods of hour 10-11 list it.
    EXPECT_EQ(wiersz_godziny(posortowane, "11-12"), "11-12     13.00     2     6.50     13.00     2") << posortowane;
    EXPECT_EQ(wiersz_godziny(posortowane, "10-11"), "10-11      3.00     1     3.00     16.00     3");
    EXPECT_EQ(wiersz_godziny(posortowane, " 9-10"), "9-10      2.00     1     2.00     18.00     4");
    EXPECT_NE(towary.find("MLEKO"), std::string::npos) << towary;
    EXPECT_NE(towary.find("CHLEB"), std::string::npos) << "the receipt of 11:00 goes with 10-11";
    EXPECT_EQ(towary.find("MASLO"), std::string::npos) << towary;
    EXPECT_NE(oznaczone.find("CHLEB"), std::string::npos) << oznaczone;
    EXPECT_NE(oznaczone.find("MASLO"), std::string::npos) << oznaczone;
    EXPECT_EQ(oznaczone.find("MLEKO"), std::string::npos) << "hour 10-11 is not marked";
}

TEST_F(ZirezuSzczegolyDnia, ValueBracketsAndFreeBracketsOfTheDay) {
    // The receipt values are 10.00, 10.01, 50.01 and -3.00, for a total of 67.02. Each receipt is
    // 25.00% of the count. The value shares are 10.00/67.02 = 14.92%, 50.01/67.02 = 74.62% and
    // -3.00/67.02 = -4.48%. The average is 67.02 / 4 = 16.76.
    linia("1", "0900", "1", "1", "10.00");
    linia("1", "0901", "2", "1", "10.01");
    linia("1", "0902", "3", "1", "50.01");
    linia("1", "0903", "4", "1", "-3.00");
    std::string przedzialy, wolne, kwoty;
    std::size_t tony = 0;
    klawisze()
        .parse("{Enter}S")
        .then([&] { przedzialy = ekran(); })
        .parse("{F9}")
        .then([&] { kwoty = ekran(); })
        .parse("{F10}")
        .parse("{F7}")
        .parse("10{Enter}")
        .then([&] { tony = session_->backend().sounds().size(); })
        .parse("5{Enter}{wait 100}")  // below the limit before: refused with a tone
        .then([&] { tony = session_->backend().sounds().size() - tony; })
        .parse("20{Enter}{Enter}")
        .then([&] { wolne = ekran(); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 1);
    auto wiersz = [](const std::string& e, const std::string& etykieta) {
        const std::size_t p = e.find(etykieta);
        if (p == std::string::npos) return std::string();
        return core::ALLTRIM(e.substr(p, e.find("│", p) - p));
    };
    EXPECT_EQ(wiersz(przedzialy, "     do 2 zł"), "do 2 zł          1   25.00        -3.00   -4.48     -3.00") << przedzialy;
    EXPECT_EQ(wiersz(przedzialy, "  5.01 do 10"), "5.01 do 10          1   25.00        10.00   14.92     10.00");
    EXPECT_EQ(wiersz(przedzialy, " 10.01 do 15"), "10.01 do 15          1   25.00        10.01   14.94     10.01");
    EXPECT_EQ(wiersz(przedzialy, "powyżej 50"), "powyżej 50     1   25.00        50.01   74.62     50.01");
    EXPECT_EQ(wiersz(przedzialy, " RAZEM"), "RAZEM                4  100.00        67.02  100.00     16.76");
    // Whole zlotys: the return in amount 0, 10.01 in 11.
    EXPECT_EQ(wiersz(kwoty, "    -0.99"), "-0.99 -      0.00      1       -3.00") << kwoty;
    EXPECT_EQ(wiersz(kwoty, "    10.01"), "10.01 -     11.00      1       10.01");
    EXPECT_GT(tony, 0u);
    // The free brackets are: up to 10.00, holding 10.00 and -3.00 for a sum of 7.00 and an average
    // of 3.50; 10.01 to 20.00; and from 20.01 on.
    EXPECT_EQ(wiersz(wolne, "      -    10.00"), "-    10.00     2       7.00       3.50") << wolne;
    EXPECT_EQ(wiersz(wolne, "    10.01 -    20.00"), "10.01 -    20.00     1      10.01      10.01");
    EXPECT_EQ(wiersz(wolne, "    20.01 - i więcej"), "20.01 - i więcej     1      50.01      50.01");
}

TEST_F(ZirezuSzczegolyDnia, TheTimeOfDayPrintoutListsEveryHourAndTheDay) {
    linia("1", "1005", "1", "1", "10.00");
    linia("1", "1005", "1", "2", "0.50", "O");
    linia("2", "1130", "7", "1", "4.00");
    // F5 in the time-of-day table prints to LPT.OUT. The wait gives the printout time to finish
    // before the F10s leave.
    klawisze().parse("{Enter}{F3}{Down}{Down}{Enter}{F5}{wait 500}{F10}{F10}");
    wykonaj(podmenu(2), 1);
    std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
    const std::string wydruk((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(wydruk.find("FIRMA TESTOWA"), std::string::npos) << wydruk;
    EXPECT_NE(wydruk.find("SKLEP PIERWSZY"), std::string::npos);
    EXPECT_NE(wydruk.find(std::string("Sprzeda\xA7 dnia 2026.03.10 ( Wtorek )")), std::string::npos) << wydruk;
    EXPECT_NE(wydruk.find("10-11     10.00     1    10.00    10.00       1     0.50   0.00"), std::string::npos) << wydruk;
    EXPECT_NE(wydruk.find("11-12      4.00     1     4.00    14.00       2     0.00   0.00"), std::string::npos);
    // The midnight hour has no sales, so finding it shows that empty hours are printed too.
    EXPECT_NE(wydruk.find(" 0- 1"), std::string::npos) << "every hour";
    EXPECT_NE(wydruk.find("RAZEM     14.00     2     7.00                      0.50   0.00"), std::string::npos) << wydruk;
}

TEST_F(ZirezuSzczegolyDnia, PerRegisterFiguresAndTheReceiptsTableWithTheLinesOfEachReceipt) {
    // The receipt has quantity 2 at 3.00, so the line shows 6.00. The value shown before the
    // discount is 5.40 + 0.50 = 5.90.
    dopisz("HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"GODZINA", "1005"}, {"PARAGON", "   1"},
                            {"POZYCJA", "1"}, {"KOD", "5900000000011"}, {"ILOSC", "2"}, {"CENA", "3.00"},
                            {"WARTOSC", "5.40"}, {"RABAT", "0.50"}});
    linia("2", "1130", "7", "1", "4.00");
    linia("2", "1140", "8", "1", "2.50");
    std::string kasa2, paragony, poprzedni, linie;
    // K then Down selects register 2, and "P" shows its latest receipt, 8. Up goes to receipt 7.
    // Back in the whole shop, "P" and two Ups go from receipt 8 past 7 to 1, whose lines Enter
    // opens.
    klawisze()
        .parse("{Enter}K{Down}")
        .then([&] { kasa2 = ekran(); })
        .parse("P")
        .then([&] { paragony = ekran(); })
        .parse("{Up}")
        .then([&] { poprzedni = ekran(); })
        .parse("{F10}{F10}P{Up}{Up}{Enter}")
        .then([&] { linie = ekran(); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 1);
    // Register 2 alone: its hour, its day, its latest receipts.
    EXPECT_NE(kasa2.find("│11-12      6.50    0.00      0.00     2      6.50"), std::string::npos) << kasa2;
    EXPECT_NE(kasa2.find("│RAZEM      6.50"), std::string::npos) << kasa2;
    EXPECT_EQ(kasa2.find("10-11      5.40"), std::string::npos) << "register 1's hour";
    EXPECT_NE(paragony.find("PARAGON NR 8 / 2"), std::string::npos) << paragony;
    EXPECT_NE(paragony.find("Kwota paragonu      2.50"), std::string::npos) << paragony;
    EXPECT_NE(poprzedni.find("PARAGON NR 7 / 2"), std::string::npos) << poprzedni;
    // The whole shop's first receipt: quantity x price, and the value before
    // its discount where WARTOSC is not quantity x price + RABAT.
    EXPECT_NE(linie.find("PARAGON NR 1 / 1"), std::string::npos) << linie;
    EXPECT_NE(linie.find("MLEKO            2.000     3.00      6.00     5.90"), std::string::npos) << linie;
}

TEST_F(ZirezuSzczegolyDnia, TheReceiptsOfAnHourSortByTheChosenColumn) {
    linia("1", "1050", "3", "1", "1.00");
    linia("2", "1010", "9", "1", "7.00");
    linia("1", "1030", "5", "1", "4.00");
    std::string wg_czasu, wg_kwoty, linie;
    // F2 lists the receipts of the highlighted hour 10-11, sorted by time. The three Rights move
    // the sort to the value column.
    klawisze()
        .parse("{Enter}{F3}{Down}{Down}{Enter}{F2}")
        .then([&] { wg_czasu = ekran(); })
        .parse("{Right}{Right}{Right}")
        .then([&] { wg_kwoty = ekran(); })
        .parse("{Enter}")
        .then([&] { linie = ekran(); })
        .parse("{F10}{F10}{F10}{F10}");
    wykonaj(podmenu(2), 1);
    const std::size_t a = wg_czasu.find("10:10  2     9"), b = wg_czasu.find("10:30  1     5"), c = wg_czasu.find("10:50  1     3");
    EXPECT_TRUE(a < b && b < c) << wg_czasu;
    EXPECT_NE(wg_czasu.find("RAZEM            12.00"), std::string::npos) << wg_czasu;
    // By value the order is 7.00, 4.00, 1.00, so receipt 9 is highlighted first. The RAZEM row
    // sums them to 12.00.
    const std::size_t x = wg_kwoty.find("10:10  2     9"), y = wg_kwoty.find("10:30  1     5"), z = wg_kwoty.find("10:50  1     3");
    EXPECT_TRUE(x < y && y < z) << wg_kwoty;
    // Enter: the lines of the highlighted receipt, the best one by value.
    EXPECT_NE(linie.find("PARAGON NR 9 / 2"), std::string::npos) << linie;
    EXPECT_NE(linie.find("NR KODU       NAZWA                 ILOŚĆ"), std::string::npos) << linie;
    EXPECT_NE(linie.find("Kwota paragonu       7.00"), std::string::npos) << linie;
}

}  // namespace
}  // namespace torva::zirezu::testing
