#include "core/codepages.h"
#include "devices/extra_barcodes.h"
#include "devices/goods_sending.h"
#include "devices/posnet.h"
#include "sim/posnet_sim.h"
#include "sys/mazovia.h"
#include "tests/devices/goods_fixture.h"

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;

// Register 1 served by the tools, register 2 a Posnet register on the LAN.
class TowaryPosnet : public SklepTest {
protected:
    void SetUp() override {
        SklepTest::SetUp();
        sim_ = std::make_shared<sim::PosnetSymulator>();
        kasa_ = &sim_->dodaj_kase("192.168.1.10", "6666", "2");
        ustaw_biblioteke_posnet(sim_);
        konfig({1, 2}, {{2, "P"}}, {{2, {"192.168.001.010", "6666"}}});
        KODY_ELZAB(3);
    }
    void TearDown() override {
        ZAKONCZ_POSNET();
        ustaw_biblioteke_posnet(nullptr);
        SklepTest::TearDown();
    }
    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa_ = nullptr;
};

TEST_F(TowaryPosnet, GoodsPricesAndBarcodesReachBothKindsOfRegister) {
    karta({{"KOD", "12"}, {"KOD_KASA", "5900000000011"}, {"SKROT_2", std::string("ŻUREK"_mz)}, {"VAT", "8"}, {"JAK", "W"},
           {"JEDNOSTKA", "KG"}, {"CENA_D", "3.50"}, {"K_1", "2"}, {"K_2", "2"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000028"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "12-34"}, {"W_KASIE", "d"}});
    WERYFIKACJA("2");
    ASSERT_EQ(kasa_->plu.count(12), 1u);
    const sim::PosnetPlu& p = kasa_->plu[12];
    EXPECT_EQ(p.nazwa, core::POL("12... ŻUREK"_mz, 2, 5) + "        ");
    EXPECT_EQ(p.kod_kreskowy, "5900000000011");
    EXPECT_EQ(p.cena, "350");
    EXPECT_EQ(p.grupa, 10) << "weighed in the second slot";
    EXPECT_EQ(p.vat, 1) << "the rate's place less one";
    EXPECT_EQ(p.precyzja, 3);
    EXPECT_EQ(w_kasie(1).count(12), 1u);
    Pola k = karta_kodu(12, {"K_1", "K_2"});
    EXPECT_EQ(k["K_1"], "");
    EXPECT_EQ(k["K_2"], "");
    // The card's barcode and the fit extra barcode in one call.
    ASSERT_EQ(kasa_->kody.count(12), 1u);
    std::string kody;
    for (const auto& s : kasa_->kody[12]) kody += s + ";";
    EXPECT_NE(kody.find("5900000000028"), std::string::npos) << kody;
    EXPECT_EQ(kody.find("12-34"), std::string::npos) << kody;
    auto wiersze = rekordy("S_1/KODY.DBF", {"K_2"});
    EXPECT_EQ(wiersze[0]["K_2"], "*");

    // A new price of the day goes to both at once.
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {false, false, true});
        t.table->go_top();
        t.table->set_text(t.table->field_index("CENA_D"), "     4.20");
        t.table->set_text(t.table->field_index("K_1"), "3");
        t.table->set_text(t.table->field_index("K_2"), "3");
        t.table->close();
    }
    session_->script().parse("{F2}{Enter}");
    WERYFIKACJA("3");
    EXPECT_EQ(kasa_->plu[12].cena, "420");
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "420");
    EXPECT_EQ(karta_kodu(12, {"K_2"})["K_2"], "");
    EXPECT_EQ(sim_->otwarte(), 0) << "every connection closed";
}

TEST_F(TowaryPosnet, AFailingStatusStopsAndKeepsTheFlag) {
    karta({{"KOD", "12"}, {"CENA_D", "3.50"}, {"K_2", "2"}});
    kasa_->bledy[devices::PosnetZadanie::ZapisPlu] = sim::kPosnetZleDane;
    WERYFIKACJA("2");
    EXPECT_EQ(kasa_->plu.count(12), 0u);
    EXPECT_EQ(karta_kodu(12, {"K_2"})["K_2"], "2");
    EXPECT_EQ(sim_->otwarte(), 0);
}


// A packaging record carries the card's internal code, as the packaging
// order writes it: the price change finds it by that code, whatever the
// card's barcode, and never writes record 0; new packaging gets a record of
// its own under the same code.
TEST_F(TowaryPosnet, PackagingRecordsGoByTheInternalCode) {
    karta({{"KOD", "55"}, {"KOD_KASA", "5900000000097"}, {"RODZAJT", "O"}, {"SKROT_2", "BUTELKA"}, {"CENA_D", "0.60"},
           {"K_2", "3"}});
    karta({{"KOD", "56"}, {"KOD_KASA", "5900000000103"}, {"RODZAJT", "O"}, {"SKROT_2", "SKRZYNKA"}, {"CENA_D", "9.00"},
           {"K_2", "2"}});
    kasa_->opakowania[1] = sim::PosnetOpakowanie{"55... BUTELKA", "55", "50"};  // as the packaging order left it
    session_->script().parse("{F2}{Enter}");
    WERYFIKACJA("3");
    EXPECT_EQ(kasa_->opakowania[1].cena, "60");
    EXPECT_EQ(kasa_->opakowania.count(0), 0u) << "nothing written over record 0";
    EXPECT_EQ(karta_kodu(55, {"K_2"})["K_2"], "");
    WERYFIKACJA("2");
    ASSERT_EQ(kasa_->opakowania.size(), 2u);
    EXPECT_EQ(kasa_->opakowania[2].kod, "56");
    EXPECT_EQ(kasa_->opakowania[2].cena, "900");
    EXPECT_EQ(sim_->otwarte(), 0);
}

}  // namespace
}  // namespace torva::devices::testing
