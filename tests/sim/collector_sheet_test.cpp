// The sheet lines that the collector simulators hand over sit at the columns
// that RUX reads.
#include "sim/collector_sheet.h"

#include <gtest/gtest.h>

namespace torva::sim {
namespace {

// 1-based inclusive columns.
std::string columns(const std::string& line, int from, int to) {
    // Columns are 1-based and inclusive, so 42 to 52 is substr(41, 11).
    return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

TEST(CollectorSheet, FieldsSitAtTheirColumns) {
    SheetLine l;
    l.barcode = "5901234567890";
    l.goods_code = "01234";
    l.name = "MLEKO 2% 1L KARTON EXTRA";
    l.price_grosze = 123456;
    l.quantity_thousandths = 98765432;
    l.terminal = '3';
    l.crew = '2';
    l.day = 5;
    l.month = 7;
    l.year = 2026;
    l.sheet = 42;
    const std::string line = sheet_line(l);
    struct Case {
        int from, to;
        std::string text;
    };
    const Case cases[] = {
        {1, 13, "5901234567890"},      {15, 19, "01234"},        {21, 40, "MLEKO 2% 1L KARTON E"},
        {42, 52, "    1234.56"},       {54, 65, "   98765.432"}, {67, 67, "3"},
        {69, 69, "2"},                 {81, 90, "05.07.2026"},   {101, 103, " 42"},
    };
    ASSERT_EQ(line.size(), 108u);
    for (const Case& c : cases) EXPECT_EQ(columns(line, c.from, c.to), c.text) << c.from << "-" << c.to;
    // Separator columns between fields stay blank, and the line ends in five spaces to reach 108
    // characters.
    EXPECT_EQ(columns(line, 14, 14), " ");
    EXPECT_EQ(columns(line, 104, 108), "     ");
}

TEST(CollectorSheet, OlderCollectorsLeaveTheSheetNumberBlank) {
    SheetLine l;
    l.goods_code = "00001";
    // With the sheet number left unset its three columns are blanks, not zeros.
    EXPECT_EQ(columns(sheet_line(l), 101, 103), "   ");
}

TEST(CollectorSheet, SamplePagesAreNumberedLinesOfOneSheet) {
    // 25 lines of sheet 9 for terminal '4' and crew '7'. Goods codes count from 00001 and every
    // line carries the same terminal, crew and sheet.
    const auto page = sample_sheet(25, 9, '4', '7');
    ASSERT_EQ(page.size(), 25u);
    EXPECT_EQ(columns(page[0], 15, 19), "00001");
    EXPECT_EQ(columns(page[24], 15, 19), "00025");
    for (const auto& line : page) {
        EXPECT_EQ(columns(line, 67, 67), "4");
        EXPECT_EQ(columns(line, 69, 69), "7");
        EXPECT_EQ(columns(line, 101, 103), "  9");
    }
    // Each line is terminated by CR LF, the last one included.
    EXPECT_EQ(sheet_file({"A", "B"}), "A\r\nB\r\n");
}

}  // namespace
}  // namespace torva::sim
