// Repairs and code housekeeping of the goods cards: the start-up repair of
// the shop cards listed in BLEDY, the freed-code list, the completion of the
// barcode pairs and the finding of a common card on a shop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::catalogue {

// The start-up repair: every row of BLEDY with an empty STER and a shop
// (VEDUV) makes that shop's card of the code equal to the common card
// (fields, retail price of the shop, the barcode pairs of KODY) and is marked
// done ("*"). A card that cannot be locked or appended within 5 s stops the
// repair (the rest waits for the next start). Quiet but for a table that
// cannot be opened.
void NAPRAW_BLEDY();

// The current shop's freed-code list KODY_ZW rebuilt: every code above
// ZAKRES.GRANICA and below the highest code under 20000 of the shop's cards
// that no card uses (service codes 5000-5010 never). Ends with
// "ZWOLNIONO <n> KODOW".
void NAPRAW_KODY_ZWOLNIONE();

// A KODY pair (code, barcode) for every card of the current shop from
// ZAKRES.GRANICA on, not deleted, with a barcode of 6 characters or more,
// where none exists. Ends with the count or "JEST POPRAWNY".
void POPRAW_ZBIOR_KODY();

// Main item 19: the shop cards of the chosen computerised shops (or all of
// them) with a barcode of 8 characters or more go into the auxiliary base
// MA_2 (fields by name) unless their barcode is there; an entry there
// without GRAM takes the card's.
void BAZA_POMOCNICZA();

// Submenu 18 item 3: the common cards whose group number is not in the
// group register, listed; Enter picks a group of the card's VAT rate, which
// goes onto the common card and onto the matching card of every shop without
// a computer of its own. A shop whose tables cannot be opened or whose card
// cannot be locked is noted in BLEDY for the start-up repair.
void NAPRAW_GRUPY();

// The shop's card that matches the current common card (area "MA", the
// common KODY open as "KODY"): for a barcode shorter than 6 characters the
// card of the same code; otherwise the first barcode of the common card
// found in the shop's KODY (open as `kody`) names the code, whose card must
// exist on the shop's cards (open as `karty`, with the JUSTRIGHT(KOD) tag).
// True with the shop's cards on that card.
bool ZNAJDZ_NA_SKLEPIE(std::string_view karty = "S_MA", std::string_view kody = "S_KODY");

}  // namespace torva::catalogue
