/*
 * Passes the run state's shop list to the table store. lancuch builds a fresh chain from
 * LISTA_SKLEPOW and the root's shop directories on each call, so every store routine sees the list
 * as it stands at that moment. The other functions create missing common tables, finish
 * interrupted shop rebuilds, and run DBF_Y_S with an indexing place built by miejsce_indeksowania.
 */
#include "programs/zirezu/table_setup.h"

#include "core/shops.h"
#include "exchange/program_dispatch.h"
#include "sales/card_balances.h"
#include "sales/loyalty_points.h"
#include "sales/readout_import.h"

#include "store/creator.h"
#include "store/creators.h"
#include "store/table_setup.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"

namespace torva::zirezu {

store::Chain lancuch(const std::filesystem::path& korzen) {
    store::Chain c;
    for (const auto& s : core::rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    c.shop_directories = store::shop_directories(korzen);
    return c;
}

bool utworz_tabele_wspolne(const std::filesystem::path& korzen) {
    const store::CommonCreation w = store::create_common_tables(korzen, lancuch(korzen));
    if (w.must_end) return false;
    // A PUNKTY made now is filled from the shops' card receipts at once.
    if (w.points_created) sales::POLICZ_PUNKTY();
    return true;
}

store::IndexingPlace miejsce_indeksowania(const std::filesystem::path& korzen) {
    const auto& r = core::rs();
    store::IndexingPlace miejsce;
    miejsce.root = korzen;
    miejsce.chain = lancuch(korzen);
    miejsce.station = r.STACJA;
    miejsce.today = sys::today();
    for (const auto& s : r.LISTA_SKLEPOW) miejsce.shop_names.push_back(s.nazwa);
    miejsce.in_history = sales::linia_wczytana;
    miejsce.after_common = exchange::TWORZ_D_SKLEPU;
    // Switches to the given shop, recounts its cards, then goes back to the shop that was current
    // before, but only when one was (NRMAG above 0). If the switch fails, nothing is recounted.
    miejsce.card_balances = [](const store::Shop& sklep) {
        auto& r = core::rs();
        const int byl = r.NRMAG;
        if (!core::ZMIENNE(sklep.number)) return;
        sales::PRZELICZ_KARTY(true);
        if (byl > 0) core::ZMIENNE(byl);
    };
    // With NRMAG at 0 or below, current_shop and its directory stay default. A NRMAG that matches
    // no listed shop still sets the directory.
    if (r.NRMAG > 0) {
        for (const auto& s : r.LISTA_SKLEPOW)
            if (s.numer == r.NRMAG) miejsce.current_shop = {s.numer, s.skomputeryzowany, s.inny};
        miejsce.current_shop_dir = korzen / ("S_" + std::to_string(r.NRMAG));
    }
    return miejsce;
}

void dokoncz_przebudowy_sklepu(const std::filesystem::path& korzen, const std::filesystem::path& katalog,
                               const core::SklepListy& sklep) {
    // With no shop folder there is nothing to recover.
    if (!sys::file_exists(katalog)) return;
    // A table held elsewhere is finished by a later start or indexing.
    store::recover_rebuilds(katalog, store::Home::Shop, lancuch(korzen),
                            {sklep.numer, sklep.skomputeryzowany, sklep.inny});
}

bool utworz_tabele_sklepu(const std::filesystem::path& korzen, std::string_view skrot) {
    return store::DBF_Y_S(miejsce_indeksowania(korzen), true, skrot);
}

}  // namespace torva::zirezu
