// Small text routines of the business code: field extraction, key forms of
// codes and numbers, name clean-up. Texts are Mazovia bytes.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// Upper and lower case of Mazovia text: ASCII letters and the Polish letters.
std::string mz_upper(std::string_view text);
std::string mz_lower(std::string_view text);

// Both-side trim of blanks.
std::string ALLTRIM(std::string_view text);
// The same without a copy: the part of `text` between its blanks.
std::string_view przyciete(std::string_view text);

// Text cut or padded with blanks on the right (left) to `width`.
std::string pad_right(std::string_view text, std::size_t width, char fill = ' ');
std::string pad_left(std::string_view text, std::size_t width, char fill = ' ');

// The n-th part (from 0) of the text split at the separator; "" when missing.
std::string CZESC(std::string_view text, int n, std::string_view separator = ":");

// A number text without the trailing zeros of its fraction (and without the
// point when nothing is left after it), padded on the right to its length:
// with "0" when a point remains, with blanks otherwise. "  12.00" -> "  12   ".
std::string CALKOWITE(std::string_view number);

// Index-key form of a code. A code that begins with a digit and holds none of
// "/", "-", ".", "\" becomes its numeric value right-aligned in the width;
// anything else is padded or cut on the right. Width -1: the code's length.
std::string JUSTRIGHT(std::string_view code, int width = -1);

// The digits of the trimmed text, padded or cut to 10 (tax-number key).
std::string BEZ_KRESEK(std::string_view text);

// Without any blank.
std::string BEZ_SPACJI(std::string_view text);

// Every comma turned into a blank.
std::string BEZ_PRZECINKA(std::string_view text);

// Every "=" turned into "-" (names may not hold the escape sign). The form
// that also stores the result in the current record lives with the table access.
std::string znak_rownosci_tekst(std::string_view name);

// A register name for registers of the older generation: trimmed, upper case,
// "=" and every byte outside printable ASCII except the nine Polish capitals
// turned into a blank, left-trimmed, padded or cut to 18.
std::string DOSTOSUJ_STARA(std::string_view name);

// A register name for registers of the newer generation: trimmed, upper
// case; letters, the Polish capitals, digits and ",./\\" kept, every run of
// other characters one blank; padded or cut to 12. "Mleko 2%" -> "MLEKO 2".
std::string DOSTOSUJ_NAZWE(std::string_view name);

// The numeric part of a document number (after the last separator, or from
// the first digit when there is none) right-aligned in `width`.
std::string USTAW_NUM(std::string_view code, std::string_view separator = "/", int width = 10);

// Sort key of an invoice number: the digits after the first "/" right-aligned
// in 10; for kind "P" the whole number padded or cut to 10.
std::string USTAW_(std::string_view number, std::string_view kind = "V");

// Line spacing of printer mode 3 (Epson II): rows x 180 / 216 rounded; other
// modes unchanged. The mode is the run state's `_TRYB`.
int ODSTEP(int rows);

}  // namespace torva::core
