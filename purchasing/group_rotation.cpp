/*
 * Reports one goods group's rotation across every shop. The user picks a period and then a group
 * from the common GRUPY table. For each shop whose own groups hold that number, the calculator set
 * through ustaw_rotacje_sklepu returns sales, stock and rotation, which are added into running
 * totals and listed one row per shop. The calculator lives in a function-local static and must be
 * set before ROTACJA_GRUPY runs, or the item is reported unavailable. Groups are matched by number
 * with core::ten_sam_numer, so a shop may name the same group differently. The list can be
 * re-sorted by column, and Enter opens the shop's card list when the calculator supplied one.
 */
#include "purchasing/group_rotation.h"

#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "purchasing/chain_screens.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
using catalogue::pole;

namespace {

// Copies a string_view, such as a converted literal, into an owned std::string.
std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// The one calculator shared by ustaw_rotacje_sklepu and ROTACJA_GRUPY. Being a function-local
// static, it exists on first use and starts empty, and ROTACJA_GRUPY treats empty as unavailable.
RotacjaSklepu& rotacja_sklepu() {
    static RotacjaSklepu r;
    return r;
}

// Uses the program's date form when core::STOD can read the text, else shows the raw text
// unchanged.
std::string data_pokaz(const sys::Date& d) {
    if (auto c = core::STOD(d.text())) return core::data_tekst(*c);
    return d.text();
}

// The groups of table `plik` (NUMER as stored, full name) in record order,
// deleted and numberless records left out; nothing when it cannot be opened.
// The table is small and read whole: a shop's own may come without an index.
std::optional<std::vector<std::pair<std::string, std::string>>> grupy_z(const std::string& plik) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "GRUPY_R";
    if (!core::OTWORZ_DBF(plik, true, 5, op)) return std::nullopt;
    xbase::Table& g = *o.table("GRUPY_R");
    // One number in several forms is one group, named by its first record.
    std::vector<std::pair<std::string, std::string>> w;
    // Natural record order, so the first record carrying a number decides the name kept for it.
    g.set_order(0);
    for (g.go_top(); !g.eof(); g.skip()) {
        const std::string n = pole(g, "NUMER");
        if (g.deleted() || core::ALLTRIM(n).empty()) continue;
        // Each new number is compared with every number kept so far, so the work grows with the
        // square of the group count.
        if (std::none_of(w.begin(), w.end(), [&](const auto& x) { return core::ten_sam_numer(x.first, n); }))
            w.emplace_back(n, pole(g, "PELNA_NAZ"));
    }
    // Closed before returning, because the alias GRUPY_R is opened again for each shop's table.
    o.close();
    return w;
}

// The name of group `numer` in the groups table `plik`; nothing when the
// table does not hold it (or cannot be opened).
std::optional<std::string> nazwa_grupy(const std::string& plik, const std::string& numer) {
    // Reads the whole table on every lookup; ROTACJA_GRUPY calls this once per shop.
    const auto grupy = grupy_z(plik);
    if (!grupy) return std::nullopt;
    for (const auto& [n, nazwa] : *grupy)
        if (core::ten_sam_numer(n, numer)) return nazwa;
    return std::nullopt;
}

// The groups table of a shop: its own when the shop is computerised and has
// one, else the common one.
std::string grupy_sklepu(const core::SklepTab& s) {
    // Returns the name without extension, the form in which the common table is passed as "GRUPY".
    if (s.skomputeryzowany && sys::file_exists(sys::resolve_path(s.katalog + "GRUPY.DBF"))) return s.katalog + "GRUPY";
    return "GRUPY";
}

// One totals line: sales, stock, and days of stock = stock × days / sales to one decimal. For
// example, stock 500 over 30 days with sales 1500 gives 500·30/1500 = 10.0.
std::string sumy(Decimal sprzedaz, Decimal zapas, Decimal dni) {
    return sprzedaz.str(13, 2) + kKreska + zapas.str(13, 2) + kKreska + Decimal::divide(zapas * dni, sprzedaz, 1).str(8, 1);
}

}  // namespace

void ustaw_rotacje_sklepu(RotacjaSklepu rotacja) { rotacja_sklepu() = std::move(rotacja); }

void ROTACJA_GRUPY() {
    auto& r = core::rs();
    if (!rotacja_sklepu()) {
        core::FUNKCJA_NIEDOSTEPNA();
        return;
    }
    // Built from the current shop number before the loop below switches shops with ZMIENNE.
    PowrotDoSklepu powrot{r.NRMAG};
    // The whole screen is saved so that every exit path can restore it with REST_EK.
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" ROTACJA TOWARÓW "_mz));
    std::string od_t, do_t;
    if (!okres(3, od_t, do_t)) {
        core::REST_EK(calosc);
        return;
    }
    // Dereferenced without a check, which relies on okres having filled parseable texts when it
    // returned true.
    const sys::Date od = *sys::Date::parse(od_t), do_ = *sys::Date::parse(do_t);
    auto grupy = grupy_z("GRUPY");
    // A table that cannot be opened ends with no message of its own here; an empty one shows "Brak
    // danych".
    if (!grupy || grupy->empty()) {
        if (grupy) core::KOMUNIK({"Brak danych"});
        core::REST_EK(calosc);
        return;
    }
    // A stable sort by full name, so equal names keep record order. The index the list returns
    // refers to this sorted vector.
    std::stable_sort(grupy->begin(), grupy->end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> nazwy;
    for (const auto& g : *grupy) nazwy.push_back(" " + core::pad_right(g.second, 24));
    const int w = lista_w_ramce(5, 25, 21, 53, T("     GRUPA TOWARÓW"_mz), nazwy,
                                T("ENTER:Akceptacja tej grupy towarów          :F10:Rezygnacja i powrót do MENU"_mz));
    if (w == 0) {
        core::REST_EK(calosc);
        return;
    }
    // lista_w_ramce returns a 1-based position, or 0 on refusal, so w - 1 indexes the sorted
    // groups.
    const auto& [numer, nazwa] = (*grupy)[static_cast<std::size_t>(w - 1)];
    core::TYT(1, T(" ROTACJA TOWARÓW - "_mz) + core::ALLTRIM(nazwa) + " ( " + data_pokaz(od) + " - " + data_pokaz(do_) + " ) ");

    // Every shop whose groups hold the group, in the shops' order.
    struct Wiersz {
        std::string sklep;
        RotacjaGrupySklepu rot;
        // The shop's index in TAB_S, used to bring back the shops' own order.
        std::size_t kolejnosc = 0;
    };
    std::vector<Wiersz> wiersze;
    // Iterated from a copy, so the list stays fixed while ZMIENNE changes the current shop.
    const std::vector<core::SklepTab> sklepy = r.TAB_S;
    // Days are counted inclusively: a period from day 1 to day 31 of one month gives 31 - 1 + 1 =
    // 31.
    const Decimal dni = Decimal::whole(do_.day_number() - od.day_number() + 1);
    // Totals with two decimals, summed only over shops that return a result.
    Decimal sprzedaz(0, 2), zapas(0, 2);
    {
        // Rows 18 to 24 hold the progress and the running totals while shops are read, and are
        // restored after the loop.
        core::SavedArea pudlo = core::SAVE_EK(18, 0, 24, 79);
        for (std::size_t i = 0; i < sklepy.size(); ++i) {
            const auto& s = sklepy[i];
            postep_sklepow(i, sklepy.size(), s.nazwa);
            // A shop is skipped when its variables cannot be set, when its groups lack the number,
            // or when the calculation gives nothing.
            if (!core::ZMIENNE(s.numer)) continue;
            const auto nazwa_tu = nazwa_grupy(grupy_sklepu(s), numer);
            if (!nazwa_tu) continue;
            // The number passed is in the common table's form; the name is the one the shop's own
            // table holds.
            auto rot = rotacja_sklepu()(od, do_, numer, *nazwa_tu);
            if (!rot) continue;
            sprzedaz += rot->sprzedaz;
            zapas += rot->zapas;
            wiersze.push_back({s.nazwa, std::move(*rot), i});
            // The running totals of the shops done so far.
            ekran().put(18, 0, core::pad_right(T(" RAZEM               "_mz) + kKreska + sumy(sprzedaz, zapas, dni), 80),
                        kol("GR+/N"));
            console::console().refresh();
        }
        core::REST_EK(pudlo);
    }
    if (wiersze.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(calosc);
        return;
    }
    // The shops' table; the arrows choose the order: the shops' own, or
    // sales, stock or rotation descending.
    int kolumna = 0, start = 1;
    // Each pass re-sorts, rebuilds the lines and shows the list again; the loop ends only when the
    // list returns 0.
    for (;;) {
        // Value columns sort descending. The sort is stable, so ties keep the order the previous
        // pass left.
        std::stable_sort(wiersze.begin(), wiersze.end(), [kolumna](const Wiersz& a, const Wiersz& b) {
            if (kolumna == 1) return a.rot.sprzedaz > b.rot.sprzedaz;
            if (kolumna == 2) return a.rot.zapas > b.rot.zapas;
            if (kolumna == 3) return a.rot.rotacja > b.rot.rotacja;
            return a.kolejnosc < b.kolejnosc;
        });
        std::vector<std::string> linie;
        for (const auto& x : wiersze)
            linie.push_back(" " + core::pad_right(x.sklep, 20) + kKreska + x.rot.sprzedaz.str(13, 2) + kKreska +
                            x.rot.zapas.str(13, 2) + kKreska + x.rot.rotacja.str(8, 1) + kKreska +
                            core::pad_left(std::to_string(x.rot.karty), 5));
        // The totals line under the list is drawn again on every pass.
        ekran().put(22, 2, core::pad_right(T(" RAZEM               "_mz) + kKreska + sumy(sprzedaz, zapas, dni), 70),
                    kol("GR+/N"));
        int k = 0;
        const int v = lista_w_ramce(3, 2, 21, 71, T(" VEDUV               │     SPRZEDAŻ│        ZAPAS│ ROTACJA│ POZ."_mz), linie,
                                    T("ENTER:Towary w tym sklepie:"_mz) + core::XCHR(27) + core::XCHR(26) + T(":Koniec i powrót"_mz),
                                    start, {key::Left, key::Right}, &k);
        if (v == 0) break;
        // After a shop's cards are shown, the cursor comes back to that shop's row.
        start = v;
        if (k == key::Left || k == key::Right) {
            // Right steps the column forward and Left steps it back, since adding 3 equals
            // subtracting 1 modulo 4. From column 0, Left gives 3 (rotation); from column 3, Right
            // gives 0.
            kolumna = (kolumna + (k == key::Right ? 1 : 3)) % 4;
            // Rows have moved after a re-sort, so the cursor goes back to the top.
            start = 1;
            continue;
        }
        const Wiersz& x = wiersze[static_cast<std::size_t>(v - 1)];
        // A shop whose calculator gave no card list gets a tone instead.
        if (x.rot.towary) x.rot.towary();
        else core::TON();
    }
    core::REST_EK(calosc);
}

}  // namespace torva::purchasing
