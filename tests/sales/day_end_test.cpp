// The end of day of one shop: the day tables, the printout's tables, the
// posting into the turnover and its repeats.
#include "tests/sales/day_end_fixture.h"

#include "sales/day_end_posting.h"
#include "sales/goods_lookup.h"
#include "sys/mazovia.h"
#include "tests/core/holder.h"

#include <cstdlib>

namespace torva::sales::testing {
namespace {

using namespace torva::text::literals;

// Goods A (23 %) and B (8 %); register 1 sells 2 A and 1 B on one receipt at
// 9:15; register 2 sells 1 A with a discount of 1.00 to a card at 10:05.
class DayTest : public DayEndTest {
protected:
    // Register 1's receipt 1 comes to 20.00 + 5.50 = 25.50 and register 2's receipt to 9.00. The
    // trailing "*" on register 2's line is what makes it count as a card sale (KARTY 9.00,
    // ILE_KART 1 below).
    void dzien() {
        karty({{1, "5900000000011", "TOWAR A", "23"}, {2, "5900000000028", "TOWAR B", "8"}});
        historia({{'1', "1", "0915", "5900000000011", "2", "10.00", "20.00"},
                  {'1', "1", "0915", "5900000000028", "1", "5.50", "5.50", "0", "8"},
                  {'2', "1", "1005", "5900000000011", "1", "9.00", "9.00", "1.00", "23", "*"}});
    }
    // Everything the end of day writes, for comparing two runs.
    std::map<std::string, std::vector<Rekord>> stan() {
        // Keyed by table name, so comparing two snapshots with == checks every record of all ten
        // tables in order, not only their counts.
        std::map<std::string, std::vector<Rekord>> s;
        for (const char* t : {"OB1", "MA1", "XX1", "DOWODY", "PARAGONY", "DOBY", "DOBY_VAT", "GODZINY", "KASY", "FAKTURY"})
            s[t] = rekordy(t);
        return s;
    }
};

TEST_F(DayTest, DayTablesTurnoverAndDocuments) {
    dzien();
    // The session dump goes into the failure message, so a dialog that blocked the run shows up in
    // the test output.
    ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
    EXPECT_FALSE(koniec_nie());

    auto vat1 = gdzie("DOBY_VAT", {{"KASA", "1"}});
    ASSERT_EQ(vat1.size(), 1u);
    EXPECT_EQ(vat1[0]["KWOTA_22"], "20.00");
    EXPECT_EQ(vat1[0]["KWOTA_7"], "5.50");
    EXPECT_EQ(vat1[0]["SPRZEDAZ"], "25.50");
    // Gross-included VAT: 20.00 × 23 / 123 = 3.739 rounds to 3.74, and 5.50 × 8 / 108 = 0.407
    // rounds to 0.41. The _22 and _7 columns carry the 23 % and 8 % amounts.
    EXPECT_EQ(vat1[0]["VAT_22"], "3.74");
    EXPECT_EQ(vat1[0]["VAT_7"], "0.41");
    auto vat2 = gdzie("DOBY_VAT", {{"KASA", "2"}});
    ASSERT_EQ(vat2.size(), 1u);
    EXPECT_EQ(vat2[0]["SPRZEDAZ"], "9.00");
    EXPECT_EQ(vat2[0]["RABAT"], "1.00");

    auto doby = rekordy("DOBY");
    ASSERT_EQ(doby.size(), 1u);
    EXPECT_EQ(doby[0]["KASA_1"], "25.50");
    EXPECT_EQ(doby[0]["KASA_2"], "9.00");
    // 20.00 from register 1 plus 9.00 from register 2. VAT on 29.00 is 29.00 × 23 / 123 = 5.42.
    EXPECT_EQ(doby[0]["KWOTA_22"], "29.00");
    EXPECT_EQ(doby[0]["VAT_22"], "5.42");
    EXPECT_EQ(doby[0]["TOWARY"], "34.50");
    EXPECT_EQ(doby[0]["INDYWID"], "34.50");
    EXPECT_EQ(doby[0]["PODSTAWA"], "");

    auto godz = rekordy("GODZINY");
    ASSERT_EQ(godz.size(), 1u);
    EXPECT_EQ(godz[0]["GODZINA_9"], "25.50");
    EXPECT_EQ(godz[0]["KLIENCI_9"], "1");
    EXPECT_EQ(godz[0]["GODZINA_10"], "9.00");
    EXPECT_EQ(godz[0]["GODZINA_24"], "34.50");
    EXPECT_EQ(godz[0]["KLIENCI_24"], "2");
    EXPECT_EQ(godz[0]["KARTY"], "9.00");
    EXPECT_EQ(godz[0]["ILE_KART"], "1");
    EXPECT_EQ(godz[0]["ZAKUP"], "2.00");
    // The hour table's VAT is the sum over both rates: 5.42 + 0.41 = 5.83.
    EXPECT_EQ(godz[0]["VAT"], "5.83");
    EXPECT_EQ(gdzie("KASY", {{"KASA", "2"}}).at(0)["GODZINA_10"], "9.00");

    // One sales row per goods item and price; the discounted sale at its
    // price before the discount, the difference in ROZNICA.
    auto a = gdzie("OB1", {{"KOD", "1"}, {"TRESC", "VEDUV"}});
    ASSERT_EQ(a.size(), 1u);
    // Two A on register 1 plus one on register 2 make one row of 3. The discounted unit is still
    // at 10.00, with -1.00 carried in ROZNICA.
    EXPECT_EQ(a[0]["ILOSC"], "3.000");
    EXPECT_EQ(a[0]["CENA_D"], "10.00");
    EXPECT_EQ(a[0]["ROZNICA"], "-1.00");
    EXPECT_EQ(a[0]["DOWOD"], "1");
    // Stock after the sale: three A and one B leave 97 and 99.
    EXPECT_EQ(ilosck2(1), Decimal(97, 0));
    EXPECT_EQ(ilosck2(2), Decimal(99, 0));

    auto rabat = gdzie("DOWODY", {{"KONTRAHENT", "RABAT"}});
    ASSERT_EQ(rabat.size(), 1u);
    EXPECT_EQ(rabat[0]["TOWARY_D"], "1.00");
    EXPECT_TRUE(gdzie("DOWODY", {{"KONTRAHENT", "NARZU"}}).empty());
    auto veduv = gdzie("DOWODY", {{"KONTRAHENT", "VEDUV"}});
    ASSERT_EQ(veduv.size(), 1u);
    EXPECT_EQ(veduv[0]["TOWARY_D"], "34.50");
    EXPECT_EQ(veduv[0]["ROZNICA"], "0.00");
    EXPECT_EQ(veduv[0]["TOWARY_Z"], "2.00");
    // The header's outflow is at prices before the discount: 3 × 10.00 + 5.50 = 35.50, which is
    // TOWARY_D 34.50 plus the 1.00 discount.
    EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "35.50");

    auto u = gdzie("FAKTURY", {{"CZY_V", "U"}});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0]["RAZEM"], "34.50");
    // Net of the individual sales: 29.00 - 5.42 = 23.58 at 23 % and 5.50 - 0.41 = 5.09 at 8 %.
    EXPECT_EQ(u[0]["KWOTA_22"], "23.58");
    EXPECT_EQ(u[0]["VAT_22"], "5.42");
    EXPECT_EQ(u[0]["KWOTA_7"], "5.09");

    const std::string w = wydruk();
    // The _mz literals give the text in the printout's encoding, so the Polish letters match the
    // bytes written.
    EXPECT_NE(w.find(std::string(" - ZESTAWIENIE SPRZEDAŻY"_mz)), std::string::npos) << w;
    EXPECT_NE(w.find(std::string("SPRZEDAŻ INDYWIDUALNA"_mz)), std::string::npos);
    EXPECT_NE(w.find("R.BRUTTO"), std::string::npos);
}

TEST_F(DayTest, RepeatWithUnchangedHistoryChangesNothing) {
    dzien();
    ASSERT_EQ(koniec_dnia(), 0);
    auto przed = stan();
    ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
    auto po = stan();
    // The table name is streamed with each mismatch, so a failure names which table the second run
    // altered.
    for (auto& [t, w] : przed) EXPECT_EQ(w, po[t]) << t;
}

TEST_F(DayTest, RepeatAfterAManualLinePostsTheDifference) {
    dzien();
    ASSERT_EQ(koniec_dnia(), 0);
    // The row count and outflow are kept so that after the repeat the test can prove no row was
    // added and the outflow grew by exactly the new receipt.
    const std::size_t wierszy = rekordy("OB1").size();
    const std::string rozchod = rekordy("XX1").at(0)["ROZCHOD"];
    // A receipt typed in by hand: 2 more of A on register 1.
    historia({{'1', "2", "1130", "5900000000011", "2", "10.00", "20.00"}});

    // The register's stored total changes: F10 leaves everything as it was.
    std::string ekran;
    // The script is queued before the end of day starts. The dump is taken at its first step,
    // before F10 answers the question about changed register totals.
    session_->script().then([&] { ekran = session_->dump(); }).key(console::key::F10);
    EXPECT_EQ(koniec_dnia(), 1);
    EXPECT_TRUE(koniec_nie());
    // F10 leaves the stock and the day table exactly as the first run wrote them, and the day
    // stays not ended.
    EXPECT_EQ(ilosck2(1), Decimal(97, 0));
    EXPECT_EQ(rekordy("DOBY").at(0)["KASA_1"], "25.50");
    EXPECT_NE(ekran.find(std::string(" Wykonanie zakończenia dnia")), std::string::npos) << ekran;
    // Register 1's stored total 25.50 beside its new history total 25.50 + 20.00 = 45.50.
    EXPECT_NE(ekran.find(" 1│       25.50│       45.50"), std::string::npos) << ekran;
    EXPECT_EQ(ekran.find(" 2│"), std::string::npos) << "register 2 did not change";

    // F2 goes on: the sales row takes the difference, the stock moves by it,
    // no row is added.
    session_->script().key(console::key::F2);
    ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
    EXPECT_FALSE(koniec_nie());
    auto a = gdzie("OB1", {{"KOD", "1"}, {"TRESC", "VEDUV"}});
    ASSERT_EQ(a.size(), 1u);
    // The existing row of A grows from 3 to 5 and stock drops from 97 to 95. Decimal(2000, 2) is
    // the 20.00 of the manual receipt.
    EXPECT_EQ(a[0]["ILOSC"], "5.000");
    EXPECT_EQ(ilosck2(1), Decimal(95, 0));
    EXPECT_EQ(rekordy("OB1").size(), wierszy);
    EXPECT_EQ(liczba(rekordy("XX1").at(0)["ROZCHOD"]), liczba(rozchod) + Decimal(2000, 2));
    EXPECT_EQ(rekordy("DOBY").at(0)["KASA_1"], "45.50");
    // The manual receipt is a new receipt of its bracket.
    EXPECT_EQ(gdzie("PARAGONY", {{"KWOTA", "20"}}).at(0)["ILOSC"], "1");
}

// The readout import made the sales rows and lowered the stock as it read
// the lines; the end of day keeps them, and the header takes the day once.
TEST_F(DayEndTest, RowsOfTheReadoutImportEnterTheHeaderOnce) {
    // The cards already show the stock lowered by the import: 97 and 99, not 100.
    karty({{1, "5900000000011", "TOWAR A", "23", " ", "97"}, {2, "5900000000028", "TOWAR B", "8", " ", "99"}});
    historia({{'1', "1", "0915", "5900000000011", "2", "10.00", "20.00"},
              {'1', "1", "0915", "5900000000028", "1", "5.50", "5.50", "0", "8"},
              {'2', "1", "1005", "5900000000011", "1", "10.00", "10.00"}});
    // These two rows stand for what the import wrote: 3 of A and 1 of B, matching the history's
    // quantities.
    dopisz("OB1", {{{"KOD", "    1"}, {"DATA", kDzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                    {"CENA_D", "10.00"}, {"ILOSC", "3"}, {"CENA_Z", "0.50"}},
                   {{"KOD", "    2"}, {"DATA", kDzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                    {"CENA_D", "5.50"}, {"ILOSC", "1"}, {"CENA_Z", "0.50"}}});
    // Both runs must keep the two imported rows and the stock as found. Any second posting would
    // show as extra rows or as 94 and 98.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(koniec_dnia(), 0);
        EXPECT_EQ(rekordy("OB1").size(), 2u);
        EXPECT_EQ(ilosck2(1), Decimal(97, 0));
        EXPECT_EQ(ilosck2(2), Decimal(99, 0));
        // 3 × 10.00 + 1 × 5.50 = 35.50, counted once even after two runs.
        EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "35.50");
        EXPECT_EQ(gdzie("DOWODY", {{"KONTRAHENT", "VEDUV"}}).at(0)["TOWARY_D"], "35.50");
    }
}

TEST_F(DayTest, HistoryNoLongerSellingAnItemZeroesItsRow) {
    dzien();
    ASSERT_EQ(koniec_dnia(), 0);
    // The line of B goes from the history (a receipt corrected).
    {
        // Records are visited by number. delete_record only marks B's line, and pack then removes
        // the marked records. The braces end o before the end of day reopens the table.
        auto o = xbase::Table::open(tabela("HISTORIA"), {.shared = false});
        o.table->open_production_index();
        for (std::uint32_t i = 1; i <= o.table->record_count(); ++i) {
            o.table->go(i);
            if (core::ALLTRIM(o.table->text(o.table->field_or_throw("KOD"))) == "5900000000028") o.table->delete_record();
        }
        o.table->pack();
    }
    // Register 1's total now differs from the stored 25.50, so F2 is queued to answer the question
    // and go on.
    session_->script().key(console::key::F2);
    ASSERT_EQ(koniec_dnia(), 0);
    auto b = gdzie("OB1", {{"KOD", "2"}, {"TRESC", "VEDUV"}});
    ASSERT_EQ(b.size(), 1u);
    // B's sales row is kept at 0.000 rather than removed, and its stock returns to 100. The
    // outflow drops from 35.50 to 30.00.
    EXPECT_EQ(b[0]["ILOSC"], "0.000");
    EXPECT_EQ(ilosck2(2), Decimal(100, 0));
    EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "30.00");
}

TEST_F(DayEndTest, ReceiptBrackets) {
    karty({{1, "5900000000011"}});
    // Receipts of 10.00, 10.01, -3.50 and 10.00 on one register give three brackets.
    historia({{'1', "1", "0900", "5900000000011", "1", "10.00", "10.00"},
              {'1', "2", "0901", "5900000000011", "1", "10.01", "10.01"},
              {'1', "3", "0902", "5900000000011", "-1", "3.50", "-3.50"},
              {'1', "4", "0903", "5900000000011", "1", "10.00", "10.00"}});
    ASSERT_EQ(koniec_dnia(), 0);
    struct Przypadek {
        const char* kwota;
        const char* ilosc;
        const char* wartosc;
    } przypadki[] = {{"10", "2", "20.00"}, {"11", "1", "10.01"}, {"0", "1", "-3.50"}};
    EXPECT_EQ(rekordy("PARAGONY").size(), 3u);
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.kwota);
        auto w = gdzie("PARAGONY", {{"KWOTA", p.kwota}});
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0]["ILOSC"], p.ilosc);
        EXPECT_EQ(w[0]["WARTOSC"], p.wartosc);
    }
}

TEST_F(DayEndTest, PackagingSoldAndBoughtBackAtOnePrice) {
    // Item 9 is a bottle at VAT "0" with a fifth field "O". Receipt 1 sells two of them with A,
    // and receipt 2 takes one back.
    karty({{9, "9", "BUTELKA", "0", "O"}, {1, "5900000000011"}});
    historia({{'1', "1", "0900", "9", "2", "0.50", "1.00", "0", "0"},
              {'1', "1", "0900", "5900000000011", "1", "10.00", "10.00"},
              {'1', "2", "0905", "9", "-1", "0.50", "-0.50", "0", "0"}});
    // Two runs check the packaging rows are rebuilt, not doubled.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(koniec_dnia(), 0) << session_->dump();
        auto kaucje = gdzie("OB1", {{"KOD", "9"}, {"TRESC", "KAUCJ"}});
        auto skup = gdzie("OB1", {{"KOD", "9"}, {"TRESC", "SKUP"}});
        ASSERT_EQ(kaucje.size(), 1u);
        ASSERT_EQ(skup.size(), 1u);
        EXPECT_EQ(kaucje[0]["ILOSC"], "2.000");
        // The deposit and buy-back rows each carry their own document number, 4 and 3, apart from
        // the sales document.
        EXPECT_EQ(kaucje[0]["DOWOD"], "4");
        EXPECT_EQ(skup[0]["ILOSC"], "-1.000");
        EXPECT_EQ(skup[0]["DOWOD"], "3");
        EXPECT_TRUE(gdzie("OB1", {{"KOD", "9"}, {"TRESC", "VEDUV"}}).empty());
        EXPECT_EQ(gdzie("DOWODY", {{"KONTRAHENT", "KAUCJ"}}).at(0)["OPAKOW_D"], "-1.00");
        EXPECT_EQ(gdzie("DOWODY", {{"KONTRAHENT", "SKUP"}}).at(0)["OPAKOW_D"], "0.50");
        // 100 - 2 sold + 1 taken back = 99.
        EXPECT_EQ(ilosck2(9), Decimal(99, 0));
        // Packaging is neither goods nor a register's sale.
        EXPECT_EQ(rekordy("DOBY").at(0)["KASA_1"], "10.00");
        EXPECT_EQ(rekordy("DOBY").at(0)["TOWARY"], "10.00");
    }
    // Both receipts keep their whole value in their brackets.
    EXPECT_EQ(gdzie("PARAGONY", {{"KWOTA", "11"}}).at(0)["WARTOSC"], "11.00");
    // Receipt 1 is 10.00 + 1.00 of deposit = 11.00 in bracket 11. The buy-back receipt of -0.50 is
    // in bracket 0.
    EXPECT_EQ(gdzie("PARAGONY", {{"KWOTA", "0"}}).at(0)["WARTOSC"], "-0.50");
}

TEST_F(DayEndTest, ServicesNeverInStockAndSoldOutGoodsListed) {
    // The service card starts at stock 0, and the last A at stock 1.
    karty({{5005, "5005", "USLUGA", "23", " ", "0", "0.00"}, {1, "5900000000011", "OSTATNI", "23", " ", "1"}});
    historia({{'1', "1", "0915", "5005", "1", "20.00", "20.00"},
              {'1', "1", "0915", "5900000000011", "1", "10.00", "10.00"}});
    ASSERT_EQ(koniec_dnia(), 0);
    // Selling one service leaves its stock at 0 rather than -1. The single A goes from 1 to 0 and
    // is listed as sold out at the receipt's hour.
    EXPECT_EQ(ilosck2(5005), Decimal(0, 0));
    EXPECT_EQ(ilosck2(1), Decimal(0, 0));
    auto braki = rekordy("BRAKI_T");
    ASSERT_EQ(braki.size(), 1u);
    EXPECT_EQ(braki[0]["KOD"], "1");
    EXPECT_EQ(braki[0]["DATA"], kDzien);
    EXPECT_EQ(braki[0]["DZIEN"], "1.000");
    EXPECT_EQ(braki[0]["GODZINA"], "09:15");
    auto doby = rekordy("DOBY").at(0);
    EXPECT_EQ(doby["USLUGI"], "20.00");
    EXPECT_EQ(doby["TOWARY"], "10.00");
    auto veduv = gdzie("DOWODY", {{"KONTRAHENT", "VEDUV"}}).at(0);
    EXPECT_EQ(veduv["USLUGI_D"], "20.00");
    // 20.00 × 23 / 123 = 3.739, rounded to 3.74.
    EXPECT_EQ(veduv["USLUGI_VAT"], "3.74");
    EXPECT_EQ(veduv["TOWARY_D"], "10.00");
    // The header takes the goods only.
    EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "10.00");
    // A repeat lists the sold-out item once.
    ASSERT_EQ(koniec_dnia(), 0);
    // Filtered by day, so the repeat must not add a second sold-out record for the same date.
    EXPECT_EQ(gdzie("BRAKI_T", {{"DATA", kDzien}}).size(), 1u);
}

TEST_F(DayTest, CancelledPrintoutStillWritesTheDayTotals) {
    dzien();
    // false cancels the printout. The day table, the individual-sales invoice and the hour table
    // are still written with the same totals as a printed run.
    ASSERT_EQ(koniec_dnia(false), 0) << session_->dump();
    EXPECT_TRUE(wydruk().empty());
    auto doby = rekordy("DOBY").at(0);
    EXPECT_EQ(doby["KWOTA_22"], "29.00");
    EXPECT_EQ(doby["KWOTA_7"], "5.50");
    EXPECT_EQ(doby["INDYWID"], "34.50");
    auto u = gdzie("FAKTURY", {{"CZY_V", "U"}});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0]["RAZEM"], "34.50");
    EXPECT_EQ(rekordy("GODZINY").at(0)["VAT"], "5.83");
}

// The day's invoice is taken off the individual sales; an invoice of the day
// made from receipts of an earlier day (mark FP) is in that day's individual
// sales already: neither taken off here nor listed.
TEST_F(DayTest, InvoicesOfTheDayLeaveTheRestAsIndividualSales) {
    dzien();
    dopisz("FAKTURY", {{{"CZY_V", "V"}, {"NUMER", "1/2024"}, {"DATA", kDzien}, {"RAZEM", "12.30"},
                        {"KWOTA_22", "10.00"}, {"VAT_22", "2.30"}},
                       {{"CZY_V", "V"}, {"NUMER", "2/2024"}, {"DATA", kDzien}, {"RAZEM", "24.60"},
                        {"KWOTA_22", "20.00"}, {"VAT_22", "4.60"}, {"DOD_JPK", std::string(29, ' ') + "X"}}});
    ASSERT_EQ(koniec_dnia(), 0);
    // 34.50 - 12.30 = 22.20; at 23 %: 29.00 - 5.42 - 10.00 = 13.58 net and
    // 5.42 - 2.30 = 3.12 VAT; the FP invoice's 24.60 is not taken off.
    auto doby = rekordy("DOBY").at(0);
    EXPECT_EQ(doby["FAKTURY"], "12.30");
    EXPECT_EQ(doby["INDYWID"], "22.20");
    auto u = gdzie("FAKTURY", {{"CZY_V", "U"}}).at(0);
    EXPECT_EQ(u["RAZEM"], "22.20");
    EXPECT_EQ(u["KWOTA_22"], "13.58");
    EXPECT_EQ(u["VAT_22"], "3.12");
    const std::string w = wydruk();
    // Only the invoice taken off the individual sales is printed.
    EXPECT_NE(w.find("F-RA VAT NR 1/2024"), std::string::npos);
    EXPECT_EQ(w.find("2/2024"), std::string::npos) << w;
    // A repeat keeps one "U" record.
    ASSERT_EQ(koniec_dnia(), 0);
    EXPECT_EQ(gdzie("FAKTURY", {{"CZY_V", "U"}}).size(), 1u);
}

// Another process holds a table the end of day needs: the end of day stops
// with a message, the program runs on, the day stays not closed.
TEST_F(DayTest, TablesHeldElsewhere) {
    struct Przypadek {
        const char* nazwa;
        const char* tabela;
        // Wylacznie opens the table not shared. Wspolnie opens it shared. Blokada opens it shared
        // and also takes a file lock.
        enum { Wylacznie, Wspolnie, Blokada } jak;  // how the other process holds it
        const char* komunikat;
    } przypadki[] = {
        {"receipt brackets held", "PARAGONY", Przypadek::Wylacznie, "PARAGONY"},
        {"turnover open on another station", "OB1", Przypadek::Wspolnie, "Obroty"},
        {"day table locked", "DOBY_VAT", Przypadek::Blokada, "DOBY_VAT"},
    };
    dzien();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::size_t wierszy = rekordy("OB1").size();
        const std::filesystem::path plik = tabela(p.tabela);
        core::testing::Holder h([&] {
            // Static, so the opened table stays open after the lambda returns. Each case
            // overwrites it with the next table.
            static xbase::Table::Opened trzymana;
            trzymana = xbase::Table::open(plik, {.shared = p.jak != Przypadek::Wylacznie});
            if (!trzymana.table) return false;
            // The hold counts only if the open succeeded and, for Blokada, the lock was granted.
            return p.jak != Przypadek::Blokada || trzymana.table->lock_file() == xbase::LockStatus::Ok;
        });
        ASSERT_TRUE(h.holds());
        std::string ekran;
        // Six seconds let the end of day report the held table before 'N' answers. The dump then
        // catches the message naming the table.
        session_->script().wait_ms(6000).key('N').wait_ms(100).then([&] { ekran = session_->dump(); });
        EXPECT_EQ(koniec_dnia(), 1);
        EXPECT_TRUE(koniec_nie());
        // Nothing is posted into the turnover while a table is held.
        EXPECT_EQ(rekordy("OB1").size(), wierszy);
        EXPECT_NE(ekran.find("wykonane"), std::string::npos) << ekran;
        EXPECT_NE(ekran.find(p.komunikat), std::string::npos) << ekran;
        h.let_go();
        // Clearing the script keeps leftover steps from feeding the next case.
        session_->script() = {};
    }
}

TEST_F(DayEndTest, LineWithoutAGoodsCardStopsTheDay) {
    karty({{1, "5900000000011"}});
    // Register 2 sells a barcode with no card, so the end of day stops at that line.
    historia({{'1', "1", "0900", "5900000000011", "1", "10.00", "10.00"},
              {'2', "1", "0900", "2000000000000", "1", "3.00", "3.00"}});
    std::string ekran;
    // Enter acknowledges the missing-card message after the dump has captured it.
    session_->script().then([&] { ekran = session_->dump(); }).key(console::key::Enter);
    EXPECT_EQ(koniec_dnia(), 1);
    EXPECT_NE(ekran.find("BRAK KARTOTEKI DLA TOWARU"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("KOD: 2000000000000"), std::string::npos);
    EXPECT_TRUE(koniec_nie());
    EXPECT_TRUE(gdzie("OB1", {{"TRESC", "VEDUV"}}).empty());
    // Register 1 was done before the stop.
    EXPECT_EQ(rekordy("DOBY").at(0)["KASA_1"], "10.00");
}

TEST_F(DayEndTest, VatLabelsDifferingFromTheCardOrUnknownAreReported) {
    karty({{1, "5900000000011", "TOWAR A", "8"}, {2, "5900000000028", "TOWAR B", "23"}});
    // A's card says 8 but the register says 23. B's register label 99 matches no rate.
    historia({{'1', "1", "0900", "5900000000011", "1", "10.00", "10.00", "0", "23"},
              {'1', "1", "0900", "5900000000028", "1", "4.00", "4.00", "0", "99"}});
    std::string ekran;
    session_->script().then([&] { ekran = session_->dump(); }).key(console::key::Enter);
    ASSERT_EQ(koniec_dnia(), 0);
    EXPECT_NE(ekran.find("TOWAR A  VAT W KASIE 23"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("VAT W SYSTEMIE 8"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("VAT W KASIE 99"), std::string::npos) << ekran;
    // Counted under the label read from the register; the unknown one under the first rate.
    EXPECT_EQ(gdzie("DOBY_VAT", {{"KASA", "1"}}).at(0)["KWOTA_22"], "14.00");
}

TEST_F(DayEndTest, PhoneTopUpsBoughtAtTheSetPrice) {
    struct Przypadek {
        const char* ustawienie;  // TORVA_CENA_DOLADOWANIA, nullptr = unset
        const char* cena_z;
    } przypadki[] = {{nullptr, "0.76"}, {"0.81", "0.81"}};
    karty({{77, "77", "DOLADOWANIE", "23", " ", "0"}});
    historia({{'1', "1", "0900", "77", "50", "1.00", "50.00"}});
    // LACZA ties VEDUV 1 and goods 77 to the top-up supplier ORANG. The fields are set by index in
    // the order created.
    auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"KOD", 'C', 5, 0}, {"DOLADUJ", 'C', 5, 0},
                                                        {"AUTOMAT", 'C', 1, 0}});
    l.table->append_blank();
    l.table->set_text(0, "1");
    l.table->set_text(1, "77");
    l.table->set_text(2, "ORANG");
    l.table->set_text(3, "T");
    l.table->close();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.cena_z);
        // Each case sets or clears the price variable before the end of day reads it.
        if (p.ustawienie) ::setenv("TORVA_CENA_DOLADOWANIA", p.ustawienie, 1);
        else ::unsetenv("TORVA_CENA_DOLADOWANIA");
        ASSERT_EQ(koniec_dnia(), 0);
        auto zakup = gdzie("OB1", {{"KOD", "77"}, {"RO", "p"}});
        ASSERT_EQ(zakup.size(), 1u);
        EXPECT_EQ(zakup[0]["ILOSC"], "50.000");
        EXPECT_EQ(zakup[0]["TRESC"], "ORANG");
        EXPECT_EQ(zakup[0]["CENA_D"], "1.00");
        // The first run makes the purchase row at the default 0.76. The second run with 0.81 finds
        // the row already made and keeps 0.76.
        EXPECT_EQ(zakup[0]["CENA_Z"], "0.76");  // set when the row is made
        // Sold 50, bought 50.
        EXPECT_EQ(ilosck2(77), Decimal(0, 0));
        auto d = gdzie("DOWODY", {{"KONTRAHENT", "ORANG"}, {"RO", "p"}});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0]["VAT_22"], "9.35");
        // The purchase document is at the sale price: 50.00 gross, 50.00 × 23 / 123 = 9.35 VAT and
        // 40.65 net.
        EXPECT_EQ(d[0]["KWOTA_22"], "40.65");
        EXPECT_EQ(d[0]["CZY_V"], "D");
    }
    ::unsetenv("TORVA_CENA_DOLADOWANIA");
    // With the variable unset the price is 0.76; Decimal(76, 2) is 0.76. Once set, the variable's
    // value is used.
    EXPECT_EQ(cena_doladowania(), Decimal(76, 2));
    ::setenv("TORVA_CENA_DOLADOWANIA", "0.81", 1);
    EXPECT_EQ(cena_doladowania(), Decimal(81, 2));
    ::unsetenv("TORVA_CENA_DOLADOWANIA");
}

TEST_F(DayTest, ReturnsOfTheDay) {
    dzien();
    // One A of an earlier receipt returned today, bought with a 10 % discount.
    dopisz("ZWROTY", {{{"KASA", "1"}, {"DATA", "20240310"}, {"PARAGON", "  77"}, {"KOD", "5900000000011"},
                       {"CENA", "9.00"}, {"ILOSC", "1"}, {"WARTOSC", "9.00"}, {"RABAT", "1.00"},
                       {"DATA_ZW", kDzien}, {"ILOSC_ZW", "1"}, {"VAT", "23"}}});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(koniec_dnia(), 0);
        auto zw = gdzie("OB1", {{"KOD", "1"}, {"TRESC", "ZWROT"}});
        ASSERT_EQ(zw.size(), 1u);
        EXPECT_EQ(zw[0]["ILOSC"], "-1.000");
        EXPECT_EQ(zw[0]["CENA_D"], "9.00");
        EXPECT_EQ(zw[0]["DOWOD"], "2");
        // The returned A goes back into stock: 97 + 1 = 98.
        EXPECT_EQ(ilosck2(1), Decimal(98, 0));
        EXPECT_EQ(gdzie("DOWODY", {{"KONTRAHENT", "ZWROT"}}).at(0)["TOWARY_D"], "-9.00");
        // The day's discount document less the returned share.
        EXPECT_EQ(gdzie("DOWODY", {{"KONTRAHENT", "RABAT"}}).at(0)["TOWARY_D"], "0.00");
        // 35.50 - 9.00 returned = 26.50, the same on both runs.
        EXPECT_EQ(rekordy("XX1").at(0)["ROZCHOD"], "26.50");
    }
    EXPECT_NE(wydruk().find("ZWROTY / REKLAMACJE"), std::string::npos);
}

TEST_F(DayTest, ChartDataPerGoodsGroup) {
    struct Przypadek {
        const char* nazwa;
        bool bez_grup;
        std::vector<Rekord> dni;
    } przypadki[] = {
        {"the day and its month", false, {{{"DATA", kDzien}, {"RAZEM", "34.50"}, {"POLE", ":[001]29.00:[002]5.50:"}}}},
        {"BEZ_GRUP. switches it off", true, {}},
    };
    // The last card field puts A in group 001 and B in group 002.
    karty({{1, "5900000000011", "TOWAR A", "23", " ", "100", "1.00", "001"},
           {2, "5900000000028", "TOWAR B", "8", " ", "100", "1.00", "002"}});
    historia({{'1', "1", "0915", "5900000000011", "2", "10.00", "20.00"},
              {'1', "1", "0915", "5900000000028", "1", "5.50", "5.50", "0", "8"},
              {'2', "1", "1005", "5900000000011", "1", "9.00", "9.00", "1.00", "23", "*"}});
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Both chart tables are recreated empty and the switch file is removed for each case, so
        // one case's rows or switch cannot carry into the next.
        std::filesystem::remove_all(dir_ / "S_1" / "GRAFIKA");
        std::filesystem::create_directories(dir_ / "S_1" / "GRAFIKA");
        for (const char* t : {"GR_DNI.DBF", "GR_MCE.DBF"})
            xbase::Table::create(dir_ / "S_1" / "GRAFIKA" / t, struktura_wykresu()).table->close();
        std::filesystem::remove(dir_ / "S_1" / "BEZ_GRUP.");
        // The mere presence of BEZ_GRUP. in the shop directory turns the chart data off; its
        // content is empty.
        if (p.bez_grup) write(dir_ / "S_1" / "BEZ_GRUP.", "");
        ASSERT_EQ(koniec_dnia(), 0);
        // Group 001 is all of A: 20.00 + 9.00 = 29.00. Group 002 is B's 5.50, and the total is
        // 34.50. The month table gets as many records as the day table.
        EXPECT_EQ(rekordy("GRAFIKA/GR_DNI"), p.dni);
        EXPECT_EQ(rekordy("GRAFIKA/GR_MCE").size(), p.dni.size());
        if (!p.dni.empty()) {
            EXPECT_EQ(rekordy("GRAFIKA/GR_MCE").at(0)["RAZEM"], "34.50");
            EXPECT_EQ(rekordy("GRAFIKA/GR_MCE").at(0)["POLE"], ":[001]29.00:[002]5.50:");
        }
    }
}

TEST(GoodsLookup, LineNumbers) {
    struct Przypadek {
        long n;
        bool trzy;
        const char* tekst;
    } przypadki[] = {{1, false, "0001"}, {123, false, "0123"}, {7, true, "007"}, {1234, false, "1234"}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.tekst);
        EXPECT_EQ(PODAJ_LP(p.n, p.trzy), p.tekst);
        EXPECT_EQ(PODAJ_LP(std::string_view(p.tekst), p.trzy), p.n);
    }
    // With trzy only the first three characters, "012", are read, giving 12. Blank text parses as
    // 0.
    EXPECT_EQ(PODAJ_LP(std::string_view("0123"), true), 12);
    EXPECT_EQ(PODAJ_LP(std::string_view("    ")), 0);
    // 0.01 counts as non-zero and 0.004 does not.
    EXPECT_TRUE(NIE_ZERO(Decimal(1, 2)));
    EXPECT_FALSE(NIE_ZERO(Decimal(4, 3)));
}

}  // namespace
}  // namespace torva::sales::testing
