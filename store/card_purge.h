// The purge of a shop's customer-card and discount detail up to a date.
#pragma once

namespace torva::store {

struct IndexingPlace;

// " LIKWIDACJA SPRZEDAŻY NA KARTY KLIENTA " of the current shop: after the
// warning, the date and its confirmation, KARTY_NR, KARTY, RABAT_NR and
// RABATY are all held exclusively first (a table in use elsewhere stops it
// before anything changes), then each is rebuilt with the records dated
// after the date only (the rebuild keeps the old file until the new one is
// whole), and the shop is indexed (its tables only, at `miejsce`).
void LIKWIDUJ_KARTY(const IndexingPlace& miejsce);

}  // namespace torva::store
