// The card and discount reports of the statistics menu (items 6, 7 and 22)
// over one shop's card tables, walked through the menus.
#include "tests/programs/zirezu_fixture.h"

#include "core/print_job.h"
#include "core/shops.h"
#include "sales/card_reports.h"
#include "store/creator.h"
#include "store/creators.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

struct Linia {
    const char* kod;
    const char* ilosc;
    const char* wartosc;
    const char* rabat;
};

// Fixture with a single shop 1. It creates that shop's goods and code tables, the root group
// register and the card configuration, then runs SPRAWDZ_RABATY for S_1. The helpers below append
// card and discount receipts, queue the keys that open one statistics report for December 2026,
// and capture screens at chosen points of the key script.
class ZirezuRaportyKart : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("FGI");
        auto& r = core::rs();
        // One shop in the list: this is why the key script in raport types the dates straight
        // after Enter, without choosing a shop.
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        fs::create_directories(dir_ / "S_1");
        store::Chain chain;
        chain.shops = {{1, false, false}};
        // MA{n} is created for shop 1, so it lands as S_1/MA1.DBF, the name the goods records
        // below are written to.
        for (const char* t : {"MA{n}", "KODY"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        store::create_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), chain);
        store::create_table(dir_, *store::find_table(store::Home::Root, "CFGKART"), chain);
        // The helpers later write to S_1/KARTY_NR.DBF, KARTY.DBF, RABAT_NR.DBF and RABATY.DBF, and
        // no create_table call here makes those tables.
        store::SPRAWDZ_RABATY(dir_ / "S_1", chain, {1, false, false});
        dopisz("CFGKART.DBF", {{"WZOR", "209DDDDRNNNNN"}});
        // NUMER is matched against GRUPY.NUMER. MLEKO is 1 (NABIAL) and BULKA is 2 (PIECZYWO).
        // CHLEB's 7 has no group record, which the group report shows as BRAK GRUPY.
        dopisz("S_1/MA1.DBF", {{"KOD", "1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}, {"NUMER", "1"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "CHLEB"}, {"NUMER", "7"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "3"}, {"KOD_KASA", "5900000000035"}, {"NAZWA", "BULKA"}, {"NUMER", "2"}});
        // A second barcode of MLEKO, known through the code table only.
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "    1"}, {"KOD_K", "5900000000097"}});
        // The VAT rate here is the one the group report uses for the VAT inside a gross discount:
        // NABIAL's 12.30 at 23 % gives 2.30.
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"PELNA_NAZ", "NABIAL"}, {"VAT", "23"}});
        dopisz("GRUPY.DBF", {{"NUMER", "2"}, {"PELNA_NAZ", "PIECZYWO"}, {"VAT", "8"}});
    }

    // Opens a table under dir_, appends a blank record, sets each named field as text and closes
    // it. field_or_throw throws on an unknown field name. A failed ASSERT here returns only from
    // this helper, so the test goes on.
    void dopisz(const char* plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik, {});
        ASSERT_TRUE(t.table) << plik;
        t.table->append_blank();
        for (const auto& [p, w] : pola) t.table->set_text(t.table->field_or_throw(p), w);
        t.table->close();
    }
    // A card receipt: its KARTY_NR record and its KARTY lines.
    void karta(const char* data, const char* godz, const char* kasa, const char* paragon, const char* numer,
               const char* wartosc, const char* rabat, std::initializer_list<Linia> linie = {}) {
        // The header and its lines share date, time, register and receipt number, which is what
        // ties the KARTY lines to this KARTY_NR record.
        dopisz("S_1/KARTY_NR.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa}, {"PARAGON", paragon},
                                    {"NUMER", numer}, {"WARTOSC", wartosc}, {"RABAT_KW", rabat}});
        // Line positions restart at 1 for every receipt.
        int poz = 0;
        for (const Linia& l : linie)
            dopisz("S_1/KARTY.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa}, {"PARAGON", paragon},
                                     {"KOD", l.kod}, {"ILOSC", l.ilosc}, {"WARTOSC", l.wartosc},
                                     {"RABAT_KW", l.rabat}, {"POZYCJA", std::to_string(++poz)}});
    }
    // Same layout as karta, for the discount tables, which carry no card number.
    void rabat(const char* data, const char* godz, const char* kasa, const char* paragon, const char* wartosc,
               const char* rabat, std::initializer_list<Linia> linie = {}) {
        dopisz("S_1/RABAT_NR.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa}, {"PARAGON", paragon},
                                    {"WARTOSC", wartosc}, {"RABAT_KW", rabat}});
        int poz = 0;
        for (const Linia& l : linie)
            dopisz("S_1/RABATY.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa}, {"PARAGON", paragon},
                                      {"KOD", l.kod}, {"ILOSC", l.ilosc}, {"WARTOSC", l.wartosc},
                                      {"RABAT_KW", l.rabat}, {"POZYCJA", std::to_string(++poz)}});
    }
    // Statistics item `n` for shop 1 and December 2026.
    console::KeyScript& raport(int n) {
        // n - 1 presses of Down reach item n; for example, raport(6) gives five {Down}. The two
        // dates then follow as one run: from 20261201 to 20261231.
        std::string k;
        for (int i = 1; i < n; ++i) k += "{Down}";
        return klawisze().parse(k + "{Enter}{wait 1}2026120120261231");  // one shop: no chooser
    }
    // The screen's text with the Polish letters as typed in the source.
    std::vector<std::string> zrzuty_;
    // Takes the screen at that point of the key script. The tests count the captures to prove
    // every step of the walk was reached.
    void zrzut() { zrzuty_.push_back(ekran()); }
    // An index past the captures gives false, so a screen that never came fails the check instead
    // of reading out of range.
    bool bylo(std::size_t i, std::string_view t) const {
        return i < zrzuty_.size() && zrzuty_[i].find(t) != std::string::npos;
    }
};

TEST_F(ZirezuRaportyKart, CardSalesOfAPeriodWithDrillDown) {
    karta("20261202", "1000", "1", "0001", "2091226300042", "100.00", "5.00",
          {{"5900000000011", "2", "60.00", "3.00"}, {"5900000000028", "1", "40.00", "2.00"}});
    karta("20261203", "1100", "1", "0002", "2091226300042", "50.00", "2.50");
    karta("20261203", "1200", "2", "0003", "2091226300007", "80.00", "4.00");
    // This receipt is dated in the period, yet it counts neither as a purchase nor as a card.
    karta("20261204", "1300", "1", "0004", "2091226300099", "0.00", "0.00");   // worth 0: left out
    karta("20261204", "1400", "2", "0005", "2041226300555", "30.00", "1.50",   // the partner scheme
          {{"5900000000011", "1", "20.00", "1.00"}, {"5900000000035", "1", "10.00", "0.50"}});
    karta("20261130", "1400", "2", "0006", "2091226300042", "70.00", "1.00");  // before the period
    raport(6)
        .then([&] { zrzut(); })
        .parse("{Enter}")
        .then([&] { zrzut(); })
        .parse("{Enter}")  // the card 00042 (largest value) first
        .then([&] { zrzut(); })
        .parse("{Enter}")
        .then([&] { zrzut(); })
        .parse("{F10}{F10}{F10}{F10}{F10}");
    // Main menu item 6 opens the statistics menu, which the queued keys then walk.
    wykonaj(menu_glowne(), 6);
    // Four captures: the totals, the card list, one card's purchases and one purchase's lines.
    ASSERT_EQ(zrzuty_.size(), 4u);
    for (const char* t : {"ŁĄCZNA SPRZEDAŻ                        260.00", "UDZIELONY RABAT                         13.00",
                          "ILOŚĆ ZAKUPÓW NA KARTY                      4", "ILOŚĆ KART                                  3",
                          "SPRZEDAŻ NA KARTY \"204\"                 30.00"})
        EXPECT_TRUE(bylo(0, t)) << t << "\n" << zrzuty_[0];
    // Cards by value: 00042 (150.00, 2 purchases), 00007, 00555.
    const std::string& lista = zrzuty_[1];
    const auto a = lista.find("00042"), b = lista.find("00007"), c = lista.find("00555");
    ASSERT_NE(a, std::string::npos) << lista;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // Card 00042: 100.00 + 50.00 = 150.00 in value, 5.00 + 2.50 = 7.50 in discount, 2 purchases.
    EXPECT_TRUE(bylo(1, "00042     150.00     7.50      0    2")) << lista;
    EXPECT_FALSE(bylo(1, "00099")) << "a receipt worth 0 is not a purchase";
    EXPECT_TRUE(bylo(2, "2026.12.02 10:00   100.00     5.00")) << zrzuty_[2];
    EXPECT_TRUE(bylo(2, "2026.12.03 11:00    50.00     2.50")) << zrzuty_[2];
    EXPECT_FALSE(bylo(2, "2026.11.30"));
    EXPECT_TRUE(bylo(2, "PARAGON: 0001   KASA: 1")) << zrzuty_[2];
    EXPECT_TRUE(bylo(3, "MLEKO")) << zrzuty_[3];
    EXPECT_TRUE(bylo(3, "CHLEB")) << zrzuty_[3];
    EXPECT_FALSE(fs::exists(dir_ / "S_1/_TEST1.DBF")) << "the station's work table is erased";
}

// 400 receipts of 1.00 on one card, each with its own time and receipt number. The card list and
// the purchase list must keep all of them.
TEST_F(ZirezuRaportyKart, ACardWithFourHundredPurchasesKeepsThemAll) {
    for (int i = 0; i < 400; ++i) {
        char godz[5], par[5];
        // Times run from 08:00 upwards; for i = 399 this gives 8 + 399 / 60 = 14 and 399 % 60 =
        // 39, so "1439". The buffers hold four digits and the terminator.
        std::snprintf(godz, sizeof godz, "%02d%02d", 8 + i / 60, i % 60);
        std::snprintf(par, sizeof par, "%04d", i + 1);
        karta("20261205", godz, "1", par, "2091226300042", "1.00", "0.00");
    }
    // Enter opens the only card, a second Enter its purchases, and End jumps to the last one.
    raport(6).parse("{Enter}{Enter}{End}").then([&] { zrzut(); }).parse("{F10}{F10}{F10}{F10}");
    wykonaj(menu_glowne(), 6);
    ASSERT_EQ(zrzuty_.size(), 1u);
    EXPECT_TRUE(bylo(0, "PARAGON: 0400   KASA: 1")) << zrzuty_[0];
    EXPECT_TRUE(bylo(0, "14:39")) << "the 400th purchase is in the list\n" << zrzuty_[0];
    // ZMIENNE(1) is called before the direct call to sprzedaz_kart, which checks the same count
    // outside the menus.
    core::ZMIENNE(1);
    auto s = sales::sprzedaz_kart("20261201", "20261231");
    ASSERT_EQ(s.karty.size(), 1u);
    EXPECT_EQ(s.karty[0].ilosc, 400);
    EXPECT_EQ(s.karty[0].rekordy.size(), 400u);
}

// Per register: 1 has 1 receipt worth 40.00 with 4.00 discount; 3 has 2 receipts worth 20 + 30 =
// 50.00 with 5.00; 0 has 1 worth 10.00 with 1.00. The totals come to 4 receipts, 100.00 and 10.00.
TEST_F(ZirezuRaportyKart, DiscountedReceiptsPerRegisterWithRegisterZeroTenth) {
    rabat("20261202", "1000", "0", "0001", "10.00", "1.00");
    rabat("20261202", "1010", "3", "0002", "20.00", "2.00",
          {{"5900000000011", "1", "20.00", "2.00"}});
    rabat("20261203", "1020", "3", "0003", "30.00", "3.00");
    rabat("20261203", "1030", "1", "0004", "40.00", "4.00");
    // The list starts with register 1, so one Down selects register 3.
    raport(7)
        .then([&] { zrzut(); })
        .parse("{Down}{Enter}")  // register 3
        .then([&] { zrzut(); })
        .parse("{Enter}")
        .then([&] { zrzut(); })
        .parse("{F10}{F10}{F10}{F10}");
    wykonaj(menu_glowne(), 6);
    ASSERT_EQ(zrzuty_.size(), 3u);
    const std::string& s = zrzuty_[0];
    const auto k1 = s.find("  1  │      1 │       40.00│       4.00"), k3 = s.find("  3  │      2 │       50.00│       5.00"),
               k0 = s.find("  0  │      1 │       10.00│       1.00");
    ASSERT_NE(k1, std::string::npos) << s;
    ASSERT_NE(k3, std::string::npos) << s;
    ASSERT_NE(k0, std::string::npos) << s;
    EXPECT_LT(k1, k3);
    EXPECT_LT(k3, k0) << "register 0 comes tenth";
    EXPECT_TRUE(bylo(0, "RAZEM│      4 │      100.00│      10.00")) << s;
    EXPECT_TRUE(bylo(1, "2026.12.02 10:10  3 0002     20.00     2.00")) << zrzuty_[1];
    EXPECT_TRUE(bylo(1, "2026.12.03 10:20  3 0003     30.00     3.00")) << zrzuty_[1];
    EXPECT_TRUE(bylo(2, "MLEKO")) << zrzuty_[2];
}

// Each report is run over a tree whose only receipt falls before the period, and must show its own
// "no data" message.
TEST_F(ZirezuRaportyKart, NothingInThePeriod) {
    struct Przypadek {
        int pozycja;
        const char* komunikat;
    };
    for (const Przypadek& p : {Przypadek{6, "Brak danych w tym okresie"}, Przypadek{7, "Brak takich paragonów"},
                               Przypadek{22, "BRAK DANYCH W ZADANYM OKRESIE"}}) {
        SCOPED_TRACE(p.komunikat);
        // TearDown and SetUp rebuild the fixture, so every case starts from a fresh tree and a
        // fresh key script.
        TearDown();
        SetUp();
        karta("20261130", "1000", "1", "0001", "2091226300042", "10.00", "1.00",
              {{"5900000000011", "1", "10.00", "1.00"}});
        bool widac_komunikat = false;
        raport(p.pozycja)
            .parse(p.pozycja == 22 ? "{Enter}" : "")
            .then([&] { widac_komunikat = widac(p.komunikat); })
            .parse("{wait 1}{Enter}{F10}");
        wykonaj(menu_glowne(), 6);
        EXPECT_TRUE(widac_komunikat);
    }
}

// NABIAL holds two lines of MLEKO, one under each barcode: 90 + 10 = 100.00 in value and 11.00 +
// 1.30 = 12.30 in discount. The VAT in that gross discount is 12.30 × 23 / 123 = 2.30. The other
// two listed rows get 0.00 VAT.
TEST_F(ZirezuRaportyKart, DiscountsPerGroupWithTheVatInAGrossDiscount) {
    karta("20261202", "1000", "1", "0001", "2091226300042", "118.00", "13.30",
          {{"5900000000011", "1", "90.00", "11.00"},    // NABIAL, 23 %
           {"5900000000097", "1", "10.00", "1.30"},     // the same goods by its second barcode
           {"5999999999999", "1", "5.00", "0.50"},      // no goods card
           {"5900000000028", "1", "3.00", "0.50"},      // its group 7 is not registered
           {"5900000000035", "1", "0.00", "0.00"}});    // PIECZYWO without value
    raport(22)
        .parse("{Enter}")  // card sales
        .then([&] { zrzut(); })
        .parse("{Enter}")
        .then([&] { zrzut(); })
        .parse("{F10}{F10}{F10}");
    // The second capture is the drill-down into group 1, where both barcodes make a single MLEKO
    // row.
    wykonaj(menu_glowne(), 6);
    ASSERT_EQ(zrzuty_.size(), 2u);
    const std::string& s = zrzuty_[0];
    EXPECT_NE(s.find("  1│NABIAL                  │     2│      100.00│      12.30│      2.30"), std::string::npos) << s;
    EXPECT_NE(s.find("   │BRAK KARTOTEKI          │     1│        5.00│       0.50│      0.00"), std::string::npos) << s;
    EXPECT_NE(s.find("   │BRAK GRUPY              │     1│        3.00│       0.50│      0.00"), std::string::npos) << s;
    EXPECT_EQ(s.find("PIECZYWO"), std::string::npos) << "a group without value is not listed";
    EXPECT_TRUE(bylo(1, "1            │MLEKO                       │     100.00│     12.30")) << zrzuty_[1];
}

// The same with the milk's card holding its group zero-padded and the group
// register holding group 1 a second time, right-aligned under another name:
// one NABIAL row, named by the register's first record.
TEST_F(ZirezuRaportyKart, DiscountsPerGroupTakeTheGroupInAnyForm) {
    {
        // Record 1 is MLEKO. Its group is rewritten as "001", and the record lock must succeed
        // before the write.
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {});
        ASSERT_TRUE(t.table);
        t.table->go(1);
        ASSERT_EQ(t.table->lock_record(), xbase::LockStatus::Ok);
        t.table->set_text(t.table->field_or_throw("NUMER"), "001");
        t.table->close();
    }
    // Group 1 appears a second time, right-aligned. The report must keep the name NABIAL from the
    // first record.
    dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"PELNA_NAZ", "MLECZNE"}, {"VAT", "23"}});
    karta("20261202", "1000", "1", "0001", "2091226300042", "100.00", "12.30",
          {{"5900000000011", "1", "90.00", "11.00"}, {"5900000000097", "1", "10.00", "1.30"}});
    raport(22).parse("{Enter}").then([&] { zrzut(); }).parse("{F10}{F10}");
    wykonaj(menu_glowne(), 6);
    ASSERT_EQ(zrzuty_.size(), 1u);
    const std::string& s = zrzuty_[0];
    EXPECT_NE(s.find("  1│NABIAL                  │     2│      100.00│      12.30│      2.30"), std::string::npos) << s;
    EXPECT_EQ(s.find("MLECZNE"), std::string::npos) << s;
    EXPECT_EQ(s.find("BRAK GRUPY"), std::string::npos) << s;
}

// The group table on paper: F2 prints its rows with the totals.
TEST_F(ZirezuRaportyKart, GroupTablePrints) {
    // The print state is reset before and after, so this test neither sees nor leaves any earlier
    // print job.
    core::reset_druku();
    auto& r = core::rs();
    r.FIRMA = "FIRMA TESTOWA";
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    r.DRUKARKA_PORT = "LPT.OUT";
    // The printer output file is created empty, so everything read back comes from this print.
    std::ofstream("LPT.OUT") << "";
    karta("20261202", "1000", "1", "0001", "2091226300042", "100.00", "12.30",
          {{"5900000000011", "1", "100.00", "12.30"}});
    // F2 prints the group table, and the wait gives the job time to finish before the F10 presses
    // leave the menus.
    raport(22).parse("{Enter}{F2}{wait 1}{F10}{F10}{F10}");
    wykonaj(menu_glowne(), 6);
    std::ifstream f("LPT.OUT", std::ios::binary);
    // Reads the whole printout as bytes.
    const std::string druk(std::istreambuf_iterator<char>(f), {});
    core::reset_druku();
    EXPECT_NE(druk.find("NABIAL"), std::string::npos) << druk;
    EXPECT_NE(druk.find("2.30"), std::string::npos) << druk;
    EXPECT_NE(druk.find("Razem:                  "), std::string::npos) << druk;
    // The totals row: 100.00 value, 12.30 discount, 2.30 VAT.
    EXPECT_NE(druk.find("100.00       12.30       2.30"), std::string::npos) << "the totals under their columns\n" << druk;
}

// VAT inside a gross discount, in grosze, rounded to the nearest grosz. Examples: 1230 at 23 %
// gives 1230 × 23 / 123 = 230; 1000 at 8 % gives 74.07, so 74; 999 at 5 % gives 47.57, so 48. A 0
// % rate gives 0, and a negative discount gives the negated VAT.
TEST(VatRabatu, GrossDiscountRates) {
    struct Przypadek {
        std::int64_t rabat;  // grosze
        int stawka;
        std::int64_t vat;
    };
    const Przypadek przypadki[] = {{1230, 23, 230}, {1000, 8, 74}, {999, 5, 48}, {500, 0, 0}, {-1230, 23, -230}};
    for (const auto& p : przypadki)
        EXPECT_EQ(sales::vat_rabatu(core::Decimal::grosze(p.rabat), p.stawka), core::Decimal::grosze(p.vat))
            << p.rabat << " at " << p.stawka;
}

}  // namespace
}  // namespace torva::zirezu::testing
