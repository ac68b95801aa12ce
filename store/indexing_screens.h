// The indexing routines with their screens: the progress frame, the
// heartbeat, the progress bars fed from the tag builds, the questions and
// messages, and the common lock BLOKUJ.ABC held while the root is indexed.
// The work itself is done by index_root / index_shop.
#pragma once

#include "store/readout_trim.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/schema.h"
#include "sys/clock.h"

namespace torva::store {

// Where and for whom an indexing runs. The root is the working directory of
// the program (BLOKUJ.ABC is written there).
struct IndexingPlace {
    std::filesystem::path root;
    Chain chain;
    std::string station;
    sys::Date today;
    // The currently selected shop and its directory (one pass without the
    // shop loop).
    Shop current_shop;
    std::filesystem::path current_shop_dir;
    // The shop-list names shown on row 0 during the shop loop.
    std::vector<std::string> shop_names;
    // The stock recount of one shop after its indexing (the program's own
    // routine, which selects the shop). Without it the indexing does not
    // offer the recount.
    std::function<void(const Shop&)> recount;
    // The customer cards' balances of one shop worked out again after its
    // indexing (the program's own routine, which selects the shop).
    std::function<void(const Shop&)> card_balances;
    // Called at the end of every common indexing that ran through (the
    // program's list of the shops' received programs).
    std::function<void()> after_common;
    // The readout import's view for the readout trim (empty: no file is trimmed).
    ReadByImport in_history;
};

// The heartbeat: one blank in "W+/B" at row 23, column 0; the cursor stays.
void ZNAK();

// A progress step of a tag build: `done` of `total` records. With
// `tick_only` only the heartbeat; otherwise a bar of done/total*width
// blanks from the cursor in `colour` (default "N/G" with the percentage,
// else "W/N"), with `percent` also the percentage one row below in
// "RB/W*". Always true (the build goes on).
bool LINIA_INDE(std::uint64_t done, std::uint64_t total, int width, bool percent = false, bool tick_only = false,
                std::string_view colour = "");

// The progress frame: rows 0-7, columns 0-37, the title and the 28-cell bar
// area at row 4.
void ramka_indeksowania();

// The indexing of the root's common tables, asking "Kontynuować (T/N)?"
// first unless `no_question`. False when the operator left or a table was
// busy (the run stopped there).
bool INDE(const IndexingPlace& place, bool no_question);

struct IndeS {
    bool root_indexed = false;
    std::string root_busy;         // the root table that kept the root from being indexed
    std::vector<int> shops_done;   // shop numbers indexed to the end
    std::string busy_table;        // a shop table that stopped the run
    bool left = false;             // the operator left at a question
};

// Indexes shops and, by the dialogue, the root. See the callers: the
// start-up and the menu (ask, loop), the repairs (current shop only), the
// shop-table creator (ask, no loop). With `ask` the shop chooser is shown
// (Enter one shop, F2 those without a computer, F3 the computerised ones,
// F4 all); without the shop loop only the current shop is indexed.
IndeS INDE_S(const IndexingPlace& place, bool ask = true, bool loop_shops = false, bool current_shop = false);

}  // namespace torva::store
