#include "programs/zirezu/receipts_menu.h"

#include "core/rights.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/table_setup.h"
#include "sales/card_balances.h"
#include "stock/recount.h"
#include "store/indexing_screens.h"
#include "sys/files.h"

#include <array>
#include <string>

namespace torva::zirezu {

int wybierz_sklep(int maska, bool wszystkie);  // menus.h (whose Pozycja is another)

namespace {

// Per item: the right letter and, for the items that ask no shop, the
// routine of the dispatch table with its argument.
struct Pozycja {
    char prawo;
    const char* akcja;
    const char* argument;
};
constexpr std::array<Pozycja, 35> kPozycje{{
    {'A', nullptr, ""}, {'A', nullptr, ""}, {'B', nullptr, ""},
    {'G', "PRZEG_CEN", ""},       // 4 prices of goods across shops
    {'G', nullptr, ""},           // 5 shop goods-card browser (asks a shop)
    {'G', "PRZEG_K2", ""},        // 6 common goods-base browser
    {'H', nullptr, ""}, {'H', nullptr, ""}, {'G', nullptr, ""}, {'G', nullptr, ""},
    {'G', "SPRZED_B", ""},        // 11 current sales and stock
    {'G', nullptr, ""}, {'G', nullptr, ""}, {'C', nullptr, ""}, {'J', nullptr, ""}, {'C', nullptr, ""},
    {'C', "PRZEG_K2", "PKWIU"},   // 17 the same browser for the PKWiU/CN completion
    {'G', nullptr, ""},           // 18 best-before check (asks a shop)
    {'G', nullptr, ""}, {'G', nullptr, ""}, {'G', nullptr, ""}, {'H', nullptr, ""}, {'G', nullptr, ""},
    {'G', nullptr, ""}, {'J', nullptr, ""}, {'G', nullptr, ""}, {'J', nullptr, ""}, {'J', nullptr, ""},
    {'G', nullptr, ""}, {'G', nullptr, ""}, {'A', nullptr, ""}, {'A', nullptr, ""}, {'H', nullptr, ""},
    {'H', "POKAZ_KODY_DODATKOWE", ""},  // 34 list of additional barcodes
    {'L', "P_USTAWIENIA", ""},    // 35 price promotions
}};

// 15: the chosen shop indexed, its stock counted again from the turnover and
// then its customer cards' running points (once, after the stock).
void weryfikacja_stanow_i_kart() {
    if (wybierz_sklep(1, false) == 0) return;
    store::IndexingPlace miejsce = miejsce_indeksowania(sys::resolve_path("."));
    miejsce.card_balances = nullptr;
    stock::OpcjeZliczania o;
    o.indeksuj = &miejsce;
    if (stock::ZLICZ(o)) sales::PRZELICZ_KARTY();
}

}  // namespace

void MENU_PRZYCHODY(std::string_view arg) {
    int nr = 0;
    for (char c : arg)
        if (c >= '0' && c <= '9') nr = nr * 10 + (c - '0');
    if (nr < 1 || nr > static_cast<int>(kPozycje.size())) return;
    const Pozycja& p = kPozycje[static_cast<std::size_t>(nr - 1)];
    if (!core::DOPUSCIC(std::string(1, p.prawo))) return;
    if (nr == 15) {
        weryfikacja_stanow_i_kart();
        return;
    }
    const Akcja* a = p.akcja ? znajdz_akcje(p.akcja) : nullptr;
    if (!a) {
        niedostepna();
        return;
    }
    (*a)(p.argument);
}

}  // namespace torva::zirezu
