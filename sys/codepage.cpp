/*
 * Maps the 18 Polish letters between code pages through one byte row per page, in the letter order
 * of the heading below, and a reverse table built from those rows at compile time. polish_letter
 * reads a row, polish_letter_index reads the reverse table, and convert_letters and expand_escapes
 * combine the two: find the letter's index in the source, then take that index's byte from the
 * target row.
 */
#include "sys/codepage.h"

#include <array>

namespace torva::text {
namespace {

using Row = std::array<unsigned char, kPolishLetterCount>;

//                 Ą     Ć     Ę     Ł     Ń     Ó     Ś     Ź     Ż     ą     ć     ę     ł     ń     ó     ś     ź     ż
constexpr Row kPlain{'A', 'C', 'E', 'L', 'N', 'O', 'S', 'Z', 'Z', 'a', 'c', 'e', 'l', 'n', 'o', 's', 'z', 'z'};
// Each row gives the letter bytes in the heading's order. If a byte appeared twice in one row, the
// later index would win in the reverse table.
constexpr Row kMaz{0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1, 0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7};
constexpr Row k852{0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE};
constexpr Row kIso{0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF, 0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF};
constexpr Row kWin{0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF, 0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF};

const Row& row(CodePage cp) {
    switch (cp) {
        case CodePage::Plain: return kPlain;
        case CodePage::Mazovia: return kMaz;
        case CodePage::Cp852: return k852;
        case CodePage::Iso8859_2: return kIso;
        case CodePage::Win1250: return kWin;
    }
    // Reached only for a value outside the enum's five cases; such a value gets the Mazovia row.
    return kMaz;
}

// Byte -> letter index + 1 (0: not a letter), one table per code page.
using Reverse = std::array<std::array<signed char, 256>, 6>;
// Entries 0 and 1 stay all zero, so page 1 and any byte missing from a row read 0. Storing index +
// 1 keeps 0 free to mean "not a letter".
constexpr Reverse make_reverse() {
    Reverse r{};
    const Row* rows[] = {nullptr, nullptr, &kMaz, &k852, &kIso, &kWin};
    for (int cp = 2; cp <= 5; ++cp)
        for (int i = 0; i < kPolishLetterCount; ++i) r[cp][(*rows[cp])[i]] = static_cast<signed char>(i + 1);
    return r;
}
constexpr Reverse kReverse = make_reverse();

// Escape letter -> letter index, or -1.
constexpr int escape_index(char c) {
    switch (c) {
        case 'A': return 0;  case 'C': return 1;  case 'E': return 2;  case 'L': return 3;
        case 'N': return 4;  case 'O': return 5;  case 'S': return 6;  case 'X': return 7;
        case 'Z': return 8;  case 'a': return 9;  case 'c': return 10; case 'e': return 11;
        case 'l': return 12; case 'n': return 13; case 'o': return 14; case 's': return 15;
        case 'x': return 16; case 'z': return 17;
        default: return -1;
    }
}

}  // namespace

bool valid_code_page(int number) { return number >= 1 && number <= 5; }

// at() throws std::out_of_range for an index outside 0..17.
unsigned char polish_letter(CodePage cp, int index) { return row(cp).at(static_cast<std::size_t>(index)); }

int polish_letter_index(CodePage cp, unsigned char b) {
    int n = static_cast<int>(cp);
    if (n < 2 || n > 5) return -1;
    // A byte at position 4 of the row is stored as 5 and returns 4; a byte absent from the row
    // reads 0 and returns -1.
    return kReverse[n][b] - 1;
}

std::string convert_letters(std::string_view text, CodePage from, CodePage to) {
    std::string out(text);
    // Plain text holds no Polish letters to find. Converting to Plain maps each letter to its base
    // letter through kPlain.
    if (from == to || from == CodePage::Plain) return out;
    const Row& target = row(to);
    for (char& c : out) {
        int i = polish_letter_index(from, static_cast<unsigned char>(c));
        if (i >= 0) c = static_cast<char>(target[i]);
    }
    return out;
}

std::string expand_escapes(std::string_view text, CodePage cp) {
    std::string out;
    out.reserve(text.size());
    const Row& letters = row(cp);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A final '=' is copied as it is; any other '=' is consumed, and the character after it
        // decides the output.
        if (c != '=' || i + 1 == text.size()) {
            out.push_back(c);
            continue;
        }
        char next = text[++i];
        int idx = escape_index(next);
        // An unknown escape keeps only the character after '=', so "==" yields one '='.
        out.push_back(idx >= 0 ? static_cast<char>(letters[idx]) : next);
    }
    return out;
}

}  // namespace torva::text
