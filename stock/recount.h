// The recount of a shop's stock quantities from its turnover: the opening,
// receipts and sales of the two stocktaking periods onto the goods cards,
// the running stock STAN onto every counted row, the purchase price of the
// register sales, and the lists of codes without a card and of barcodes
// held by two cards.
#pragma once

#include <string>
#include <string_view>

namespace torva::store {
struct IndexingPlace;
}

namespace torva::stock {

struct OpcjeZliczania {
    // The shop is indexed first (its tables only) when a place is given.
    const store::IndexingPlace* indeksuj = nullptr;
    std::string tytul;  // shown above the title when not empty
    // The lists of missing cards and repeated barcodes are shown, and cards
    // that repeat the previous card's code are listed and removed when the
    // operator agrees. Without it (after the shop indexing, over all shops)
    // such cards are kept and noted in the shop's ZLICZ.LOG.
    bool listy = true;
    // With the lists: when neither has a card, that is said in one line.
    bool powiedz_gdy_zgodne = false;
};

// " KONTROLA STANÓW KARTOTEKOWYCH " of the current shop. False when a table
// could not be opened (after its message) or the operator stopped it.
bool ZLICZ(const OpcjeZliczania& opcje);

}  // namespace torva::stock
