/*
 * Tests goods-code swaps in a shop. POLACZ_KODY applies the queued rows of ZAMIANY.DBF: it moves
 * an old code's rows in OB1, PRZECENY, P_CZESC and KODY to the new code, removes the old card,
 * records the old code in KODY_ZW and marks the swap row done. BLEDNE_KODY lists cards that share
 * a barcode and queues swaps chosen by key, refusing chains. Shop files are built and read back
 * with the SklepTest helpers (karta, dopisz, rekordy), and tool calls are counted with wywolania.
 */
#include "core/shops.h"
#include "devices/code_swaps.h"
#include "devices/extra_barcodes.h"
#include "devices/goods_sending.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/devices/goods_fixture.h"

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;

class ZamianaKodow : public SklepTest {};

TEST_F(ZamianaKodow, ASwapMovesTheOldCodesRowsToTheNewCodeAndFreesTheOldOne) {
    konfig({1});
    KODY_ELZAB(3);
    // Two cards for one barcode: 12 goes, 40 stays (it has the barcode).
    karta({{"KOD", "12"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "STARY"}});
    karta({{"KOD", "40"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "NOWY"}});
    // The register's goods file holds code 12, so the swap has to delete it from register 1, as
    // checked through w_kasie(1) below.
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", "$00012\tx\t1\t1\t0\t1\t0\t0\t100\t0\r\n");
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240105"}, {"RO", "p"}, {"ILOSC", "3"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "   77"}, {"DATA", "20240105"}, {"RO", "p"}, {"ILOSC", "1"}});
    dopisz("S_1/PRZECENY.DBF", {{"KOD", "   12"}, {"DATA", "20240106"}});
    dopisz("S_1/P_CZESC.DBF", {{"KOD", "   12"}, {"DATA", "20240107"}});
    // Code 12 has the barcode that 40 also has, plus an extra barcode marked "d"; code 40 has its
    // own row.
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000011"}, {"W_KASIE", " "}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000042"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   40"}, {"KOD_K", "5900000000011"}, {"W_KASIE", " "}});
    dopisz("S_1/ZAMIANY.DBF", {{"KOD_STARY", "   12"}, {"KOD_NOWY", "   40"}});

    POLACZ_KODY();

    EXPECT_EQ(w_kasie(1).count(12), 0u) << "the old code is deleted from the register";
    auto ob = rekordy("S_1/OB1.DBF", {"KOD"});
    EXPECT_EQ(ob[0]["KOD"], "40");
    EXPECT_EQ(ob[1]["KOD"], "77") << "other codes stay";
    EXPECT_EQ(rekordy("S_1/PRZECENY.DBF", {"KOD"})[0]["KOD"], "40");
    EXPECT_EQ(rekordy("S_1/P_CZESC.DBF", {"KOD"})[0]["KOD"], "40");
    auto kody = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"});
    // The row for the barcode 40 already owns is blanked rather than moved, so 40 is not left with
    // two rows for one barcode.
    EXPECT_EQ(kody[0], (Pola{{"KOD_Z", ""}, {"KOD_K", ""}, {"W_KASIE", ""}})) << "a barcode the new code has";
    EXPECT_EQ(kody[1], (Pola{{"KOD_Z", "40"}, {"KOD_K", "5900000000042"}, {"W_KASIE", "d"}}))
        << "an extra barcode moves and is to be sent";
    EXPECT_TRUE(karta_kodu(12, {"NAZWA"}).empty()) << "the old card is gone";
    EXPECT_EQ(karta_kodu(40, {"NAZWA"})["NAZWA"], "NOWY");
    // Both STER and STER_2 are set to "*" on the swap row once it is applied.
    EXPECT_EQ(rekordy("S_1/KODY_ZW.DBF", {"KOD"})[0]["KOD"], "12");
    auto z = rekordy("S_1/ZAMIANY.DBF", {"STER", "STER_2"});
    EXPECT_EQ(z[0], (Pola{{"STER", "*"}, {"STER_2", "*"}}));

    // Done once: a second pass changes nothing.
    POLACZ_KODY();
    // The KTOWAR count stays 1 after the second pass, so a row marked done is not applied again.
    EXPECT_EQ(wywolania("KTOWAR"), 1);
}

// STER is already "*" here, so no delete reaches the devices. Code 40 has no barcode of its own,
// so its card in MA1 takes the old name STARY and the barcode row moves to 40 with W_KASIE blank.
TEST_F(ZamianaKodow, ANewCodeWithoutABarcodeTakesTheOldCardRenamed) {
    konfig({1});
    KODY_ELZAB(3);
    karta({{"KOD", "12"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "STARY"}});
    karta({{"KOD", "40"}, {"KOD_KASA", " "}, {"NAZWA", "NOWY"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000011"}, {"W_KASIE", " "}});
    dopisz("S_1/ZAMIANY.DBF", {{"KOD_STARY", "   12"}, {"KOD_NOWY", "   40"}, {"STER", "*"}});
    POLACZ_KODY();
    EXPECT_EQ(wywolania("KTOWAR"), 0) << "already deleted from the devices";
    auto kody = rekordy("S_1/KODY.DBF", {"KOD_Z", "W_KASIE"});
    EXPECT_EQ(kody[0], (Pola{{"KOD_Z", "40"}, {"W_KASIE", ""}})) << "the card's own barcode stays its main one";
    auto karty = rekordy("S_1/MA1.DBF", {"KOD", "NAZWA"});
    ASSERT_EQ(karty.size(), 2u);
    EXPECT_EQ(karty[0], (Pola{{"KOD", "40"}, {"NAZWA", "STARY"}}));
}

// A single shop in TAB_S, so BLEDNE_KODY shows no shop chooser.
class BledneKody : public SklepTest {
protected:
    void SetUp() override {
        SklepTest::SetUp();
        core::rs().TAB_S = {{"1", "JEDEN", "S_1/", "", false, false}};
    }
};

TEST_F(BledneKody, DuplicatesAreListedAndQueuedLeftOrRightWithTheirRefusals) {
    // 50 and 51 are one barcode when cut to 12 characters (OBETNIJ.QL).
    pisz(dir_ / "S_1" / "OBETNIJ.QL", "");
    karta({{"KOD", "12"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "A"}});
    karta({{"KOD", "40"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "B"}});
    karta({{"KOD", "50"}, {"KOD_KASA", "590000000028"}, {"NAZWA", "C"}});
    karta({{"KOD", "51"}, {"KOD_KASA", "5900000000289"}, {"NAZWA", "D"}});
    karta({{"KOD", "60"}, {"KOD_KASA", "5900000000066"}, {"NAZWA", "E"}});
    bool lista = false;
    // F2 on the first pair (12 -> 40), F4 on the next (51 -> 50).
    // One shop: no shop chooser.
    session_->script()
        .then([&] { lista = session_->dump().find("ZDUBLOWANE KODY NA SKLEPIE") != std::string::npos; })
        .parse("{F2}{F4}");
    // F2 queues the pair left to right (12 becomes 40); F4 queues it right to left (51 becomes
    // 50).
    BLEDNE_KODY();
    EXPECT_TRUE(lista);
    auto z = rekordy("S_1/ZAMIANY.DBF", {"KOD_STARY", "KOD_NOWY"});
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], (Pola{{"KOD_STARY", "12"}, {"KOD_NOWY", "40"}}));
    EXPECT_EQ(z[1], (Pola{{"KOD_STARY", "51"}, {"KOD_NOWY", "50"}}));

    // Three cards for one barcode give two pairs: the code the first swap
    // moves to cannot then be removed itself; a code queued elsewhere (80,
    // the target of 90) is not listed.
    karta({{"KOD", "70"}, {"KOD_KASA", "5900000000066"}, {"NAZWA", "F"}});
    karta({{"KOD", "75"}, {"KOD_KASA", "5900000000066"}, {"NAZWA", "G"}});
    karta({{"KOD", "80"}, {"KOD_KASA", "5900000000080"}, {"NAZWA", "H"}});
    karta({{"KOD", "81"}, {"KOD_KASA", "5900000000080"}, {"NAZWA", "I"}});
    // An existing queued swap makes 80 a target, so the pair 80/81 must not be offered.
    dopisz("S_1/ZAMIANY.DBF", {{"KOD_STARY", "   90"}, {"KOD_NOWY", "   80"}});
    bool bez_80 = false;
    // The first F2 queues 60 to 70. The second F2 tries to swap away 70, which is now a target,
    // and is refused with a message. Enter dismisses that message, and F10 leaves the list.
    session_->script()
        .parse("{F2}")
        .then([&] { bez_80 = session_->dump().find("5900000000080") == std::string::npos; })
        .parse("{F2}{wait 1}{Enter}{F10}");  // the message clears the keys typed ahead
    // Discards what was shown earlier, so the message checks below see only this run.
    pokazane();
    BLEDNE_KODY();
    std::string widac = pokazane();
    EXPECT_NE(widac.find("JEST KODEM DOCELOWYM"), std::string::npos);
    EXPECT_NE(widac.find("DLA KODU 60"), std::string::npos);
    EXPECT_TRUE(bez_80);
    auto z2 = rekordy("S_1/ZAMIANY.DBF", {"KOD_STARY", "KOD_NOWY"});
    ASSERT_EQ(z2.size(), 4u);
    // Only the new pair is added to the two earlier ones and the queued 90/80 row, giving four
    // rows.
    EXPECT_EQ(z2[3], (Pola{{"KOD_STARY", "60"}, {"KOD_NOWY", "70"}}));
}

TEST_F(BledneKody, WithoutTheSwapTableTheShopMustBeIndexed) {
    // Without ZAMIANY.DBF the function only shows a message asking for indexing; the scripted
    // Enter closes it.
    std::filesystem::remove(dir_ / "S_1" / "ZAMIANY.DBF");
    session_->script().parse("{Enter}");  // the message
    pokazane();
    BLEDNE_KODY();
    EXPECT_NE(pokazane().find("KONIECZNE INDEKSOWANIE"), std::string::npos);
}

}  // namespace
}  // namespace torva::devices::testing
