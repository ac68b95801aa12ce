/*
 * Tests removing goods cards from shop 1 and from its one register. The fixture builds a KODY
 * table that already has device flag columns, four cards, one stock operation for code 13, two
 * extra barcodes for code 20, and a simulated register goods file holding all four codes. Each
 * test scripts the keys of the confirm-and-mark screen and then runs KASUJ_W_KASACH. Scenario
 * lines make the simulated tools report an unsaved record or an open receipt. The tests then check
 * which cards were deleted, the codes freed into KODY_ZW, and the rows of KODY and ZAMIANY.
 */
#include "devices/goods_removal.h"
#include "sys/mazovia.h"
#include "tests/devices/goods_fixture.h"

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;

class Likwidacja : public SklepTest {
protected:
    void SetUp() override {
        SklepTest::SetUp();
        konfig({1});
        // Rebuilds KODY before any row is appended, so the rows below land in a table that already
        // has the K_1..K_10 columns.
        KODY_ELZAB_gotowe();
        // 12 and 20 have no stock operation, 13 has; 99 is the shop's highest code.
        karta({{"KOD", "12"}});
        karta({{"KOD", "13"}});
        karta({{"KOD", "20"}, {"KOD_KASA", "5900000000011"}});
        karta({{"KOD", "99"}});
        // The only stock operation, which is what keeps card 13 off the removal list.
        dopisz("S_1/OB1.DBF", {{"KOD", "   13"}, {"DATA", "20240105"}, {"RO", "p"}, {"ILOSC", "1"}});
        // This extra barcode equals card 20's register code; after removal its row is expected to
        // be blank in every field.
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "   20"}, {"KOD_K", "5900000000011"}, {"W_KASIE", " "}});
        // The flagged extra barcode is expected to move into KOD_USUN with W_KASIE "k" rather than
        // vanish.
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "   20"}, {"KOD_K", "5900000000028"}, {"W_KASIE", "d"}});
        std::string tow;
        // Codes are zero-padded to five digits, as a register holds them; w_kasie reads this file
        // back by code number.
        for (const char* k : {"00012", "00013", "00020", "00099"}) tow += std::string("$") + k + "\tx\t1\t1\t0\t1\t0\t0\t100\t0\r\n";
        pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", tow);
    }
    void KODY_ELZAB_gotowe() {
        // The shop's KODY with its device flags, as the sending leaves it.
        std::filesystem::remove(dir_ / "S_1" / "KODY.DBF");
        std::filesystem::remove(dir_ / "S_1" / "KODY.CDX");
        std::vector<xbase::FieldSpec> pola{{"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0}, {"KOD_USUN", 'C', 13, 0},
                                           {"W_KASIE", 'C', 1, 0}};
        for (int i = 1; i <= 10; ++i) pola.push_back({"K_" + std::to_string(i), 'C', 1, 0});
        xbase::Table::create(dir_ / "S_1" / "KODY.DBF", pola).table->close();
    }
    // Confirms, marks every row (F4) and removes them (F8).
    void wszystkie() {
        // T confirms, F4 marks every row and F8 removes them.
        session_->script().parse("{wait 1}T{wait 1}{F4}{F8}{wait 1}");
        bool indeks = false;
        // The callback sets the flag and returns true, so the EXPECT shows KASUJ_W_KASACH called
        // it.
        KASUJ_W_KASACH([&] { return indeks = true; });
        EXPECT_TRUE(indeks) << "the shop is indexed first";
    }
};

TEST_F(Likwidacja, CardsWithoutStockOperationsLeaveTheRegistersAndTheirCodesAreFreed) {
    wszystkie();
    auto w = w_kasie(1);
    EXPECT_EQ(w.count(12), 0u);
    EXPECT_EQ(w.count(20), 0u);
    EXPECT_EQ(w.count(13), 1u) << "a card with stock operations is not listed";
    EXPECT_EQ(w.count(99), 1u) << "the highest code is never removed";
    EXPECT_TRUE(karta_kodu(12, {"KOD"}).empty());
    EXPECT_TRUE(karta_kodu(20, {"KOD"}).empty());
    EXPECT_FALSE(karta_kodu(99, {"KOD"}).empty());
    EXPECT_FALSE(karta_kodu(13, {"KOD"}).empty());
    // The freed codes arrive in card order, 12 then 20; the kept codes 13 and 99 are absent.
    auto zw = rekordy("S_1/KODY_ZW.DBF", {"KOD"});
    ASSERT_EQ(zw.size(), 2u);
    EXPECT_EQ(zw[0]["KOD"], "12");
    EXPECT_EQ(zw[1]["KOD"], "20");
    auto kody = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "KOD_USUN", "W_KASIE"});
    EXPECT_EQ(kody[0], (Pola{{"KOD_Z", ""}, {"KOD_K", ""}, {"KOD_USUN", ""}, {"W_KASIE", ""}}));
    EXPECT_EQ(kody[1], (Pola{{"KOD_Z", "20"}, {"KOD_K", ""}, {"KOD_USUN", "5900000000028"}, {"W_KASIE", "k"}}))
        << "the extra barcode waits for its removal from the devices";
    auto z = rekordy("S_1/ZAMIANY.DBF", {"KOD_STARY", "STER", "STER_2"});
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], (Pola{{"KOD_STARY", "12"}, {"STER", "*"}, {"STER_2", "*"}}));
}

TEST_F(Likwidacja, ACodeTheRegisterStillReturnsKeepsItsCard) {
    // With KTOWAR reporting the record unsaved, neither card 12 nor card 20 is deleted and no code
    // is freed.
    scenariusz("KTOWAR * niezapisany\n");
    wszystkie();
    EXPECT_FALSE(karta_kodu(12, {"KOD"}).empty());
    EXPECT_FALSE(karta_kodu(20, {"KOD"}).empty());
    EXPECT_TRUE(rekordy("S_1/KODY_ZW.DBF", {"KOD"}).empty());
}

TEST_F(Likwidacja, AnOpenReceiptStopsBeforeAnythingIsDeleted) {
    // An open receipt stops the run before KTOWAR runs even once.
    scenariusz("ONRPARAG * otwarty\n");
    wszystkie();
    EXPECT_NE(pokazane().find("PO RAPORCIE FISKALNYM"), std::string::npos);
    EXPECT_EQ(wywolania("KTOWAR"), 0);
    EXPECT_FALSE(karta_kodu(12, {"KOD"}).empty());
}

}  // namespace
}  // namespace torva::devices::testing
