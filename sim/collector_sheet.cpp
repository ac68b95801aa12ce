/*
 * Builds fixed-width collector sheet lines. Each field is cut to its width and laid over a
 * 108-space line at its 1-based column, and numbers become right-aligned decimal text.
 * sample_sheet feeds numbered goods through sheet_line, and sheet_file joins the results with CR
 * LF.
 */
#include "sim/collector_sheet.h"

#include <cstdio>

namespace torva::sim {

namespace {

// Writes at most `width` characters from the 1-based column on; the rest of the field stays as the
// spaces already there.
void put(std::string& line, int column, const std::string& text, int width) {
    std::string field = text.substr(0, static_cast<std::size_t>(width));
    line.replace(static_cast<std::size_t>(column - 1), field.size(), field);
}

// Right-aligns in `width` characters; when the text is longer, only its rightmost characters are
// kept.
std::string right(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text.substr(text.size() - width);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Fixed-point integer to text: 398 with 2 places gives "3.98" and 1500 with 3 places gives
// "1.500". Any number of places other than 2 uses a unit of 1000.
std::string decimal(long value, int places) {
    long unit = places == 2 ? 100 : 1000;
    bool negative = value < 0;
    unsigned long v = static_cast<unsigned long>(negative ? -value : value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%lu.%0*lu", negative ? "-" : "", v / unit, places, v % unit);
    return buf;
}

}  // namespace

std::string sheet_line(const SheetLine& l) {
    std::string line(108, ' ');
    put(line, 1, l.barcode, 13);
    put(line, 15, l.goods_code, 5);
    put(line, 21, l.name, 20);
    put(line, 42, right(decimal(l.price_grosze, 2), 11), 11);
    put(line, 54, right(decimal(l.quantity_thousandths, 3), 12), 12);
    // Indexes 66 and 68 are the 1-based columns 67 and 69.
    line[66] = l.terminal;
    line[68] = l.crew;
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", l.day, l.month, l.year);
    put(line, 81, date, 10);
    // A sheet of 0 leaves columns 101-103 blank.
    if (l.sheet > 0) put(line, 101, right(std::to_string(l.sheet), 3), 3);
    return line;
}

std::vector<std::string> sample_sheet(int count, int sheet, char terminal, char crew) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        SheetLine l;
        char code[8];
        std::snprintf(code, sizeof code, "%05d", i);
        l.goods_code = code;
        // Goods code "00003" gives barcode "5900000000003": nine fixed digits, then the code's
        // last four, make 13 characters.
        l.barcode = "590000000" + std::string(code).substr(1);
        l.name = "TOWAR " + std::to_string(i);
        // For i = 2: price 398 ("3.98") and quantity 2500 ("2.500").
        l.price_grosze = 199 * i;
        l.quantity_thousandths = 1000 * i + 500;
        l.terminal = terminal;
        l.crew = crew;
        l.day = 13;
        l.month = 12;
        l.year = 2026;
        l.sheet = sheet;
        lines.push_back(sheet_line(l));
    }
    return lines;
}

std::string sheet_file(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace torva::sim
