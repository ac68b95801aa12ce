// The start of a new stocktaking period of the current shop (NOWYROK): the
// stock operations as they stood go into the archive REMANENT\<date>.REM,
// the live table keeps the counts of the old stocktaking date and what
// followed them, the shop header takes the new date and the goods cards
// move their current columns to the previous period's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torva::stock {

// Where the time of a period start went (the benchmark reads it).
struct CzasyNowegoRoku {
    std::uint64_t kopia_ms = 0;   // the engine's copy of the rows kept
    std::uint64_t tagi_ms = 0;    // the engine's builds of the new table's tags
    std::uint64_t karty_ms = 0;   // the goods cards' columns moved
    std::uint64_t razem_ms = 0;   // the whole start
    std::uint64_t wiersze = 0;    // rows of the new table
};

// Starts the period of date `D` ("yyyymmdd") for the current shop; its
// header is open under rs().MAGA. The stock operations and the goods cards
// are held exclusive before anything changes; the new stock-operation table
// is built under a name of its own and put in place only when whole, and an
// archive of D that exists already is never written. False, after the box
// "ROZPOCZĘCIE INWENTARYZACJI / MOŻE BYĆ WYKONANE / TYLKO NA JEDNYM
// KOMPUTERZE", when the header cannot be locked, D is no longer after its
// DATAR, or a table stays held by another station: nothing has changed then.
// A run stopped part-way is completed by the next start of the same date.
bool NOWYROK(std::string_view D, CzasyNowegoRoku* czasy = nullptr);

namespace detail {
// Test hook: called with the step reached (1 the new table built, 2 the
// archive made, 3 the new table in place, 4 the cards moved).
extern std::function<void(int)> krok_nowego_roku;
}  // namespace detail

}  // namespace torva::stock
