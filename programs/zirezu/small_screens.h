// The small screens that the menus own.
#pragma once

#include <string>
#include <vector>

namespace torva::zirezu {

// The margin basis: the presence of C_ZAKUP.DBF means "margin on the purchase price".
void JAKA_MARZA();

// The locations of the cooperating systems in the station's record of
// POLSKA.DBF (invoicing, report, customer-card and personnel systems), each
// with a mark that says whether the system's files are there.
void LOKALIZUJ();

// The shops' short codes (SKROT of each shop header), changed with F8 and
// written back when the operator leaves.
void JAKIE_SKROTY();

// The last and the previous stocktaking date of every shop; Left and Right
// choose the order (shop order, last date, previous date).
void DATY_INWENTARYZACJI();

// The indexing history: the journal I_K.DBF of the root or of a computerised
// shop, or one day's summary of every computerised shop's journal.
void PROCES_I();

// The progress box over several shops: `i` (from 1) is the shop now worked
// on. The first call draws the box (rows 7-11, rows 0-4 `u_gory`); each call
// fills the bar to the share of the shops and shows the shop's name. Nothing
// for an index past the end.
void RYSUJ_ZIREZU(int i, const std::vector<std::string>& sklepy, bool u_gory = false);

}  // namespace torva::zirezu
