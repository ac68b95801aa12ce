// Lines of a collected stocktaking sheet in the collector-file layout, as the
// collectors hand them over (and as RUX reads them, by column).
//
// Columns (1-based): 1-13 barcode, 15-19 goods code, 21-40 name, 42-52 retail
// price, 54-65 counted quantity, 67 terminal number, 69 crew number, 81-90
// date of the count as dd.mm.yyyy, 101-103 sheet number; 108 characters.
#pragma once

#include <string>
#include <vector>

namespace torva::sim {

struct SheetLine {
    std::string barcode;
    std::string goods_code;    // 5 characters
    std::string name;
    long price_grosze = 0;
    long quantity_thousandths = 0;
    char terminal = '1';
    char crew = '1';
    int day = 1, month = 1, year = 2026;
    int sheet = 0;             // 0 = older collector software (written as blanks)
};

std::string sheet_line(const SheetLine& line);

// A page of `count` lines of one terminal, crew and sheet, goods codes from
// "00001" on; for tests and the demo.
std::vector<std::string> sample_sheet(int count, int sheet = 1, char terminal = '1', char crew = '1');

// The lines joined with CR LF after each.
std::string sheet_file(const std::vector<std::string>& lines);

}  // namespace torva::sim
