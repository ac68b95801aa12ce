// Retail prices and margins in both margin modes.
#include "catalogue/prices.h"

#include "console/keys.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

using core::Decimal;

// Dereferences the parse result, so every string passed to d in these tests is a valid decimal;
// VAT codes such as "ZW" or " 8" go to the price functions as text instead.
Decimal d(const char* t) { return *Decimal::parse(t); }

class Ceny : public CatalogueTest {
protected:
    // Selects the margin mode for the next call by whether C_ZAKUP.DBF exists: created with one
    // one-character field for margin on the purchase price, absent for margin within the retail
    // price. Removing it first keeps each case independent of the one before.
    void tryb(bool zakupu) {
        std::filesystem::remove(dir_ / "C_ZAKUP.DBF");
        if (zakupu) xbase::Table::create(dir_ / "C_ZAKUP.DBF", {{"AAA", 'C', 1, 0}}).table->close();
    }
};

// In retail mode the margin and the VAT share both come out of the retail price: 23% VAT is 23/123
// = 18.699...% of it, so 10.00 / (100 - 30 - 18.699...)% = 19.49; with 100% margin, or
// 81.300813008 beside 23% VAT, the divisor is zero and the result is 0.00, still reported as true.
TEST_F(Ceny, RetailPriceFromPurchasePriceAndMargin) {
    struct {
        bool zakupu;
        const char* zakup;
        const char* marza;
        const char* vat;
        const char* detal;
    } przypadki[] = {
        {true, "10.00", "30", "23", "15.99"},   // 13.00 net, then VAT
        {true, "10.00", "30", "ZW", "13.00"},
        {true, "10.00", "30", "0", "13.00"},
        {true, "3.33", "33", " 8", "4.78"},     // 4.4289 -> 4.43 net first, then 4.7844
        {true, "0.00", "30", "23", "0.00"},
        {false, "10.00", "30", "23", "19.49"},  // VAT share 18.699..., divisor 51.300...
        {false, "10.00", "30", "ZW", "14.29"},
        {false, "10.00", "100", "ZW", "0.00"},  // divisor 0
        {false, "10.00", "81.300813008", "23", "0.00"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.zakupu ? "purchase " : "retail ") + p.zakup + " " + p.marza + " " + p.vat);
        tryb(p.zakupu);
        Decimal r;
        EXPECT_TRUE(CENA_DETALICZNA(d(p.zakup), d(p.marza), r, p.vat));
        EXPECT_EQ(r, d(p.detal)) << r.text();
    }
}

// Inverse of the retail price: in retail mode (19.49 - 10.00 - 3.64 VAT) / 19.49 = 29.99%; in
// purchase mode net over purchase, 13.00 / 10.00 = 30%. A zero on either side gives 0.00 and true
// rather than failing.
TEST_F(Ceny, MarginFromRetailAndPurchasePrice) {
    struct {
        bool zakupu;
        const char* detal;
        const char* zakup;
        const char* vat;
        const char* marza;
    } przypadki[] = {
        {false, "19.49", "10.00", "23", "29.99"},
        {false, "13.00", "10.00", "ZW", "23.08"},
        {false, "0.00", "10.00", "23", "0.00"},   // zero retail price
        {true, "15.99", "10.00", "23", "30.00"},  // 15.99 / 1.23 = 13.00 net
        {true, "12.30", "10.00", "23", "0.00"},
        {true, "12.30", "0.00", "23", "0.00"},    // zero purchase price
        {true, "11.00", "10.00", "ZW", "10.00"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.zakupu ? "purchase " : "retail ") + p.detal + " " + p.zakup + " " + p.vat);
        tryb(p.zakupu);
        Decimal m;
        EXPECT_TRUE(USTAL_MARZE(d(p.detal), d(p.zakup), m, p.vat, false));
        EXPECT_EQ(m, d(p.marza)) << m.text();
    }
}

TEST_F(Ceny, TheFormsShowTheirResultAndHandThePriceOn) {
    tryb(false);
    Decimal przekazana;
    ustaw_zapisz_detal([&](Decimal r) { przekazana = r; });
    Decimal m;
    // With the last argument true the margin is also written at row 10, column 30, and the retail
    // price goes to the callback set by ustaw_zapisz_detal.
    USTAL_MARZE(d("19.49"), d("10.00"), m, "23", true);
    EXPECT_EQ(session_->text(10, 30, 7), "  29.99");
    EXPECT_EQ(przekazana, d("19.49"));
    // Clears the callback, which holds a reference to this test's local.
    ustaw_zapisz_detal({});

    EXPECT_TRUE(USTAL_DETAL(d("30"), d("10.00"), "23"));
    EXPECT_EQ(session_->text(11, 28, 9), "    19.49");
    // A negative margin is refused with a sound whose first value is 300; once Up is the last key
    // the same margin gives true, so moving back up is not held by it.
    EXPECT_FALSE(USTAL_DETAL(d("-1"), d("10.00"), "23"));
    EXPECT_EQ(session_->backend().sounds().back().first, 300);
    session_->console().set_last_key(console::key::Up);
    EXPECT_TRUE(USTAL_DETAL(d("-1"), d("10.00"), "23"));
}

TEST_F(Ceny, TheBrowsersMarginKeepsTheModeItStartedWith) {
    dopisz("S_1/MA1.DBF", {{"KOD", "1"}, {"CENA_D", "12.30"}, {"CENA_Z", "5.00"}, {"VAT", "23"}});
    core::OTWORZ_DBF("S_1/MA1", true, 5);
    core::obszary().table()->go(1);
    tryb(false);
    // OBLICZ_MARZE uses the mode remembered here, applied to the current record's CENA_D, CENA_Z
    // and VAT; 2.30 below is the 23/123 VAT share of 12.30.
    zapamietaj_tryb_marzy();
    tryb(true);  // switched later: the browser keeps its mode
    EXPECT_EQ(OBLICZ_MARZE(), d("40.650407"));  // (12.30 - 5.00 - 2.30) / 12.30
    zapamietaj_tryb_marzy();
    // Remembered again, purchase mode applies: net 12.30 / 1.23 = 10.00, less 5.00 is 5.00, which
    // is 100% of the purchase price.
    EXPECT_EQ(OBLICZ_MARZE(), d("100"));        // 5.00 on 5.00
}

}  // namespace
}  // namespace torva::catalogue::testing
