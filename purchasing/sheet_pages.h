// The printout of one stocktaking sheet page or control strip, the current
// sheet document of the shop: on a character printer (JEDNA_STRONA) or, for
// a control strip with Windows printing, as drawing commands for the outside
// print program (JEDNAW_STRONA). The document printout of kinds "S" and "K"
// goes here; the stocktaking's printouts show page numbers through NUMER_RUX.
#pragma once

#include "purchasing/document_notes.h"

#include <string>
#include <string_view>

namespace torva::purchasing {

// A sheet page number as shown: a collected page ("TTT\PPPPPP", terminal
// and page) as terminal and page without leading zeros joined by "\", any
// other number as stored.
std::string NUMER_RUX(std::string_view numer);

// The tables by alias (AliasyDowodu: empty ones take the current shop's,
// crews "KOMISJE"); a table open under its alias is used as it stands.
// Prints the current record of the documents: 'S' a sheet page, 'K' a
// control strip, `kopie` copies on the station's character printer, box
// rules when `ramki` (else plain ASCII). F10 at the printer cancels.
void JEDNA_STRONA(char rodzaj, int kopie, bool ramki, const AliasyDowodu& aliasy = {});

// The current control strip as drawing commands in the station's print
// file, handed to the outside print program.
void JEDNAW_STRONA(const AliasyDowodu& aliasy = {});

}  // namespace torva::purchasing
