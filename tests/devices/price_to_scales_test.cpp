// A new price of a weighed card goes on to the shop's ELZAB scales after the
// registers, in the scale layout; other cards do not.
#include "devices/goods_sending.h"
#include "catalogue/table_use.h"
#include "tests/devices/goods_fixture.h"

namespace torva::devices {
namespace {

using testing::SklepTest;

TEST_F(SklepTest, ANewPriceOfAWeighedCardReachesTheScales) {
    konfig({1, 6, 7});
    karta({{"KOD", "12"}, {"KOD_KASA", "290012"}, {"SKROT", "SER"}, {"CENA_D", "12.50"}, {"CENA_KASA", "10.00"},
           {"K_1", "3"}});
    karta({{"KOD", "13"}, {"CENA_D", "4.00"}, {"K_1", "3"}});
    pisz(dir_ / "S_1/SIM_KASY/KASA1.TOW",
         "$00012\tx\t1\t1\t0\t1\t0\t0\t1000\t0\r\n$00013\ty\t1\t1\t0\t1\t0\t0\t1000\t0\r\n");
    for (int kod : {12, 13}) {
        core::obszary().select(0);
        core::OpcjeOtwarcia op;
        op.alias = core::rs().KARTOTEKA;
        op.indeks = true;
        ASSERT_TRUE(core::OTWORZ_DBF("S_1/MA1", true, 5, op));
        ASSERT_TRUE(catalogue::szukaj_kodu(*core::obszary().table(), core::rs().KODY, kod));
        EXPECT_EQ(ZM_CEN(nullptr, false, {}, {}), 0);
        core::obszary().close_all();
    }
    const std::string waga = "$00012\tSER \t1\t1\t3\t4\t0\t0000000290012\t1250\t0\r\n";
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA6.TOW"), waga);
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA7.TOW"), waga);
}

}  // namespace
}  // namespace torva::devices
