// Loyalty points of the chain: the settings KONF_PKT (whose presence
// switches the points on), the chain's table PUNKTY rebuilt from the shops'
// KARTY_NR, its browser with the gifts of each shop, and the points of one
// shop on a date.
#pragma once

namespace torva::sales {

// " SYSTEM LOJALNOŚCIOWY ?": NIE erases KONF_PKT.DBF; TAK makes it when
// missing (an older one gets KOMPUTER) and edits its one record.
void KONF_PUNKTY();

// The chain's PUNKTY rebuilt from the KARTY_NR of every shop that has one
// and a column pair in PUNKTY: per card code the points collected (S_<n>,
// RAZEM) and redeemed (P_<n>, PREZENTY) in each shop, ZOSTALO what is left.
// Needs CFGKART with "N" positions (else nothing happens, false). PUNKTY is
// held exclusively and every shop read before a record changes: a shop
// whose KARTY_NR cannot be read within 5 s leaves PUNKTY as it was, with a
// message naming the shop (false).
bool POLICZ_PUNKTY();

// The chain browser " ZGROMADZONE PUNKTY NA KARTY " with the gifts per shop.
void JAKIE_PUNKTY();

// The points of one shop's cards up to a date (" ZGROMADZONE PUNKTY NA DZIEŃ ").
void PUNKTY_S();

}  // namespace torva::sales
