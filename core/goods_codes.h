// One form of a number held as text: a goods code (KOD, KOD_Z), a register's
// goods number (PLU) or a group number (NUMER). A tree holds such a text in
// several forms: left-aligned digits as the card form writes them ("12   "),
// zero-padded as older trees hold them ("00012"), right-aligned as some
// writers make them ("   12"). The tags key them through JUSTRIGHT, so all
// three are one number; every look-up, comparison and new row goes through
// these routines, never through a key built by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::core {

// The key that a tag on JUSTRIGHT(field) holds for the text, `szer` wide
// (the field's length): the number right-aligned ("   12" for any of the
// three forms); a text that is no number ("12/3") trimmed and padded on the
// right.
std::string klucz_numeru(std::string_view tekst, int szer = 5);

// Every text `szer` wide that klucz_numeru keys as `tekst` (at that
// width), ascending: the number's digits with blanks before and after them
// and zeros before them ("7  ", " 7 ", "  7", "07 ", " 07", "007"); a text
// that is no number with blanks before and after it. Empty when the number
// does not fit. What a seek by the stored text of a field looks for, one
// form after another.
std::vector<std::string> formy_numeru(std::string_view tekst, int szer);

// Two texts are one number (or, when no number, one trimmed text).
bool ten_sam_numer(std::string_view a, std::string_view b);
// The order of two such texts as the tags sort them: <0, 0, >0.
int porownaj_numery(std::string_view a, std::string_view b);

// The KOD a new row of an item carries: the card's own KOD as it stands on
// the card (current record of `karta`), so that every row of the item keys
// and groups with the others.
std::string kod_karty(const xbase::Table& karta);

// The KOD of a new card whose code is given out by number: left-aligned
// digits in `szer`, as the card form writes them ("3600 ").
std::string tekst_nowego_kodu(int numer, int szer = 5);

}  // namespace torva::core
