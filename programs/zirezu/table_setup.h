// The making of missing tables at the start: the common tables of the root
// and the tables of one shop directory.
#pragma once

#include "core/run_state.h"
#include "store/schema.h"

#include <filesystem>
#include <string_view>

namespace torva::zirezu {

// The chain as the table store sees it: the shop list and the shop directories.
store::Chain lancuch(const std::filesystem::path& korzen);

// The common tables of the root that are missing. False when the program must end.
bool utworz_tabele_wspolne(const std::filesystem::path& korzen);

// The tables of shop `sklep` in `katalog` that are missing; `skrot` for a new header.
bool utworz_tabele_sklepu(const std::filesystem::path& korzen, const std::filesystem::path& katalog,
                          const core::SklepListy& sklep, std::string_view skrot);

}  // namespace torva::zirezu
