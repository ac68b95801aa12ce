#include "programs/zirezu/table_setup.h"

#include "store/creator.h"

namespace torva::zirezu {

store::Chain lancuch(const std::filesystem::path& korzen) {
    store::Chain c;
    for (const auto& s : core::rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    c.shop_directories = store::shop_directories(korzen);
    return c;
}

bool utworz_tabele_wspolne(const std::filesystem::path& korzen) {
    store::Chain c = lancuch(korzen);
    for (const auto& t : store::all_tables())
        if (t.home == store::Home::Root && t.created_by == store::Creator::CommonCreator)
            store::create_table(korzen, t, c);
    return true;
}

bool utworz_tabele_sklepu(const std::filesystem::path& korzen, const std::filesystem::path& katalog,
                          const core::SklepListy& sklep, std::string_view skrot) {
    store::Chain c = lancuch(korzen);
    store::Shop s{sklep.numer, sklep.skomputeryzowany, sklep.inny};
    for (const auto& t : store::all_tables()) {
        if (t.home != store::Home::Shop || !store::applies(t.shops, s)) continue;
        if (t.created_by != store::Creator::ShopCreator && t.created_by != store::Creator::CardTables) continue;
        if (!t.subdir.empty()) std::filesystem::create_directories(katalog / std::string(t.subdir));
        store::create_table(katalog, t, c, s, skrot);
    }
    return true;
}

}  // namespace torva::zirezu
