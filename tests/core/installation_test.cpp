#include "core/installation.h"
#include "sys/mazovia.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace text::literals;
using Installation = testing::TempDirTest;

TEST_F(Installation, ReadsFirmAndShopsInListOrder) {
    write("INSTALACJA.TXT", std::string("# chain\r\nFIRMA: Sieć Sklepów \"Żak\"\r\n\r\n"_mz) +
                                "SKLEP:12:Centrum:Radom:\r\nSKLEP:3:Rynek:Opole:K\r\nSKLEP: 5 :Hurt::KI\n");
    wczytaj_instalacje();
    EXPECT_EQ(rs().FIRMA, std::string("Sieć Sklepów \"Żak\""_mz));
    ASSERT_EQ(rs().LISTA_SKLEPOW.size(), 3u);
    const auto& s = rs().LISTA_SKLEPOW;
    EXPECT_EQ(s[0].numer, 12);
    EXPECT_EQ(s[0].nazwa, "Centrum");
    EXPECT_EQ(s[0].miasto, "Radom");
    EXPECT_TRUE(s[0].aktywny);
    EXPECT_FALSE(s[0].skomputeryzowany || s[0].inny);
    EXPECT_EQ(s[1].numer, 3);
    EXPECT_TRUE(s[1].skomputeryzowany);
    EXPECT_EQ(s[2].numer, 5);
    EXPECT_TRUE(s[2].skomputeryzowany && s[2].inny);
}

TEST_F(Installation, WrittenDataReadsBack) {
    DaneInstalacji d{std::string("Firma Łąka"_mz),
                     {{1, "A", true, "", true, "X", false}, {2, "B", true, "", false, "", true}},
                     {{'C', "/srv/c"}}};
    zapisz_instalacje(d);
    DaneInstalacji back = czytaj_instalacje();
    EXPECT_EQ(back.dyski, d.dyski);
    EXPECT_EQ(back.firma, d.firma);
    ASSERT_EQ(back.sklepy.size(), 2u);
    EXPECT_EQ(back.sklepy[1].numer, 2);
    EXPECT_TRUE(back.sklepy[0].skomputeryzowany);
    EXPECT_TRUE(back.sklepy[1].inny);
    d.sklepy[0].nazwa = "A:B";
    EXPECT_THROW(zapisz_instalacje(d), BladInstalacji);
}

TEST_F(Installation, FaultsNameTheLine) {
    struct C { const char* content; const char* where; } cases[] = {
        {"FIRMA:X\nSKLEP:x:A::\n", ":2:"},
        {"FIRMA:X\nSKLEP:1:A::\nSKLEP:1:B::\n", ":3:"},
        {"FIRMA:X\nSKLEP:1:A::Q\n", ":2:"},
        {"FIRMA:X\nSKLEP:1:A:B:K:extra\n", ":2:"},
        {"FIRMA:X\nFIRMA:Y\n", ":2:"},
        {"NAZWA:X\n", ":1:"},
        {"FIRMA:X\nSKLEP:0:A::\n", ":2:"},
    };
    for (auto& c : cases) {
        write("INSTALACJA.TXT", c.content);
        try {
            czytaj_instalacje();
            ADD_FAILURE() << "accepted: " << c.content;
        } catch (const BladInstalacji& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove("INSTALACJA.TXT");
    EXPECT_THROW(czytaj_instalacje(), BladInstalacji);
}

}  // namespace
}  // namespace torva::core
