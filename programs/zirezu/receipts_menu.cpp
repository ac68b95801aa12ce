#include "programs/zirezu/receipts_menu.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "programs/zirezu/table_setup.h"
#include "sales/card_balances.h"
#include "stock/recount.h"
#include "store/indexing_screens.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <array>
#include <cctype>
#include <string>

namespace torva::zirezu {

using namespace text::literals;

namespace {

// Per item: the right letter, the routine of the dispatch table with its
// argument and, where the shop is asked here, the chooser's flag list, with
// all shops offered and the routine for all shops where the item has one.
// An item whose routine asks its shop itself (or concerns none) asks here
// nothing. An item without a routine, or whose routine has not joined the
// dispatch table, says so before anything is asked.
struct PozycjaMenu {
    char prawo;
    const char* akcja;
    const char* argument = "";
    int sklep = 0;
    bool wszystkie = false;
    const char* akcja_wszystkie = nullptr;
};
constexpr std::array<PozycjaMenu, 35> kPozycje{{
    {'A', "DOWODY_OD_DOSTAWCOW"},       // 1 supplier documents from a medium
    {'A', "DOKUMENTY_RECZNE", "P"},     // 2 manual registration of receipts (asks its shop)
    {'B', "DOKUMENTY_RECZNE", "R"},     // 3 manual registration of issues (asks its shop)
    {'G', "PRZEG_CEN"},                 // 4 prices of goods across shops
    {'G', "PRZEGL1", "", 1},            // 5 shop goods-card browser
    {'G', "PRZEG_K2"},                  // 6 common goods-base browser
    {'H', "RAPORT", "EKRAN", 1},        // 7 goods report on screen
    {'H', "RAPORT", "DRUK", 1},         // 8 goods report printed
    {'G', "ZAPASY", "", 1},             // 9 changes of stock value
    {'G', "ROTACJA_TOWAROW", "", 1, true, "ROTACJA_GRUPY"},  // 10 goods rotation; all shops: rotation in a group
    {'G', "SPRZED_B"},                  // 11 current sales and stock
    {'G', "PRZEGL5", "C", 1, true, "WARTOSC_DOSTAW"},  // 12 operations in a period; all shops: deliveries
    {'G', "PRZEGL5", "K", 3, true, "WARTOSC_DOSTAW"},  // 13 operations with a contractor; all shops: deliveries
    {'C', "GRUPY"},                     // 14 goods groups
    {'J', nullptr, "", 1},              // 15 (below) stock recount, reindexed, then the cards' balances
    {'C', "KODY_DOSTAWCOW"},            // 16 supplier mapping of a computerised shop (asks its shop)
    {'C', "PRZEG_K2", "PKWIU"},         // 17 the base browser for the PKWiU/CN completion
    {'G', "POLICZ_NADWYZKI", "", 1},    // 18 best-before check
    {'G', "DOWODY_PRZECEN", "1"},       // 19 effects of price reductions
    {'G', "DOWODY_PRZECEN", "2"},       // 20 effects of price changes
    {'G', "DOWODY_PRZECEN", "3"},       // 21 effects of automatic reductions
    {'H', "WYDRUK_ZMIAN_CEN"},          // 22 printout of repricing documents
    {'G', "PO_ILE_KUPUJEMY", "", 3},    // 23 purchase prices
    {'G', "RUCH_OPAKOWAN", "", 1, true, "KAUCJE_W_SKLEPACH"},  // 24 packaging deposits; all shops: deposits in every shop
    {'J', "KONTROLA_DOSTAW"},           // 25 control of delivered quantities over the shops
    {'G', "ZAMOWIENIA"},                // 26 ordering goods (asks its shops)
    {'J', "ZGODNOSC_DOWODOW"},          // 27 document consistency over the shops
    {'J', nullptr, "", 1, true},        // 28 (below) stock recount, reindexing asked
    {'G', "DOST_PROD"},                 // 29 deliveries of one producer
    {'G', "DOLADOWANIA"},               // 30 telephone top-ups of every shop
    {'A', "CENOWKI_Z_KOLEKTORA", "", 2},  // 31 price labels from a data collector
    {'A', "STAN_Z_KOLEKTORA", "", 2},     // 32 stock check with a data collector
    {'H', "WYDR_ZAKLADOWYCH"},          // 33 list of internal codes
    {'H', "POKAZ_KODY_DODATKOWE"},      // 34 list of additional barcodes
    {'L', "P_USTAWIENIA"},              // 35 price promotions
}};

// The shop indexing of the current shop, for the recounts.
store::IndexingPlace miejsce() { return miejsce_indeksowania(sys::resolve_path(".")); }

// 15: the chosen shop indexed, its stock counted again from the turnover and
// then its customer cards' balances (once, after the stock).
void zlicz_i_karty() {
    store::IndexingPlace m = miejsce();
    m.card_balances = nullptr;
    stock::OpcjeZliczania o;
    o.indeksuj = &m;
    o.powiedz_gdy_zgodne = true;
    if (stock::ZLICZ(o)) sales::PRZELICZ_KARTY();
}

// 28: "POPRZEDZIĆ INDEKSOWANIEM [T/N]?" waits for one key: T or N, anything
// else gives the recount up.
std::optional<bool> czy_indeksowac() {
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 20, 12, 59, ro);
    auto& s = console::console().screen();
    const console::Attr a = console::parse_colour("W+/R");
    s.put(10, 22, "POPRZEDZIĆ INDEKSOWANIEM [T/N]?"_mz, a);
    s.put(11, 22, "ESC  REZYGNACJA Z WERYFIKACJI", a);
    console::console().refresh();
    const int k = core::INKEY_TRAP(0);
    core::REST_EK(z);
    if (k == 'T' || k == 't') return true;
    if (k == 'N' || k == 'n') return false;
    return std::nullopt;
}

// 28 for the current shop, or with all shops for every shop of the list
// (Esc pressed between two shops stops), each with its name shown.
void zlicz(bool wszystkie) {
    const auto indeksuj = czy_indeksowac();
    if (!indeksuj) return;
    store::IndexingPlace m = miejsce();
    stock::OpcjeZliczania o;
    if (*indeksuj) o.indeksuj = &m;
    if (!wszystkie) {
        stock::ZLICZ(o);
        return;
    }
    auto& r = core::rs();
    const std::vector<core::SklepTab> sklepy = r.TAB_S;
    o.listy = false;
    for (const auto& s : sklepy) {
        if (console::console().wait_key(0) == console::key::Esc) break;
        if (!core::ZMIENNE(s.numer)) continue;
        r.VEDUV = s.nazwa;
        m = miejsce();
        o.tytul = s.nazwa;
        stock::ZLICZ(o);
    }
}

}  // namespace

void MENU_PRZYCHODY(std::string_view arg) {
    int nr = 0;
    for (char c : arg)
        if (c >= '0' && c <= '9') nr = nr * 10 + (c - '0');
    if (nr < 1 || nr > static_cast<int>(kPozycje.size())) return;
    const PozycjaMenu& p = kPozycje[static_cast<std::size_t>(nr - 1)];
    if (!core::DOPUSCIC(std::string(1, p.prawo))) return;
    const bool wlasna = nr == 15 || nr == 28;
    const Akcja* a = p.akcja && !wlasna ? znajdz_akcje(p.akcja) : nullptr;
    const Akcja* aw = p.akcja_wszystkie && !wlasna ? znajdz_akcje(p.akcja_wszystkie) : nullptr;
    if (!wlasna && !a && !aw) {
        niedostepna();
        return;
    }
    std::string argument = p.argument;
    bool wszystkie = false;
    if (p.sklep) {
        const int n = wybierz_sklep(p.sklep, p.wszystkie);
        if (n == 0) return;
        wszystkie = n == core::kWszystkieSklepy;
        if (!wszystkie) {
            // another shop or a computerised one keeps its own suppliers
            const auto& s = core::rs().TAB_S[static_cast<std::size_t>(n - 1)];
            if (s.inny || s.skomputeryzowany) argument = argument.empty() ? "SKLEP" : argument + " SKLEP";
        }
    }
    if (nr == 15) zlicz_i_karty();
    else if (nr == 28) zlicz(wszystkie);
    else if (wszystkie ? aw : a) (*(wszystkie ? aw : a))(argument);
    else niedostepna();
    // The title line is cleared after the registrations.
    if (nr == 1 || nr == 2) console::console().screen().put(0, 11, std::string(62, ' '), console::parse_colour("W/N"));
}

}  // namespace torva::zirezu
