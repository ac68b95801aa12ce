// Goods documents typed by hand (receipts menu items 2 "PRZYCHODY REJESTRACJA
// RĘCZNA" and 3 "ROZCHODY TOWARÓW"): the counterpart chosen, its recent
// documents offered for correction or moved to another date, a new document's
// date, number and kind, and the positions edited in the station's work table
// <station>.DBF by the position editor, which registers the document.
#pragma once

#include <string>
#include <string_view>

namespace torva::purchasing {

// The screen; `przychod`: receipts (item 2), else issues (item 3).
void DOKUMENTY_RECZNE(bool przychod);

// Moves a registered document of the current shop (its header in DOWODY,
// tag D_KONTRA: counterpart, date, direction "p"/"r", sequence number) to
// another date: it takes the next sequence number of that date; its
// turnover rows take the new date and number under the turnover's file lock,
// and the running stock of each of its goods is recounted from the earlier
// of the two dates. The header takes date, number, sequence number and kind.
// False, with nothing changed, when a table or a lock cannot be had.
bool PRZENIES_DOKUMENT(std::string_view kontrahent, std::string_view data, char ro, std::string_view dowod,
                       std::string_view nowa_data, std::string_view numer, std::string_view rodzaj);

}  // namespace torva::purchasing
