/*
 * Asks whether to summarise by goods groups or by suppliers, then opens the matching table of the
 * current shop. Rows that are not deleted and have a non-blank key become list entries sorted by
 * name. For groups, rows that give the same klucz_numeru(k, 3) appear only once. The user picks
 * one entry with Enter or all of them with F2. The result holds the menu choice (1 for groups,
 * otherwise suppliers) and the chosen entries, or nothing when the user backs out.
 */
#include "statistics/data_range.h"

#include "statistics/report_kit.h"

#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <unordered_set>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;

std::optional<catalogue::ZakresDanych> ZAKRES_DANYCH() {
    const int uklad = stock::male_menu(6, 30, "   ZESTAWIENIE", {S(" WG GRUP TOWARÓW "_mz), S(" WG DOSTAWCÓW    "_mz)});
    // A menu result of 0 ends the question with nothing.
    if (uklad == 0) return std::nullopt;
    TabeleRaportu tab;
    const bool grupy = uklad == 1;
    xbase::Table* t = grupy ? tab.otworz(core::GR_ROZNICE() + "GRUPY", "Z_GRUPY", false)
                            : tab.otworz(core::ROZNICE() + "DOSTAWCA", "Z_DOSTAWCA", false);
    if (!t) return std::nullopt;
    const int f_klucz = t->field_or_throw(grupy ? "NUMER" : "SKROT");
    const int f_nazwa = t->field_or_throw(grupy ? "PELNA_NAZ" : "NAZWA");
    std::vector<catalogue::PozycjaZakresu> pozycje;
    // One number in several forms in the group register is one group, named
    // by its first record.
    std::unordered_set<std::string> numery;
    // The walk runs in index order 0, so for a repeated group number the entry kept is the first
    // record in that order.
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        const std::string k = t->text(f_klucz);
        if (core::ALLTRIM(k).empty()) continue;
        if (grupy && !numery.insert(core::klucz_numeru(k, 3)).second) continue;
        pozycje.push_back({k, t->text(f_nazwa)});
    }
    // The sort is stable, so entries with equal names keep the order they were read in.
    std::stable_sort(pozycje.begin(), pozycje.end(),
                     [](const auto& a, const auto& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> wiersze;
    for (const auto& p : pozycje) wiersze.push_back(core::pad_right(p.nazwa, 24));
    const std::string podpowiedz =
        grupy ? S("ENTER:Tylko ta grupa towarów :F2:Wszystkie grupy towarów :F10:Rezygnacja i powrót"_mz)
              : S("ENTER:Towary tego dostawcy   :F2:Wszyscy dostawcy     :F10:Rezygnacja i powrót"_mz);
    // U_CO: Enter one, F2 all.
    const stock::WyborListy w =
        stock::lista(8, 26, 20, 53, grupy ? S("Grupa towarów"_mz) : S("Dostawca"), wiersze, podpowiedz, {key::F2});
    // A position of 0 without F2 means no row was taken, so nothing is returned.
    if (w.klawisz != key::F2 && w.pozycja == 0) return std::nullopt;
    catalogue::ZakresDanych z;
    z.uklad = uklad;
    z.wszystkie = w.klawisz == key::F2;
    if (z.wszystkie) z.pozycje = std::move(pozycje);
    else z.pozycje = {pozycje[static_cast<std::size_t>(w.pozycja - 1)]};
    return z;
}

}  // namespace torva::statistics
