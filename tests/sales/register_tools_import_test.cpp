// End to end with the register tools' stand-in: sales in a register's
// buffer, read by OPSPROZN into ODCZYTY\Z_KASY.1 (appended to by every
// read), then imported: the history, the stock, the turnover and the hourly
// sales agree with the receipts to the grosz, read after read.
#include "tests/sales/import_fixture.h"

#include "sim/register_tools.h"

namespace torva::sales::testing {
namespace {

class RegisterToolsImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        kasy({{1, " "}});
        towary({{101, "2.50"}, {102, "10.00", "5900000000002"}, {103, "0.49", "5900000000003"}});
        write(dir_ / "S_1" / "KONFIG.TXT", "$1\tCOM1:9600:MUX0:1\r\n");
        write(dir_ / "S_1" / "SERWKONF.TXT", "#\r\n$S_1/KONFIG.TXT\r\n$S_1/RAPORT.TXT\r\n");
        write(dir_ / "S_1" / "WE.TXT", "#1\r\n");
    }
    // The register sells: lines go to its buffer.
    void sprzedaj(const std::vector<std::string>& linie) {
        std::ofstream f(dir_ / "S_1" / "SIM_KASY" / "KASA1.BUF", std::ios::binary | std::ios::app);
        for (auto& l : linie) f << l << "\r\n";
    }
    void odczytaj() {
        ASSERT_EQ(sim::uruchom_narzedzie("OPSPROZN", "S_1/WE.TXT;S_1/ODCZYTY/Z_KASY.1;S_1/SERWKONF.TXT"), 0);
    }
};

TEST_F(RegisterToolsImport, TwoReadsOfTheRegisterAgreeWithItsReceipts) {
    std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
    // 9:15: 2 x 2.50 and 1 x 10.00; 9:40: 3 x 0.49 less 0.07 of discount.
    sprzedaj({elzab(1, 1, 101, "2", 500, "24-03-15", "09:15"), elzab(1, 2, 102, "1", 1000, "24-03-15", "09:15"),
              elzab(2, 1, 103, "3", 140, "24-03-15", "09:40", 1, 147)});
    odczytaj();
    ASSERT_TRUE(importuj().ok());
    // 14:05: one 10.00 taken back and 4 x 2.50 sold.
    sprzedaj({elzab(3, 1, 102, "1", 1000, "24-03-15", "14:05", 1, -1, true),
              elzab(3, 2, 101, "4", 1000, "24-03-15", "14:05")});
    odczytaj();
    odczytaj();  // an empty buffer adds nothing
    ASSERT_TRUE(importuj().ok());

    EXPECT_EQ(rekordy("HISTORIA").size(), 5u);
    EXPECT_EQ(suma("HISTORIA", "WARTOSC"), *Decimal::parse("16.40"));
    EXPECT_EQ(ilosck2(101), *Decimal::parse("-6"));
    EXPECT_EQ(ilosck2(102), *Decimal::parse("0"));
    EXPECT_EQ(ilosck2(103), *Decimal::parse("-3"));
    std::map<std::string, Decimal> obrot;
    for (auto& r : rekordy("OB1")) obrot[r["KOD"]] += *Decimal::parse(r["ILOSC"]);
    EXPECT_EQ(obrot["101"], *Decimal::parse("6"));
    EXPECT_EQ(obrot["102"], *Decimal::parse("0"));
    EXPECT_EQ(obrot["103"], *Decimal::parse("3"));
    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["GODZINA_9"], "16.40");
    EXPECT_EQ(g[0]["KLIENCI_9"], "2");
    EXPECT_EQ(g[0]["GODZINA_14"], "0.00");
    EXPECT_EQ(g[0]["KLIENCI_14"], "1");
    EXPECT_EQ(g[0]["GODZINA_24"], "16.40");
    EXPECT_EQ(g[0]["KLIENCI_24"], "3");
}

}  // namespace
}  // namespace torva::sales::testing
