/*
 * Lets the operator pick a defined promotion and whether to start or end it, then gathers the
 * goods codes and prices to apply. KTORY_AUTOMAT needs the P_USTAW and P_KODY tables open under
 * those aliases. On any cancel, or when those tables are missing, it returns Automat as
 * default-constructed.
 */
#include "stock/promotion_feed.h"

#include "catalogue/promotions.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::stock {

using namespace torva::text::literals;
using catalogue::pole;
using core::ALLTRIM;
using core::Decimal;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// The list handler of the promotions: Enter chooses, Esc and F10 cancel.
int OBS_KTORY_AUTOMAT(int tryb, int item, int row) {
    // With no item in the list, the chooser is told to leave. Every other state goes to the shared
    // choose-or-exit handler.
    if (tryb == console::chooser::NoItem) return console::chooser::Leave;
    return core::wybor_albo_wyjscie(tryb, item, row);
}

// Start (1) or end (2) of the chosen promotion; 0 when cancelled.
int START_AUTOMATU() {
    core::SavedArea pod = core::PODPO(
        T("Wybierz, czy wykonujesz rozpoczęcie promocji, czy jej koniec, F10- Rezygnacja"_mz), true, true);
    int w = core::maly_wybor(T("CO WYKONAĆ ?"_mz), {T(" START PROMOCJI  "_mz), T(" KONIEC PROMOCJI "_mz)});
    core::REST_EK(pod);
    return w;
}

}  // namespace

// Delegates entirely to the catalogue's P_BAZY.
bool przygotuj_promocje() { return catalogue::P_BAZY(); }

Automat KTORY_AUTOMAT() {
    Automat wynik;
    auto& o = core::obszary();
    xbase::Table* ustaw = o.table("P_USTAW");
    xbase::Table* kody = o.table("P_KODY");
    if (!ustaw || !kody) return wynik;
    std::vector<std::string> nazwy, numery;
    ustaw->set_order(0);
    for (ustaw->go_top(); !ustaw->eof(); ustaw->skip()) {
        // Promotions marked * in BLOKADA are not offered.
        if (pole(*ustaw, "BLOKADA") == "*") continue;
        nazwy.push_back(" " + core::pad_right(pole(*ustaw, "NAZWA"), 30) + " ");
        // Kept in step with nazwy, so the chooser's 1-based answer indexes the promotion's number.
        numery.push_back(pole(*ustaw, "NUMER"));
    }
    if (nazwy.empty()) {
        core::KOMUNIK({T("BRAK ZDEFINIOWANYCH PROMOCJI !"_mz)});
        return wynik;
    }
    auto& s = console::console().screen();
    // At most 10 rows are shown. For example, 3 promotions give bottom = 7 + 3 + 3 = 13, with the
    // list on rows 10 to 12.
    const int wiersze = std::min<int>(static_cast<int>(nazwy.size()), 10);
    const int top = 7, left = 22, bottom = top + wiersze + 3, right = left + 33;
    core::SavedArea zapis = core::SAVE_EK(top, left, bottom + 1, right + 2);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(top, left, bottom, right, ro);
    s.put(top + 1, left + 4, T("KTÓRĄ PROMOCJĘ WYKONAĆ ?"_mz), console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(T("Wskaż promocję do wykonania, F10 - Rezygnacja"_mz), true, true);
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = OBS_KTORY_AUTOMAT;
    const int wybor = console::list_chooser({top + 3, left + 1, top + 2 + wiersze, right - 1}, nazwy, lo);
    core::REST_EK(pod);
    if (wybor == 0) {
        core::REST_EK(zapis);
        return wynik;
    }
    const int co = START_AUTOMATU();
    core::REST_EK(zapis);
    if (co == 0) return wynik;
    // 1 means start. Any other non-zero answer means end.
    wynik.start = co == 1;
    const std::string numer = numery[static_cast<std::size_t>(wybor - 1)];
    const std::string kolumna = "CENA_D" + std::to_string(core::rs().NRMAG);
    // A start uses the new price CENA_N. An end uses this shop's column, e.g. CENA_D3 for shop 3,
    // and a shop with no such column gets the result with no items.
    const int f_cena = wynik.start ? kody->field_or_throw("CENA_N") : kody->field_index(kolumna);
    if (f_cena < 0) return wynik;
    kody->set_order("NUMER");
    if (kody->seek(numer, false, true))
        for (; !kody->eof() && pole(*kody, "NUMER") == numer; kody->skip()) {
            // Code rows marked * in STER are skipped. Each kept item carries its record number
            // along with its code and price.
            if (pole(*kody, "STER") == "*") continue;
            wynik.pozycje.push_back({ALLTRIM(pole(*kody, "KOD")), Decimal::from_field(*kody, f_cena), kody->recno()});
        }
    return wynik;
}

}  // namespace torva::stock
