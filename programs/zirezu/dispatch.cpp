/*
 * Keeps one name-keyed table of menu routines and fills it at start. tabela holds a single map for
 * the life of the program. zarejestruj_akcje adds or replaces an entry, wyrejestruj_akcje drops
 * one, and znajdz_akcje returns a pointer into the map, or null for an unknown name.
 * zarejestruj_akcje_programu registers the program's own routines and lets each subsystem add its
 * entries through a callback that forwards to zarejestruj_akcje. It also wires the services that
 * subsystems call on each other. A later registration under a name already present replaces the
 * earlier routine, so the order of these calls decides which one stays.
 */
#include "programs/zirezu/dispatch.h"

#include "catalogue/common_base.h"
#include "catalogue/menu_actions.h"
#include "catalogue/shop_browser.h"
#include "core/chain_switches.h"
#include "core/crash_list.h"
#include "core/diary.h"
#include "core/internet_option.h"
#include "core/password_journal.h"
#include "core/printer_settings.h"
#include "core/program_versions.h"
#include "core/rights_editor.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/unavailable.h"
#include "core/update_check.h"
#include "core/shops.h"
#include "devices/actions.h"
#include "devices/goods_removal.h"
#include "exchange/menu_actions.h"
#include "invoicing/menu_actions.h"
#include "purchasing/group_rotation.h"
#include "purchasing/menu_actions.h"
#include "purchasing/rotation.h"
#include "sales/menu_actions.h"
#include "programs/zirezu/receipts_menu.h"
#include "sales/shop_sales.h"
#include "programs/zirezu/table_setup.h"
#include "stock/card_producers.h"
#include "stock/margin_analyses.h"
#include "stock/menu_actions.h"
#include "stock/price_buffer.h"
#include "stock/analysis_kit.h"
#include "stock/recount.h"
#include "stock/rotation_analysis.h"
#include "statistics/data_range.h"
#include "statistics/fiscal_reports.h"
#include "statistics/menu_actions.h"
#include "statistics/passive_goods.h"
#include "store/backups.h"
#include "store/card_purge.h"
#include "store/holiday_notebook.h"
#include "store/indexing_screens.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "programs/zirezu/sibling_data.h"
#include "programs/zirezu/small_screens.h"

#include <map>

namespace torva::zirezu {

using namespace torva::text::literals;

namespace {
// A function-local static is built on first use, whatever order static initialisation runs in.
// std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Akcja, std::less<>>& tabela() {
    static std::map<std::string, Akcja, std::less<>> t;
    return t;
}
// The stock recount that the shop indexing offers: the shop made current for
// it, the cards that repeat a code kept and logged (nobody is asked), and the
// shop that was current before selected again.
void przelicz_stany_po_indeksowaniu(const store::Shop& sklep) {
    // byl records the shop that was current before the switch, so it can be selected again after
    // the recount.
    auto& r = core::rs();
    const int byl = r.NRMAG;
    // When ZMIENNE returns false there is no recount and no reselection.
    if (!core::ZMIENNE(sklep.number)) return;
    stock::OpcjeZliczania o;
    o.listy = false;
    stock::ZLICZ(o);
    // Only a positive previous number is selected again. For example, with shop 3 current and shop
    // 7 indexed, the calls run ZMIENNE(7), ZLICZ, then ZMIENNE(3). With 0 before, shop 7 stays
    // current.
    if (byl > 0) core::ZMIENNE(byl);
}

}  // namespace

// operator[] creates the entry or overwrites it in place, so registering "INFO" twice keeps the
// second routine.
void zarejestruj_akcje(std::string_view nazwa, Akcja akcja) { tabela()[std::string(nazwa)] = std::move(akcja); }
void wyrejestruj_akcje(std::string_view nazwa) {
    // Removing a name that was never registered does nothing.
    auto it = tabela().find(nazwa);
    if (it != tabela().end()) tabela().erase(it);
}
void niedostepna() { core::FUNKCJA_NIEDOSTEPNA(); }

// The pointer addresses the map's own node. It stays usable until that name is removed with
// wyrejestruj_akcje.
const Akcja* znajdz_akcje(std::string_view nazwa) {
    auto it = tabela().find(nazwa);
    return it == tabela().end() ? nullptr : &it->second;
}

// The routines of the program. Each subsystem adds its entries here, under
// the name that the menus give the item.
void zarejestruj_akcje_programu() {
    zarejestruj_akcje("JAKA_MARZA", [](std::string_view) { JAKA_MARZA(); });
    zarejestruj_akcje("LOKALIZUJ", [](std::string_view) { LOKALIZUJ(); });
    zarejestruj_akcje("JAKIE_SKROTY", [](std::string_view) { JAKIE_SKROTY(); });
    zarejestruj_akcje("DATY_INWENTARYZACJI", [](std::string_view) { DATY_INWENTARYZACJI(); });
    zarejestruj_akcje("PROCES_I", [](std::string_view) { PROCES_I(); });
    zarejestruj_akcje("KOLBAN_X", [](std::string_view) { KOLBAN_X(); });
    zarejestruj_akcje("INDE_S", [](std::string_view) {
        store::IndexingPlace miejsce = miejsce_indeksowania(sys::resolve_path("."));
        // The recount hook makes the recount offered after indexing go through
        // przelicz_stany_po_indeksowaniu. That recount keeps the previous shop current afterwards.
        miejsce.recount = przelicz_stany_po_indeksowaniu;
        store::INDE_S(miejsce, true, true);
    });
    // TERMINY gets true for any non-empty menu argument, whatever its text.
    zarejestruj_akcje("TERMINY", [](std::string_view arg) { core::TERMINY(!arg.empty()); });
    zarejestruj_akcje("INFO", [](std::string_view) { store::INFO(); });
    zarejestruj_akcje("LIKWIDUJ_KARTY", [](std::string_view) {
        store::LIKWIDUJ_KARTY(miejsce_indeksowania(sys::resolve_path(".")));
    });
    zarejestruj_akcje("CZYSC_MA", [](std::string_view) { catalogue::CZYSC_MA(miejsce_indeksowania(sys::resolve_path("."))); });
    // The removal of unused goods from the registers indexes the current shop first.
    zarejestruj_akcje("KASUJ_W_KASACH", [](std::string_view) {
        // The callback reports success only when INDE_S left busy_table empty and left cleared. A
        // single busy table makes it false.
        devices::KASUJ_W_KASACH([] {
            store::IndexingPlace miejsce = miejsce_indeksowania(sys::resolve_path("."));
            store::IndeS w = store::INDE_S(miejsce, false, false, true);
            return w.busy_table.empty() && !w.left;
        });
    });
    zarejestruj_akcje("ODTWORZ_KOPIE", [](std::string_view) {
        store::ODTWORZ_KOPIE([] {
            store::IndexingPlace miejsce = miejsce_indeksowania(sys::resolve_path("."));
            store::INDE_S(miejsce, false, true);
        });
    });
    zarejestruj_akcje("KOPIUJ_NA_DYSK", [](std::string_view) { store::KOPIUJ_NA_DYSK(); });
    zarejestruj_akcje("CZAS_HISTORII", [](std::string_view) { store::CZAS_HISTORII(); });
    zarejestruj_akcje("KOPIE_DANYCH", [](std::string_view) { store::KOPIE_DANYCH(); });
    zarejestruj_akcje("CZY_JEST_INTERNET", [](std::string_view) { core::CZY_JEST_INTERNET(core::rs().FIRMA); });
    zarejestruj_akcje("WERSJE_NA_SKLEPIE", [](std::string_view) { core::WERSJE_NA_SKLEPIE(); });
    zarejestruj_akcje("SPRAWDZ_WERSJE", [](std::string_view) { core::SPRAWDZ_WERSJE("TORVA", core::rs().WERSJA_TORVAU); });
    zarejestruj_akcje("ZMIEN_PO", [](std::string_view) { core::ZMIEN_PO(801); });
    zarejestruj_akcje("ZMIEN_TR", [](std::string_view) {
        core::ZMIEN_TR(802);
        auto& r = core::rs();
        // When XDOS_WIN is 2, both row counts come from II_WW. Otherwise both are set to 60.
        r.I_WIERSZY = r.XDOS_WIN == 2 ? r.II_WW : std::array<int, 2>{60, 60};
        // A character printer: how its price labels go.
        if (r.XDOS_WIN != 2) statistics::JAK_CENOWKI();
    });
    zarejestruj_akcje("JAK_ZAMAWIAC", [](std::string_view) { core::JAK_ZAMAWIAC(); });
    zarejestruj_akcje("ZIREZU_OPERATORA", [](std::string_view) { core::ZIREZU_OPERATORA(); });
    zarejestruj_akcje("WYLECIAL", [](std::string_view) { core::WYLECIAL(); });
    zarejestruj_akcje("KTO_UPRAWNIONY", [](std::string_view) { core::KTO_UPRAWNIONY(); });
    zarejestruj_akcje("POKAZ_ZMIANY_OPERATOROW", [](std::string_view) { core::POKAZ_ZMIANY_OPERATOROW(); });
    // Subsystem registrars get a callback rather than the table. Each lambda only forwards to
    // zarejestruj_akcje, so every entry lands in the same map under the name the subsystem chose.
    stock::zarejestruj_akcje([](std::string_view nazwa, core::AkcjaMenu akcja) { zarejestruj_akcje(nazwa, std::move(akcja)); });
    // The stock analyses ask their range through the statistics' question.
    stock::ustaw_zakres_danych([] { return statistics::ZAKRES_DANYCH(); });
    devices::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    catalogue::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    // The shop browser's calls into purchasing and stock.
    catalogue::UslugiPrzegladu u;
    // The browser's day count comes from the ordering settings that ZAMOW_QL reads.
    u.dni_sprzedazy = [] { return purchasing::ZAMOW_QL().dni; };
    u.sprzedaz = [](xbase::Table& ob, std::string_view kod, sys::Date data, int dni) {
        const auto w = purchasing::sprzedaz_w_oknie(ob, kod, data, dni);
        // Only the days with stock and the quantity sold pass from the purchasing result into the
        // catalogue's own type.
        return catalogue::OknoSprzedazy{w.dni_ze_stanem, w.sprzedano};
    };
    u.producent = [](bool tylko_zwroc) { return stock::WSKAZ_PRODUCENTA(tylko_zwroc); };
    u.inne_kody = [] { stock::INNE_KODY(); };
    // When the price buffer cannot be opened the answer is true (prices blocked), and
    // BLOKOWAC_ZMIANE_CEN is never called because || short-circuits.
    u.blokada_cen = [] { return !stock::OTWORZ_BUFOR() || stock::BLOKOWAC_ZMIANE_CEN(true, true); };
    u.analiza_marzy = [] { stock::POZA_MARZA(); };
    u.bez_sprzedazy = [] { statistics::BEZ_SPRZEDAZY(); };
    // The filled set of services is moved into the catalogue. Setting it again would replace the
    // whole set.
    catalogue::ustaw_uslugi_przegladu(std::move(u));
    // A plain function can be registered directly because Akcja is built from it.
    zarejestruj_akcje("MENU_PRZYCHODY", MENU_PRZYCHODY);
    // The rotation of a group in every shop takes each shop's from stock.
    purchasing::ustaw_rotacje_sklepu(stock::rotacja_grupy_sklepu);
    purchasing::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    sales::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    invoicing::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    statistics::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    exchange::zarejestruj_akcje([](std::string_view nazwa, Akcja a) { zarejestruj_akcje(nazwa, std::move(a)); });
    // The shop sales routine offers the current shop's indexing when the
    // history's index stays missing.
    sales::ustaw_indeksowanie_sklepu([] {
        store::IndexingPlace miejsce = miejsce_indeksowania(sys::resolve_path("."));
        miejsce.recount = przelicz_stany_po_indeksowaniu;
        // This uses the same place and recount hook as the INDE_S menu entry, but with the flags
        // false, false, true, the ones the register removal's indexing also passes.
        store::INDE_S(miejsce, false, false, true);
    });
}

}  // namespace torva::zirezu
