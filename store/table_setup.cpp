/*
 * Calls the creators under their routine names. DBF_Y and DBF_Y_S turn a creator's must_end into
 * false. DBF_Y_S runs INDE_S only when the caller asks and the creator reports a reindex.
 * SPRAWDZ_TOWARY makes the TOWARY directory, then creates its two tables from their shop specs.
 */
#include "store/table_setup.h"

#include "store/creator.h"
#include "store/creators.h"

namespace torva::store {

bool DBF_Y(const std::filesystem::path& root, const Chain& chain) {
    return !create_common_tables(root, chain).must_end;
}

bool DBF_Y_S(const IndexingPlace& place, bool index_after, std::string_view short_code) {
    ShopCreation made =
        create_shop_tables(place.root, place.current_shop_dir, place.chain, place.current_shop, short_code);
    if (made.must_end) return false;
    if (index_after && made.reindex) INDE_S(place, true, false);
    return true;
}

void SPRAWDZ_TOWARY(const std::filesystem::path& shop_dir, const Chain& chain, const Shop& shop) {
    std::filesystem::create_directories(shop_dir / "TOWARY");
    for (const char* name : {"TOWARY/MA", "TOWARY/KODY_D"}) {
        // A name with no shop spec is skipped silently.
        if (const TableSpec* spec = find_table(Home::Shop, name)) create_table(shop_dir, *spec, chain, shop);
    }
}

}  // namespace torva::store
