// The card picker of the document entries and the promotion hint, driven as
// the document screens drive them: the caller's tables open under MA, KODY,
// TOWARY and the file line under NOWY.
#include "catalogue/card_picker.h"
#include "catalogue/promotions.h"

#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

class WyborKartoteki : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        utworz("TOWARY");
        karta("4001", "5900000000015", "KAWA", "ALFA");
        karta("4002", "5900000000022", "HERBATA", "BETA");
        karta("4003", "5900000000039", "KAKAO", "ALFA");
        karta("  12", "12", "CHLEB", "");
        dopisz("KODY.DBF", {{"KOD_Z", "4002"}, {"KOD_K", "5900000000022"}});
        auto nowy = xbase::Table::create(dir_ / "NOWY.DBF", {{"KOD", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}});
        nowy.table->close();
    }
    void karta(const char* kod, const char* kasa, const char* nazwa, const char* dostawca) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"DOSTAWCA", dostawca}, {"VAT", "23"},
                          {"CENA_Z", "4.50"}});
    }
    // The document's tables open as the document screens hold them; the
    // file line, when given, is the current record of NOWY.
    void otworz(const std::string& linia_kod = {}, const std::string& linia_nazwa = {}) {
        if (!linia_kod.empty() || !linia_nazwa.empty()) dopisz("NOWY.DBF", {{"KOD", linia_kod}, {"NAZWA", linia_nazwa}});
        auto& o = core::obszary();
        for (const char* t : {"MA", "KODY", "TOWARY", "NOWY"}) {
            o.select(0);
            ASSERT_TRUE(core::OTWORZ_DBF(t, true, 5)) << t;
        }
        o.table("NOWY")->go_bottom();
    }
    std::string wybrana() {
        xbase::Table& ma = *core::obszary().table("MA");
        return ma.eof() ? "" : core::ALLTRIM(ma.text(ma.field_or_throw("NAZWA")));
    }
    DokumentWyboru dokument(bool z_pliku = false) { return {"ALFA", "20261201", z_pliku}; }
};

// Searching the list and choosing: MA on the card in barcode order.
TEST_F(WyborKartoteki, TheListIsSoughtAndTheCardChosen) {
    struct {
        const char* nazwa;
        const char* klawisze;
        const char* karta;  // "" for none chosen
        const char* pokazano = "";
    } przypadki[] = {
        {"the first card by name", "{Enter}", "CHLEB"},
        {"a name prefix", "KAW{Enter}", "KAWA"},
        {"one card down", "{Down}{Enter}", "HERBATA"},
        {"a code of five characters", "4003{Enter}{Enter}", "KAKAO"},
        {"a barcode through KODY", "5900000000022{Enter}", "HERBATA"},
        {"an unknown code", "777{Enter}{wait 100}{Esc}{F10}", "", "o kodzie \"777\""},
        {"F3: the supplier's cards only", "{F3}{Down}{Enter}", "KAWA"},
        {"F3 twice: all cards again, from the same card", "{F3}{F3}{Up}{Enter}", "HERBATA"},
        {"left with Esc", "{Esc}", ""},
    };
    otworz();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        zapomnij();
        klawisze().parse(p.klawisze);
        const bool wybrano = PRZEG_KARTOTEK(dokument());
        EXPECT_EQ(wybrano, *p.karta != 0);
        if (wybrano) {
            EXPECT_EQ(wybrana(), p.karta);
            EXPECT_EQ(core::obszary().table("MA")->order_name(), "KOD_KASA");
        }
        if (*p.pokazano) {
            EXPECT_TRUE(pokazano(p.pokazano));
        }
        EXPECT_TRUE(klawisze().empty());
    }
}

// A supplier without cards: F3 beeps and the list keeps all cards.
TEST_F(WyborKartoteki, ASupplierWithoutCardsBeeps) {
    otworz();
    session_->backend().clear_sounds();
    klawisze().parse("{F3}{wait 100}{Enter}");
    EXPECT_TRUE(PRZEG_KARTOTEK({"GAMMA", "", false}));
    EXPECT_EQ(wybrana(), "CHLEB");
    EXPECT_FALSE(session_->backend().sounds().empty());
}

// Supplier-file mode: the line's name known to the supplier's goods list is
// offered first; T takes it and the list never opens.
TEST_F(WyborKartoteki, TheSuppliersGoodsListOffersTheCard) {
    dopisz("TOWARY.DBF", {{"KOD", "4003"}, {"NAZWA", "KAKAO NAT. 100G"}, {"DOSTAWCA", "ALFA"}});
    otworz("", "KAKAO NAT. 100G");
    klawisze().then([&] { EXPECT_TRUE(widac("ZNALEZIONA KARTOTEKA")) << ekran(); }).parse("T");
    EXPECT_TRUE(PRZEG_KARTOTEK(dokument(true)));
    EXPECT_EQ(wybrana(), "KAKAO");
    EXPECT_EQ(rekordy("NOWY.DBF", {"KOD", "NAZWA"})[0], (Pola{{"KOD", "5900000000039"}, {"NAZWA", "KAKAO"}}));
}

// A line without a barcode matched by hand: the supplier's goods list learns
// the name (a new row, or the row of another code corrected); a line with a
// barcode is refused and its code may become an additional barcode (F7).
TEST_F(WyborKartoteki, AFileLineMatchedByHand) {
    dopisz("TOWARY.DBF", {{"KOD", "4001"}, {"NAZWA", "HERBATA EXP."}, {"DOSTAWCA", "ALFA"}});
    otworz("", "HERBATA EXP.");
    // refused at first (N), then HERBATA chosen from the list
    klawisze().parse("N{wait 100}HER{Enter}");
    EXPECT_TRUE(PRZEG_KARTOTEK(dokument(true)));
    EXPECT_EQ(rekordy("TOWARY.DBF", {"KOD", "NAZWA"}), (std::vector<Pola>{{{"KOD", "4002"}, {"NAZWA", "HERBATA EXP."}}}));
    EXPECT_EQ(rekordy("NOWY.DBF", {"KOD"})[0]["KOD"], "5900000000022");
    core::obszary().close_all();

    otworz("", "KAWA ZIARNISTA");
    klawisze().parse("KAW{Enter}");
    EXPECT_TRUE(PRZEG_KARTOTEK(dokument(true)));
    EXPECT_EQ(rekordy("TOWARY.DBF", {"KOD", "NAZWA", "DOSTAWCA"}).back(),
              (Pola{{"KOD", "4001"}, {"NAZWA", "KAWA ZIARNISTA"}, {"DOSTAWCA", "ALFA"}}));
    core::obszary().close_all();

    otworz("5909999999999", "KAWA 250G");
    klawisze().parse("KAW{Enter}{wait 100}{Esc}{F7}");
    EXPECT_TRUE(PRZEG_KARTOTEK(dokument(true)));
    EXPECT_TRUE(pokazano("Ten towar posiada kod kreskowy"));
    EXPECT_EQ(rekordy("KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"}).back(),
              (Pola{{"KOD_Z", "4001"}, {"KOD_K", "5909999999999"}, {"W_KASIE", "d"}}));
    EXPECT_EQ(rekordy("NOWY.DBF", {"KOD"}).back()["KOD"], "5909999999999");
}

// New cards: refused in the stocktaking system and, while the VAT rates are
// converted, on documents dated before the change (an empty base asks at once).
TEST_F(WyborKartoteki, NewCardsRefused) {
    otworz();
    core::rs().SYSTEM_ = "SPIS";
    klawisze().parse("{F5}{wait 100}{Esc}{Esc}");
    EXPECT_FALSE(PRZEG_KARTOTEK(dokument()));
    EXPECT_TRUE(pokazano("NOWE KARTOTEKI MOGĄ BYĆ ZAKŁADANE"));
    core::rs().SYSTEM_ = "TORVA";

    core::obszary().close_all();
    for (const char* t : {"MA.DBF", "MA.CDX"}) std::filesystem::remove(dir_ / t);
    utworz("MA");
    otworz();
    core::rs().ZMIANA_VAT = true;
    zapomnij();
    klawisze().parse("{wait 100}{Esc}");
    EXPECT_FALSE(PRZEG_KARTOTEK({"ALFA", "20000101", false}));
    EXPECT_TRUE(pokazano("Wykonano konwersję stawek VAT !"));
}

// Another shop's own cards: the shop's tags, left in its barcode order.
TEST_F(WyborKartoteki, AnotherShopsCardsByTheShopsTags) {
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901111111111"}, {"NAZWA", "MLEKO"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4101"}, {"KOD_KASA", "5902222222222"}, {"NAZWA", "MASLO"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4101"}, {"KOD_K", "5902222222222"}});
    core::rs().INNY_SKLEP = true;
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "MA";
    ASSERT_TRUE(core::OTWORZ_DBF("S_1/MA1", true, 5, op));
    o.select(0);
    op.alias = "KODY";
    ASSERT_TRUE(core::OTWORZ_DBF("S_1/KODY", true, 5, op));
    klawisze().parse("5902222222222{Enter}");
    EXPECT_TRUE(PRZEG_KARTOTEK());
    EXPECT_EQ(wybrana(), "MASLO");
    EXPECT_EQ(o.table("MA")->order_name(), "KK1");
    klawisze().parse("{Enter}");
    EXPECT_TRUE(PRZEG_KARTOTEK());
    EXPECT_EQ(wybrana(), "MASLO");  // the shop's name order: MASLO before MLEKO
    // F7: the additional barcodes of the shop's card
    klawisze().parse("{F7}{wait 100}{F10}{wait 100}{Esc}");
    EXPECT_FALSE(PRZEG_KARTOTEK());
    EXPECT_TRUE(pokazano("KOD ZAKŁ. 4101")) << widziane_;
}

// The promotion hint: a box with the price for goods of a running promotion,
// at column 0 or 34; nothing for other goods.
TEST_F(WyborKartoteki, ThePromotionHint) {
    core::rs().PROMOCJE = {{"5900000000015", core::Decimal::parse("1234.5").value()},
                           {"5900000000022", core::Decimal::parse("3.99").value()}};
    struct {
        const char* kod;
        bool prawa;
        int kolumna;  // -1: no box
        const char* cena;
    } przypadki[] = {
        {"5900000000015", false, 0, "    1 234.50"},
        {"5900000000022 ", true, 34, "        3.99"},
        {"5900000000039", false, -1, ""},
        {"", false, -1, ""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.kod);
        const std::string przed = ekran();
        const std::string z = TOWAR_W_PROMOCJI(p.kod, p.prawa);
        if (p.kolumna < 0) {
            EXPECT_TRUE(z.empty());
            EXPECT_EQ(ekran(), przed);
            continue;
        }
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(session_->text(19, p.kolumna + 2, 28), "TOWAR W PROMOCJI CENOWEJ !!!");
        EXPECT_EQ(session_->text(20, p.kolumna + 2, 28), std::string("CENA PROMOCYJNA:") + p.cena);
        core::REST_EK(z);
        EXPECT_EQ(ekran(), przed);
    }
}

}  // namespace
}  // namespace torva::catalogue::testing
