/*
 * Tests the VAT rate table. U_TAB_VATU picks four rates and a field name from a date and the
 * ZMIANA_VAT switch, and the change date can come from TAB_VATU.QL. S_VAT_2010 maps a current rate
 * to the older rate in the same slot. ustaw_stawki_vat fills the fourth slot and writes the
 * register strings. Each test runs in a temp directory from TempDirTest and sets run-state fields
 * through rs() before calling the code that reads them.
 */
#include "core/vat_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using VatTable = testing::TempDirTest;

using Slots = std::array<std::string, 4>;

// When a date is given, it decides the rates: before 20110101 the old set, from that day on the
// new one. The switch then only picks the field name, VAT_2010 for an old date with the switch on.
// Without a date, the switch alone picks the new set (on) or the old one (off).
TEST_F(VatTable, RatesByDateAndSwitch) {
    struct C { bool zmiana; std::optional<std::string> date; Slots want; std::string field; } cases[] = {
        {true, "20101231", {"22", "7", "3", "4"}, "VAT_2010"},
        {false, "20101231", {"22", "7", "3", "4"}, "VAT"},
        {true, "20110101", {"23", "8", "5", "4"}, "VAT"},
        {false, "20240101", {"23", "8", "5", "4"}, "VAT"},
        {true, std::nullopt, {"23", "8", "5", "4"}, "VAT"},
        {false, std::nullopt, {"22", "7", "3", "4"}, "VAT"},
    };
    for (auto& c : cases) {
        rs().ZMIANA_VAT = c.zmiana;
        TabVatu t = c.date ? U_TAB_VATU(*c.date) : U_TAB_VATU();
        std::string name = (c.date ? *c.date : "none") + (c.zmiana ? " on" : " off");
        EXPECT_EQ(t.stawki, c.want) << name;
        EXPECT_EQ(t.pole, c.field) << name;
        EXPECT_FALSE(t.flaga);
        EXPECT_EQ(t.data_zmiany, "20110101");
    }
}

TEST_F(VatTable, ChangeDateFromTheFileOnlyWhenValid) {
    struct C { const char* content; const char* want; } cases[] = {
        {nullptr, "20110101"}, {"2011-01-01", "20110101"}, {"20120301", "20120301"},
        {"20120301\r\n", "20120301"}, {"20121301", "20110101"}, {"", "20110101"},
    };
    for (auto& c : cases) {
        std::filesystem::remove("TAB_VATU.QL");
        if (c.content) write("TAB_VATU.QL", c.content);
        EXPECT_EQ(data_zmiany_vat(), c.want) << (c.content ? c.content : "missing");
    }
    write("TAB_VATU.QL", "20120301");
    EXPECT_EQ(U_TAB_VATU("20120229").stawki[0], "22");
    EXPECT_EQ(U_TAB_VATU("20120301").stawki[0], "23");
}

// Spaces and a leading zero do not matter ("08" gives 7). A value with no older counterpart (ZW,
// 4, 0, empty) comes back unchanged.
TEST_F(VatTable, OldRateOfTheSameSlot) {
    rs().ZMIANA_VAT = true;
    rs().TAB_VATU = U_TAB_VATU();
    struct C { const char* in; const char* want; } cases[] = {
        {" 8 ", "7"}, {"23", "22"}, {"5", "3"}, {"ZW", "ZW"}, {"4", "4"}, {"0", "0"}, {"08", "7"}, {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(S_VAT_2010(c.in), c.want) << c.in;
}

// VA lands in slot 3 as "12". The two register files differ only in order: ELZABNOW.FIS puts 5
// before 0, while STAWKI and ELZAB.FIS put 0 before 5.
TEST_F(VatTable, FourthRateAndRegisterStrings) {
    rs().ZMIANA_VAT = true;
    rs().VA = 12;
    ASSERT_TRUE(ustaw_stawki_vat());
    EXPECT_EQ(rs().TAB_VATU.stawki[3], "12");
    EXPECT_EQ(rs().STAWKI, "23:8:0:5:12:ZW:");
    EXPECT_EQ(read("ELZAB.FIS"), "1:VAT:23:8:0:5:12:ZW:");
    EXPECT_EQ(read("ELZABNOW.FIS"), "1:VAT:23:8:5:0:12:ZW:");
}

}  // namespace
}  // namespace torva::core
