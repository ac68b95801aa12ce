/*
 * Lists the groups of the table open as GRUPY in an XCHOICE window, keeps that table's record
 * following the highlight through a registered PO_GRUPACH routine, and leaves GRUPY on the group
 * the operator chooses. The rows are built once. A map from each row's three-character number
 * prefix to its record number links list positions back to the table, so two records with the same
 * prefix map to the later one. When a range is wanted, the MA cards are scoped to the chosen
 * group, and an empty group sends the operator back to the list.
 */
#include "catalogue/group_chooser.h"

#include "console/console.h"
#include "console/routines.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torva::catalogue {

using namespace text::literals;

namespace {

// Separator placed between the columns of every row.
const std::string kKreska = std::string("│"_mz);

// The last column: "■■" exempt, "──" rate 0, else 100 less the rate.
std::string znak_stawki(std::string_view vat) {
    const std::string v = core::ALLTRIM(vat);
    if (v == "ZW" || v == "zw") return std::string("■■"_mz);
    int stawka = 0;
    for (char c : v) {
        // Any character other than a digit (after the exempt check) gives blanks; for example,
        // "23" gives "77", "5" gives "95" and "0" gives the dash pair.
        if (c < '0' || c > '9') return "  ";
        stawka = stawka * 10 + (c - '0');
    }
    // Blank VAT is checked after the loop, so an empty rate also shows blanks.
    if (v.empty()) return "  ";
    if (stawka == 0) return std::string("──"_mz);
    return core::pad_left(std::to_string(100 - stawka), 2);
}

}  // namespace

bool G_STATYSTYCZNA(bool bez_zakresu) {
    auto& o = core::obszary();
    xbase::Table* g = o.table("GRUPY");
    if (!g) {
        // The caller's selected area is restored after the open, so opening GRUPY does not move
        // the caller's work area.
        const int byl = o.selected();
        o.select(0);
        core::OpcjeOtwarcia op;
        op.alias = "GRUPY";
        const bool ok = core::OTWORZ_DBF("GRUPY", true, 5, op);
        o.select(byl);
        if (!ok) return false;
        g = o.table("GRUPY");
    }
    const int fn = g->field_or_throw("NUMER"), fp = g->field_or_throw("PELNA_NAZ"), fv = g->field_or_throw("VAT"),
              fs = g->field_or_throw("STER");
    // Each row names its group by number: the record behind every row.
    std::vector<std::string> wiersze;
    std::map<std::string, std::uint32_t> rekord;
    // Record order is used, so every group is read once regardless of any active tag.
    g->set_order(0);
    for (g->go_top(); !g->eof(); g->skip()) {
        std::string w = core::pad_left(core::ALLTRIM(g->raw(fn)), 3) + kKreska + core::pad_right(g->text(fp), 24) +
                        kKreska + core::pad_left(core::ALLTRIM(g->raw(fv)), 2) + kKreska +
                        core::pad_right(g->raw(fs), 1) + kKreska + znak_stawki(g->raw(fv));
        // The key is the row's first three characters, that is, the number right-aligned in 3.
        rekord[w.substr(0, 3)] = g->recno();
        wiersze.push_back(std::move(w));
    }
    // With no groups the function returns false before saving or drawing anything.
    if (wiersze.empty()) return false;
    // PO_GRUPACH: the groups table follows the highlight.
    struct Wyrejestruj {
        // The destructor unregisters the routine on every way out, so the lambda, which holds
        // references to locals, cannot outlive them.
        ~Wyrejestruj() { console::unregister_routine<std::optional<int>(core::XchoiceState&)>("PO_GRUPACH"); }
    } wyrejestruj;
    console::register_routine<std::optional<int>(core::XchoiceState&)>(
        "PO_GRUPACH", [&](core::XchoiceState& st) -> std::optional<int> {
            // position is 1-based into the rows currently shown; an out-of-range position leaves
            // GRUPY where it is.
            if (st.rows && st.position >= 1 && st.position <= static_cast<std::int64_t>(st.rows->size())) {
                auto it = rekord.find((*st.rows)[static_cast<std::size_t>(st.position - 1)].substr(0, 3));
                if (it != rekord.end()) g->go(it->second);
            }
            return std::nullopt;
        });
    core::XchoiceOptions xo;
    xo.user_function = "PO_GRUPACH";
    xo.enter_selects = true;
    xo.colour = "W+/B";
    xo.highlight = "N/W";
    // By name first; the arrows change to the number order and back.
    xo.sort_list = {core::SortSpec{std::string("-2")}, core::SortSpec{-1}};
    // The first list is sorted on everything after the first four characters, that is, from the
    // name onward; the stable sort keeps record order among equal names.
    std::stable_sort(wiersze.begin(), wiersze.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(4) < b.substr(4); });
    core::SavedArea zapis = core::SAVE_EK(3, 19, 22, 60);
    core::SavedArea pod = core::PODPO(std::string("ENTER:Akceptacja grupy :"_mz) + core::XCHR(26) +
                                          std::string(":Przesuń w  prawo :"_mz) + core::XCHR(27) +
                                          std::string(":Przesuń w lewo :F10:Koniec i powrót"_mz),
                                      true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(4, 20, 20, 57, ro);
    bool wybrana = false;
    for (;;) {
        // A result of 0 or less means the chooser was left without a choice.
        const std::int64_t nr = core::XCHOICE(5, 21, 19, 56, wiersze, xo);
        if (nr <= 0) break;
        auto it = rekord.find(wiersze[static_cast<std::size_t>(nr - 1)].substr(0, 3));
        if (it == rekord.end()) break;
        g->go(it->second);
        // The next round opens on the same row, for example after a group is refused.
        xo.start = nr;
        if (bez_zakresu) {
            wybrana = true;
            break;
        }
        xbase::Table* ma = o.table("MA");
        // With no MA open there is nothing to scope, so the group is accepted as it is.
        if (!ma) {
            wybrana = true;
            break;
        }
        const auto& r = core::rs();
        ma->set_order(r.INNY_SKLEP && !r.WG_GRUP.empty() ? r.WG_GRUP : std::string("WG_GRUP"));
        const std::string numer(g->raw(fn));
        // Both scope bounds are the raw number text, so only cards whose tag key equals it exactly
        // fall inside.
        ma->set_scope(xbase::Value::of_text(numer), xbase::Value::of_text(numer));
        ma->go_top();
        if (!ma->eof()) {
            wybrana = true;
            break;
        }
        // The scope is removed before the message, so a refused group leaves MA unscoped for the
        // next try.
        ma->clear_scope();
        core::KOMUNIK({"Brak kartotek w tej grupie", "towarowej"});
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return wybrana;
}

}  // namespace torva::catalogue
