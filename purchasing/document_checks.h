// Document checks of a shop: each document header of a period compared with
// the stock operations that carry its lines, the chain-wide consistency view
// over it, and the viewer of the errors logged by the delivery-file import.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::purchasing {

// The documents of the current shop (ZMIENNE) dated `od`..`do_` (yyyymmdd,
// both included) whose header value disagrees with their lines, one row
// each: date │ counterpart │ kind │ number │ header value │ line value │
// STER │ record. At most 1000 rows; empty when every document agrees.
// Nothing when one of the tables cannot be opened (the shop was not
// checked). `styl` picks the progress bar's look (the consistency view
// alternates it from shop to shop). Leaves no table open.
std::optional<std::vector<std::string>> SPRAWDZ_DOWODY(std::string_view od, std::string_view do_, bool styl);

// " ZGODNOŚĆ DOWODÓW ": the check over a period for every shop whose
// communication is configured, with each shop's differing documents.
void ZGODNOSC_DOWODOW();

// " BŁĘDY W DOSTAWACH DYSKIETKOWYCH ": the delivery-file import's log over a period.
void BLEDY_DYSKIETKI();

}  // namespace torva::purchasing
