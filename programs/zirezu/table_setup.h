// The making of missing tables at the start: the common tables of the root
// and the tables of one shop directory.
#pragma once

#include "core/run_state.h"
#include "store/indexing_screens.h"
#include "store/schema.h"

#include <filesystem>
#include <string_view>

namespace torva::zirezu {

// The chain as the table store sees it: the shop list and the shop directories.
store::Chain lancuch(const std::filesystem::path& korzen);

// The common tables of the root that are missing. False when the program must end.
bool utworz_tabele_wspolne(const std::filesystem::path& korzen);

// Where an indexing runs: the root, the chain, this station, today and the
// current shop (NRMAG) with its directory.
store::IndexingPlace miejsce_indeksowania(const std::filesystem::path& korzen);

// Rebuilds of the shop's tables that a killed program left unfinished are
// finished, before anything asks whether a table of the shop is there.
void dokoncz_przebudowy_sklepu(const std::filesystem::path& korzen, const std::filesystem::path& katalog,
                               const core::SklepListy& sklep);

// DBF_Y_S for the current shop (ZMIENNE done): its missing tables, `skrot`
// in a new header, and the shop's indexing when a table that calls for it
// was made. False when the program must end.
bool utworz_tabele_sklepu(const std::filesystem::path& korzen, std::string_view skrot);

}  // namespace torva::zirezu
