// The stock analyses of one shop: the stock on a date, the stocktaking
// differences, the cards created in a period, the phone top-ups, the
// margins and purchase prices, the packaging deposits and the natural losses.
#include "stock/created_cards.h"
#include "stock/margin_analyses.h"
#include "stock/natural_losses.h"
#include "stock/packaging_movements.h"
#include "stock/phone_topups.h"
#include "stock/stock_analyses.h"
#include "stock/stocktaking_differences.h"

#include "core/text_helpers.h"
#include "store/upgrades.h"
#include "tests/stock/shop_fixture.h"

#include <fstream>

namespace torva::stock::testing {
namespace {

using core::Decimal;
namespace fs = std::filesystem;

// Parses the text into a Decimal; the dereference requires the text to parse.
Decimal DStockAnalyses(const char* t) { return *Decimal::parse(t); }
// Left-pads a code to width 5, as "1" becomes "    1", so that the cards and rows written here
// carry the same padded code.
std::string KStockAnalyses(const char* kod) { return core::pad_left(kod, 5); }

class Analizy : public ShopTest {
protected:
    // OB1, XX1, MA1 and DOWODY are made under S_1 and GRUPY in the root directory; each pointer
    // refers to a table held by a work area.
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        xx_ = &otworz(store::Home::Shop, "XX{n}");
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        dw_ = &otworz(store::Home::Shop, "DOWODY");
        gr_ = &otworz(store::Home::Root, "GRUPY");
    }
    // Writes DATAR and POPRZEDNI, the previous stocktaking date, into the first header record
    // under a record lock; the default of eight blanks leaves POPRZEDNI empty.
    void naglowek(const char* datar, const char* poprzedni = "        ") {
        xx_->go_top();
        core::obszary().select("XX1");
        ASSERT_TRUE(core::CHRON_REK(1));
        xx_->set_raw(xx_->field_or_throw("DATAR"), datar);
        xx_->set_raw(xx_->field_or_throw("POPRZEDNI"), poprzedni);
        core::ODBLOK("XX1");
    }
    // One operation row with its code padded; CENA_D defaults to 2.00.
    void ruch(const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc, const char* stan,
              const char* cena = "2.00") {
        dopisz(*ob_, {{"KOD", KStockAnalyses(kod)}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"STAN", stan},
                      {"CENA_D", cena}});
    }
    // dopisz releases its lock after appending, so the extra fields are written under a fresh
    // record lock on the new record, which is then released again.
    std::uint32_t karta(const char* kod, const char* nazwa, const char* grupa,
                        std::initializer_list<std::pair<const char*, std::string>> inne = {}) {
        const std::uint32_t n = dopisz(*ma_, {{"KOD", KStockAnalyses(kod)}, {"NAZWA", nazwa}, {"NUMER", grupa}});
        core::obszary().select("MA1");
        ma_->go(n);
        EXPECT_TRUE(core::CHRON_REK(1));
        for (auto& [p, v] : inne) ustaw(*ma_, p, v);
        core::ODBLOK("MA1");
        return n;
    }
    void grupa(const char* numer, const char* nazwa) { dopisz(*gr_, {{"NUMER", numer}, {"PELNA_NAZ", nazwa}}); }

    xbase::Table* ob_ = nullptr;
    xbase::Table* xx_ = nullptr;
    xbase::Table* ma_ = nullptr;
    xbase::Table* dw_ = nullptr;
    xbase::Table* gr_ = nullptr;
};

// ---- stock on a date ----

// Each card's last row on or before the date, in the period the date lies
// in; a row before the period start counts 0, rows without quantity and
// price are passed over.
TEST_F(Analizy, StockOnADate) {
    // The current period runs from DATAR 2024-03-01 and the previous one from POPRZEDNI
    // 2023-12-31.
    naglowek("20240301", "20231231");
    grupa("  1", "NABIAL");
    // Worked values: 6 × 2.50 = 15.00; the count on DATAR gives 7 × 2.50 = 17.50; 3 × 1.10 = 3.30
    // with the zero row passed over; on 15 February the January receipt gives 5 × 2.00 = 10.00;
    // 1.555 × 3.33 = 5.17815, rounded to 5.18.
    struct {
        const char* nazwa;
        const char* data;  // the date asked
        std::vector<std::vector<const char*>> wiersze;  // data, ro, ilosc, stan, cena
        const char* stan;
        const char* wartosc;
    } przypadki[] = {
        {"the last row before the date", "20240315",
         {{"20240305", "p", "10", "10", "2.50"}, {"20240310", "r", "4", "6", "2.50"}, {"20240320", "r", "6", "0", "2.50"}},
         "6", "15.00"},
        {"a last movement before the period start counts 0", "20240315", {{"20240210", "p", "10", "10", "2.50"}}, "0",
         "0.00"},
        {"the count on the stocktaking date starts the period", "20240315",
         {{"20240210", "p", "10", "10", "2.50"}, {"20240301", "s", "7", "7", "2.50"}}, "7", "17.50"},
        {"a row without quantity and price is passed over", "20240315",
         {{"20240305", "p", "3", "3", "1.10"}, {"20240306", "c", "0", "3", "0"}}, "3", "3.30"},
        {"a date before the last stocktaking reads the previous period", "20240215",
         {{"20240110", "p", "5", "5", "2.00"}, {"20240301", "s", "1", "1", "2.00"}}, "5", "10.00"},
        {"the value is rounded to the grosz", "20240315", {{"20240305", "p", "1.555", "1.555", "3.33"}}, "1.555",
         "5.18"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case gets a fresh code, because the cards and rows of earlier cases stay in the
        // tables.
        const std::string kod = std::to_string(++n);
        karta(kod.c_str(), "TOWAR", "  1");
        for (const auto& w : p.wiersze) ruch(kod.c_str(), w[0], w[1], "HURT ", w[2], w[3], w[4]);
        // The range asks for the single group "  1", and the result must hold exactly that group.
        catalogue::ZakresDanych z;
        z.pozycje = {{"  1", "NABIAL"}};
        auto s = stany_na_dzien(*sys::Date::parse(p.data), z);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->grupy.size(), 1u);
        const auto& karty = s->grupy[0].karty;
        // The card is looked up by its padded code, so the check does not depend on its place in
        // the group's list.
        auto it = std::find_if(karty.begin(), karty.end(), [&](const KartaStanu& k) { return k.kod == KStockAnalyses(kod.c_str()); });
        ASSERT_NE(it, karty.end());
        EXPECT_EQ(it->stan, DStockAnalyses(p.stan));
        EXPECT_EQ(it->wartosc, DStockAnalyses(p.wartosc));
    }
}

// The groups' values and their shares; services are left out.
TEST_F(Analizy, StockValuesOfGroups) {
    naglowek("20240101");
    karta("1", "A", "  1");
    karta("2", "B", "  2");
    karta("5003", "USLUGA", "  2");
    // On 1 February the values are 3 × 10.00 = 30.00 and 1 × 10.00 = 10.00; card 5003's 100 ×
    // 10.00 stays out of razem, which is 40.00.
    ruch("1", "20240105", "p", "HURT ", "3", "3", "10.00");
    ruch("2", "20240105", "p", "HURT ", "1", "1", "10.00");
    ruch("5003", "20240105", "p", "HURT ", "100", "100", "10.00");
    catalogue::ZakresDanych z;
    // Group "  3" has no cards, yet it is still returned, with an empty list and a 0.00 share.
    z.pozycje = {{"  1", "JEDEN"}, {"  2", "DWA"}, {"  3", "PUSTA"}};
    auto s = stany_na_dzien({2024, 2, 1}, z);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->grupy.size(), 3u);
    EXPECT_EQ(s->razem, DStockAnalyses("40.00"));
    // Shares are taken of razem: 30 / 40 = 75.00 and 10 / 40 = 25.00; group 2 lists only card 2.
    EXPECT_EQ(s->grupy[0].udzial, DStockAnalyses("75.00"));
    EXPECT_EQ(s->grupy[1].udzial, DStockAnalyses("25.00"));
    EXPECT_EQ(s->grupy[1].karty.size(), 1u);
    EXPECT_TRUE(s->grupy[2].karty.empty());
    EXPECT_EQ(s->grupy[2].udzial, DStockAnalyses("0.00"));
}

// ---- stocktaking differences ----

TEST_F(Analizy, StocktakingDifferences) {
    grupa("  1", "NABIAL");
    // The expected values fit ILOSCP2 less ILOSCK1 priced at CENA_ID: ROWNO 0, BRAK 3.5 - 5 =
    // -1.5, BEZ GRUPY 1 - 0 = 1 at 4.00.
    karta("1", "ROWNO", "  1", {{"ILOSCK1", "5"}, {"ILOSCP2", "5"}, {"CENA_ID", "2.00"}});
    karta("2", "BRAK", "  1", {{"ILOSCK1", "5"}, {"ILOSCP2", "3.5"}, {"CENA_ID", "1.99"}});
    karta("3", "ZERO", "  1", {{"ILOSCK1", "0"}, {"ILOSCP2", "0"}, {"CENA_ID", "9.00"}});
    // Group " 77" is missing from GRUPY, so this card lands in the second entry, named TOWARY BEZ
    // GRUPY.
    karta("4", "BEZ GRUPY", " 77", {{"ILOSCK1", "0"}, {"ILOSCP2", "1"}, {"CENA_ID", "4.00"}});
    auto g = roznice_w_grupach();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->size(), 2u);
    const auto& n = (*g)[0];
    EXPECT_EQ(core::ALLTRIM(n.nazwa), "NABIAL");
    // ile is 1 although two cards are listed; of those two, only BRAK has a nonzero difference.
    EXPECT_EQ(n.ile, 1);
    ASSERT_EQ(n.karty.size(), 2u);  // both quantities 0: never listed
    EXPECT_EQ(n.wartosc, DStockAnalyses("-2.99"));  // -1.5 x 1.99 = -2.985
    EXPECT_EQ((*g)[1].nazwa, "TOWARY BEZ GRUPY");
    EXPECT_EQ((*g)[1].wartosc, DStockAnalyses("4.00"));
}

// ---- cards created in a period ----

TEST_F(Analizy, CardsCreatedInAPeriod) {
    // The creation stamp comes with the indexing's structure.
    core::nowe_obszary();
    // nowe_obszary closes every area so that MA1 can be rebuilt to the Indexing stage, whose
    // structure holds KIEDY; MA1 and GRUPY are then reopened and both pointers set again.
    store::upgrade_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "MA{n}"), store::Stage::Indexing, chain_,
                         chain_.shops[0]);
    core::OpcjeOtwarcia o;
    o.indeks = true;
    ASSERT_TRUE(core::OTWORZ_DBF("S_1/MA1", true, 1, o));
    ma_ = core::obszary().table();
    gr_ = &otworz(store::Home::Root, "GRUPY");
    {
        // OPERATOR.DBF gets ADAM as record 1 and EWA as record 2.
        auto t = xbase::Table::create(dir_ / "OPERATOR.DBF", {{"NAZWISKO", 'C', 26, 0}}).table;
        for (const char* n : {"ADAM", "EWA"}) {
            t->append_blank();
            t->set_text(0, n);
        }
        t->close();
    }
    grupa("  1", "NABIAL");
    // KIEDY is the date followed by one byte; the expected operators pair byte 2 with EWA and byte
    // 1 with ADAM.
    karta("1", "MLEKO", "  1", {{"KIEDY", std::string("20240305") + char(2)}});
    karta("2", "SER", " 99", {{"KIEDY", std::string("20240310") + char(1)}});
    // STARY is dated in January and BEZ DATY has no stamp, so both fall outside the March period.
    karta("3", "STARY", "  1", {{"KIEDY", "20240105"}});
    karta("4", "BEZ DATY", "  1");
    auto g = karty_zalozone("20240301", "20240331", 1);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->size(), 2u);
    // Group " 99" is not in GRUPY, so SER is reported under GRUPA NIEZNANA, which comes first.
    EXPECT_EQ((*g)[0].nazwa, "GRUPA NIEZNANA");
    ASSERT_EQ((*g)[0].karty.size(), 1u);
    EXPECT_EQ((*g)[0].karty[0].operator_, "ADAM");
    EXPECT_EQ(core::ALLTRIM((*g)[1].nazwa), "NABIAL");
    ASSERT_EQ((*g)[1].karty.size(), 1u);
    EXPECT_EQ((*g)[1].karty[0].operator_, "EWA");
    EXPECT_EQ((*g)[1].karty[0].data, "20240305");
}

// ---- margins ----

TEST(MarzaDetaliczna, BothFormulas) {
    // At 23 % VAT: the retail case takes the net share 100/123 = 81.30 % less 10/19.49 = 51.31 %,
    // giving 29.99; the purchase case takes 15.99 / 1.23 = 13.00 net, a mark-up of 3.00 on 10.00,
    // giving 30.00; for ZW the results are 2/10 = 20.00 and 2/8 = 25.00.
    struct {
        const char* nazwa;
        const char* zakup;
        const char* detal;
        const char* vat;
        bool wg_zakupu;
        const char* marza;
    } przypadki[] = {
        {"retail: share of the gross price less the VAT share", "10.00", "19.49", "23", false, "29.99"},
        {"purchase: mark-up on the net retail price", "10.00", "15.99", "23", true, "30.00"},
        {"ZW counts as 0 (retail)", "8.00", "10.00", "ZW", false, "20.00"},
        {"ZW counts as 0 (purchase)", "8.00", "10.00", "ZW", true, "25.00"},
        {"zero retail price gives 0", "8.00", "0.00", "23", false, "0.00"},
        {"zero purchase price gives 0 in purchase mode", "0.00", "12.30", "23", true, "0.00"},
        {"zero purchase price in retail mode is the whole net share", "0.00", "12.30", "23", false, "81.30"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(MARZA_DETALICZNA(DStockAnalyses(p.zakup), DStockAnalyses(p.detal), p.vat, p.wg_zakupu), DStockAnalyses(p.marza));
    }
}

// The margins here are NISKA 10 %, WYSOKA 50 % and SREDNIA 30 %, which is inside 20–40 %; BEZ
// ZAPASU and USLUGA have NISKA's 10 % but are expected in no result.
TEST_F(Analizy, GoodsOutsideTheMarginRange) {
    // margins in retail mode at 0 % VAT: (retail - purchase) / retail
    karta("1", "NISKA", "  1", {{"CENA_Z", "9.00"}, {"CENA_D", "10.00"}, {"VAT", " 0"}, {"ILOSCK2", "5"}});
    karta("2", "WYSOKA", "  1",
          {{"CENA_Z", "5.00"}, {"CENA_D", "10.00"}, {"VAT", " 0"}, {"ILOSCK2", "5"}, {"KOD_KASA", "5901234123457"}});
    karta("3", "BEZ ZAPASU", "  1", {{"CENA_Z", "9.00"}, {"CENA_D", "10.00"}, {"VAT", " 0"}, {"ILOSCK2", "2"}, {"DZISIAJ", "2"}});
    karta("4", "USLUGA", "  1", {{"CENA_Z", "9.00"}, {"CENA_D", "10.00"}, {"VAT", " 0"}, {"ILOSCK2", "5"}, {"RODZAJT", "U"}});
    karta("5", "SREDNIA", "  1", {{"CENA_Z", "7.00"}, {"CENA_D", "10.00"}, {"VAT", " 0"}, {"ILOSCK2", "5"}});
    auto nazwy = [](const std::optional<PozaMarza>& w) {
        std::vector<std::string> n;
        for (const auto& k : w->karty) n.push_back(core::ALLTRIM(k.nazwa));
        return n;
    };
    // With both bounds 0 the call returns an empty optional.
    EXPECT_FALSE(poza_marza(DStockAnalyses("0"), DStockAnalyses("0"), false));  // both bounds 0: nothing computed
    auto w = poza_marza(DStockAnalyses("20"), DStockAnalyses("40"), false);
    ASSERT_TRUE(w);
    EXPECT_EQ(nazwy(w), (std::vector<std::string>{"NISKA", "WYSOKA"}));  // zero stock never listed
    // przejrzane counts all five cards, including those passed over.
    EXPECT_EQ(w->przejrzane, 5u);
    // A bound of 0 switches that side off: the lower bound alone lists NISKA, and the upper bound
    // alone lists WYSOKA.
    EXPECT_EQ(nazwy(poza_marza(DStockAnalyses("20"), DStockAnalyses("0"), false)), std::vector<std::string>{"NISKA"});
    EXPECT_EQ(nazwy(poza_marza(DStockAnalyses("0"), DStockAnalyses("40"), false)), std::vector<std::string>{"WYSOKA"});
    // With the third argument true, only WYSOKA is expected; it is the one card that carries a
    // KOD_KASA.
    EXPECT_EQ(nazwy(poza_marza(DStockAnalyses("20"), DStockAnalyses("40"), true)), std::vector<std::string>{"WYSOKA"});
}

// The purchase prices since a date: receipts only, one row per supplier and
// price with its latest date.
TEST_F(Analizy, PurchasePrices) {
    // DOSTAWCA maps the abbreviation HURT to HURTOWNIA; INNY has no entry and is reported as its
    // own abbreviation, trimmed.
    auto& d = otworz(store::Home::Root, "DOSTAWCA");
    dopisz(d, {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}});
    auto zakup = [&](const char* data, const char* ro, const char* tresc, const char* ilosc, const char* cena) {
        dopisz(*ob_, {{"KOD", KStockAnalyses("1")}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"CENA_Z", cena}});
    };
    zakup("20240101", "p", "HURT ", "5", "1.00");  // before the start
    zakup("20240210", "p", "HURT ", "5", "1.20");
    zakup("20240215", "P", "HURT ", "5", "1.20");
    zakup("20240220", "p", "INNY ", "5", "1.10");
    zakup("20240221", "p", "HURT ", "0", "9.99");  // no quantity
    zakup("20240222", "r", "VEDUV", "5", "1.20");
    // From 1 February only receipts with a quantity count: the HURT rows of 10 and 15 February,
    // both at 1.20, merge into one row dated 15 February, and INNY at 1.10 is the other row; the
    // January row, the zero-quantity row and the sale are left out.
    auto c = ceny_zakupu(KStockAnalyses("1"), "20240201");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].dostawca, "INNY");
    EXPECT_EQ(c[1].dostawca, "HURTOWNIA");
    EXPECT_EQ(c[1].data, "20240215");
    EXPECT_EQ(c[1].cena, DStockAnalyses("1.20"));
}

// ---- packaging ----

TEST_F(Analizy, DepositsAndBuyBack) {
    // Each document is a sale row in DOWODY whose packaging amount OPAKOW_D is grouped by its
    // contractor, KAUCJ or SKUP.
    auto dok = [&](const char* kto, const char* data, const char* opak) {
        dopisz(*dw_, {{"KONTRAHENT", kto}, {"DATA", data}, {"RO", "r"}, {"OPAKOW_D", opak}});
    };
    dok("KAUCJ", "20240301", "-3.00");
    dok("KAUCJ", "20240301", "-1.00");
    dok("SKUP ", "20240302", "2.50");
    dok("SKUP ", "20240410", "9.00");
    // March gives two days: the deposits of 1 March, -3.00 and -1.00, come out as 4.00, and the
    // buy-back of 2 March as 2.50; the April document stays out.
    auto d = dni_opakowan("20240301", "20240331");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kaucje, DStockAnalyses("4.00"));
    EXPECT_EQ(d[1].skup, DStockAnalyses("2.50"));
    // Per item, from the operation rows: the deposit quantity -8 comes out as 8, worth 8 × 0.50 =
    // 4.00, and the buy-back as 5 × 0.50 = 2.50.
    dopisz(*ob_, {{"KOD", KStockAnalyses("9")}, {"DATA", "20240301"}, {"RO", "r"}, {"TRESC", "KAUCJ"}, {"ILOSC", "-8"}, {"CENA_D", "0.50"}});
    dopisz(*ob_, {{"KOD", KStockAnalyses("9")}, {"DATA", "20240302"}, {"RO", "r"}, {"TRESC", "SKUP "}, {"ILOSC", "5"}, {"CENA_D", "0.50"}});
    auto p = pozycje_opakowan("20240301", "20240331");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].kaucje_il, DStockAnalyses("8"));
    EXPECT_EQ(p[0].kaucje_w, DStockAnalyses("4.00"));
    EXPECT_EQ(p[0].skup_w, DStockAnalyses("2.50"));
    // No operation row falls in April, so the list for that month is empty.
    EXPECT_TRUE(pozycje_opakowan("20240401", "20240430").empty());
}

}  // namespace
}  // namespace torva::stock::testing
