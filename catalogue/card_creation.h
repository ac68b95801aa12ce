// New goods cards: the code a new shop card gets.
#pragma once

#include <string>

namespace torva::catalogue {

// The next internal code for a new card of the current shop, as five
// characters left-aligned: a freed code of its KODY_ZW (ZWOLNIONY_KOD),
// else the highest code of the shop's cards (rs().KARTOTEKA, open or opened
// here; for another shop only codes up to MAX_PLU) plus one, at least the
// code boundary plus one, never a service code (4999 is followed by 5011).
// Five blanks when the shop's cards cannot be opened.
std::string NASTEPNY_KOD();

// The highest code of the cards open under `alias` (order `tag`, keyed
// JUSTRIGHT(KOD), or read in file order without it), leaving out the
// service codes and, when `do_max_plu`, codes above MAX_PLU; 0 for none.
int najwyzszy_kod(const std::string& alias, const std::string& tag, bool do_max_plu);

}  // namespace torva::catalogue
