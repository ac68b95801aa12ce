#include "programs/zirezu/table_setup.h"

#include "store/creator.h"
#include "store/creators.h"

namespace torva::zirezu {

store::Chain lancuch(const std::filesystem::path& korzen) {
    store::Chain c;
    for (const auto& s : core::rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    c.shop_directories = store::shop_directories(korzen);
    return c;
}

bool utworz_tabele_wspolne(const std::filesystem::path& korzen) {
    return !store::create_common_tables(korzen, lancuch(korzen)).must_end;
}

bool utworz_tabele_sklepu(const std::filesystem::path& korzen, const std::filesystem::path& katalog,
                          const core::SklepListy& sklep, std::string_view skrot) {
    store::Shop s{sklep.numer, sklep.skomputeryzowany, sklep.inny};
    return !store::create_shop_tables(korzen, katalog, lancuch(korzen), s, skrot).must_end;
}

}  // namespace torva::zirezu
