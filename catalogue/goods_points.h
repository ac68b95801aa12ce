// The loyalty points one goods item earns (PUNKTY of the goods cards) in
// every shop of the chain, seen and changed from the common-base browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torva::catalogue {

// One shop's card of the item.
struct PunktySklepu {
    std::string numer;          // the shop number
    std::string katalog;        // its directory ("S_<n>/")
    std::uint32_t rekord = 0;   // the card's record in MA<n>
    std::string kod;            // the card's code (to see that the record still holds it)
    int punkty = 0;             // the value shown (changed by the operator)
    int bylo = 0;               // the value read
    bool zmienny = false;       // neither a computerised shop nor a card without PUNKTY
};

// PUNKTY_NA_SKLEPACH(): for the common card "MA" is on (the common KODY open
// as "KODY"), each shop's card of the item with its PUNKTY ("VEDUV",
// "PUNKTY"); "Brak kartoteki na sklepach" when no shop has it. Enter edits
// one shop's value, F3 gives one value to every shop that can be changed,
// F5 writes the values (POPRAW_PUNKTY) and F10 drops the changes.
// Computerised shops are shown but cannot be chosen or changed.
void PUNKTY_NA_SKLEPACH();

// Writes the changed values into the shops' goods cards, each under its
// record lock (5 s). Returns the shops whose card could not be written
// (their tables could not be opened, the lock was not had, or the record no
// longer holds the card).
std::vector<std::string> POPRAW_PUNKTY(const std::vector<PunktySklepu>& sklepy);

}  // namespace torva::catalogue
