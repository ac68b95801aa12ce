// The creators under their routine names: the common tables of the root at
// every start and the tables of one shop directory, with the shop indexing
// that follows a new shop's tables, and the shop's goods sub-directory.
#pragma once

#include <filesystem>
#include <string_view>

#include "store/indexing_screens.h"
#include "store/schema.h"

namespace torva::store {

// Makes every missing common table of the root and upgrades the old ones.
// False when MA or PUNKTY could not be opened: the program must end.
bool DBF_Y(const std::filesystem::path& root, const Chain& chain);

// Makes every missing table of the current shop (place.current_shop_dir)
// with `short_code` in a new header; when a table that calls for it was made
// and `index_after`, the shop is indexed at once (INDE_S(true, false)).
// False when the invoice table was put aside for its upgrade: the program
// must end.
bool DBF_Y_S(const IndexingPlace& place, bool index_after, std::string_view short_code);

// Makes the shop's TOWARY sub-directory with TOWARY\MA and TOWARY\KODY_D
// when missing.
void SPRAWDZ_TOWARY(const std::filesystem::path& shop_dir, const Chain& chain, const Shop& shop);

}  // namespace torva::store
