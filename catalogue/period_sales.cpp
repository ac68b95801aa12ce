/*
 * Gathers and shows one card's register sales in every shop over a period. sprzedaz_w_sklepach
 * walks the shop list and opens each shop's KODY, MA and OB tables. When ZNAJDZ_NA_SKLEPIE
 * succeeds, it reads the shop card's KOD and sums that card's "VEDUV" movement rows between the
 * two dates into shop totals and per-day entries. ASORT_SZCZEGOLY asks for the period, runs that
 * scan behind a wait box and shows a re-sortable shop table with a grand-total row. Enter on a
 * shop opens POKAZ_DNIAMI, which lists that shop's days with weekends and holidays coloured.
 */
#include "catalogue/period_sales.h"

#include "catalogue/repairs.h"
#include "catalogue/sorted_lists.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

// An 8-character yyyymmdd text abcdefgh becomes abcd.ef.gh. Any other length, including empty, is
// returned unchanged.
std::string data_tekst(const std::string& d) {
    return d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : d;
}

// margin / value × 100 at one decimal; blank for a zero value.
std::string procent(Decimal marza, Decimal wartosc) {
    if (wartosc.is_zero()) return std::string(6, ' ');
    // Worked example: margin 25.00 and value 200.00 give 2500/200 = 12.5, shown as "  12.5" in six
    // columns, the same width as the blank returned for a zero value.
    return Decimal::divide(marza * Decimal::whole(100), wartosc, 1).str(6, 1);
}

// POKAZ_DNIAMI: the days of one shop.
void POKAZ_DNIAMI(const SprzedazSklepu& s) {
    // A shop with no sales days opens no window at all.
    if (s.dni.empty()) return;
    const auto nazwy = core::DNI_T();
    std::vector<std::string> linie;
    for (const auto& d : s.dni) {
        const auto data = sys::Date::parse(d.data);
        // Each row holds the date, a three-letter day name (blank when the date does not parse),
        // quantity, value, margin and percentage, with widths matching the heading drawn at 64.
        linie.push_back(data_tekst(d.data) + kreska() +
                        (data ? core::pad_right(nazwy[static_cast<std::size_t>(data->weekday())], 3) : "   ") + kreska() +
                        d.ilosc.str(10, 3) + kreska() + d.wartosc.str(11, 2) + kreska() + d.marza.str(10, 2) + kreska() +
                        procent(d.marza, d.wartosc));
    }
    // The saved area reaches one row and two columns past the frame drawn below, so restoring it
    // also clears the frame's shadow.
    core::SavedArea z = core::SAVE_EK(3, 5, 22, 74);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(3, 5, 21, 72, ro);
    ekran().put(4, 6, T("   DATA   │D.T│  ILOŚĆ   │  WARTOŚĆ  │  MARŻA   │  %"_mz), console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(T("F10 - Rezygnacja i powrót do poprzedniego zestawienia"_mz), true, true);
    // Sundays and holidays in red, Saturdays in magenta
    std::vector<std::string> kolory;
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // On Idle the handler repaints the dates of the first 14 entries at fixed screen rows 6
    // onward, matching the 15-row list area starting at row 6. Weekday 0 and SWIETO days count as
    // holidays, and weekday 6 gets the second colour.
    lo.handler_fn = [&](int tryb, int, int) {
        if (tryb == console::chooser::Idle) {
            const int gora = 6;
            for (int i = 0; i < std::min<int>(14, static_cast<int>(s.dni.size())); ++i) {
                const auto data = sys::Date::parse(s.dni[static_cast<std::size_t>(i)].data);
                if (!data) continue;
                const bool swieto = data->weekday() == 0 || core::SWIETO(s.dni[static_cast<std::size_t>(i)].data);
                if (swieto || data->weekday() == 6)
                    ekran().put(gora + i, 6, data_tekst(s.dni[static_cast<std::size_t>(i)].data),
                                console::parse_colour(swieto ? "R/B" : "RB/B"));
            }
            return static_cast<int>(console::chooser::GoOn);
        }
        // Only key exceptions are examined. Esc and F10 leave, and any other key keeps the list
        // open, so Enter selects nothing here.
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({6, 6, 20, 71}, linie, lo);
    // Restored in the reverse order of saving, so the box's saved area is put back last and covers
    // the footer line too.
    core::REST_EK(pod);
    core::REST_EK(z);
}

}  // namespace

// Every shop in TAB_S gets one entry in list order, even when its files are missing, so the result
// always has as many entries as the shop list.
std::vector<SprzedazSklepu> sprzedaz_w_sklepach(sys::Date od, sys::Date do_) {
    auto& r = core::rs();
    std::vector<SprzedazSklepu> out;
    // Dates are compared as text because the DATA field is read as text and the seek key is KOD
    // followed by the start date.
    const std::string od_t = od.text(), do_t = do_.text();
    for (const auto& s : r.TAB_S) {
        SprzedazSklepu w;
        w.numer = s.numer;
        const std::string& n = s.numer;
        bool sa = true;
        // All three files must exist: the shared KODY, plus MA and OB suffixed with the shop
        // number (shop "3" needs MA3.DBF and OB3.DBF in its directory). Otherwise the shop keeps
        // zero totals and no days.
        for (const std::string& t : {s.katalog + "KODY", s.katalog + "MA" + n, s.katalog + "OB" + n})
            sa = sa && sys::file_exists(sys::resolve_path(t + ".DBF"));
        if (sa) {
            UzycieTabeli kody("S_KODY", s.katalog + "KODY", true);
            UzycieTabeli karty("S_MA", s.katalog + "MA" + n, true);
            UzycieTabeli ob("S_OB", s.katalog + "OB" + n, true);
            if (kody.ok() && karty.ok() && ob.ok() && ZNAJDZ_NA_SKLEPIE("S_MA", "S_KODY")) {
                xbase::Table& o = ob.t();
                // The loop below stops at the first date past the end, so it relies on this order
                // giving one card's rows in rising date order after the seek on KOD plus start
                // date.
                o.set_order("OB" + n);
                const std::string kod = pole(karty.t(), "KOD");
                const int f_kod = o.field_or_throw("KOD"), f_data = o.field_or_throw("DATA"),
                          f_tr = o.field_or_throw("TRESC"), f_il = o.field_or_throw("ILOSC"),
                          f_cd = o.field_or_throw("CENA_D"), f_cz = o.field_or_throw("CENA_Z");
                // The walk starts from the seek position and continues while KOD still equals the
                // card's code, so landing on another card's row yields nothing.
                for (o.seek(kod + od_t, true); !o.eof() && o.raw(f_kod) == kod; o.skip()) {
                    const std::string d = o.text(f_data);
                    if (d > do_t) break;
                    // Rows before the start date, or with any TRESC other than VEDUV after
                    // trimming, are skipped without ending the walk.
                    if (d < od_t || core::ALLTRIM(o.raw(f_tr)) != "VEDUV") continue;
                    const Decimal il = Decimal::from_field(o, f_il), cd = Decimal::from_field(o, f_cd),
                                  cz = Decimal::from_field(o, f_cz);
                    // Each row is rounded before it is summed, so the totals equal the sum of the
                    // row amounts. For example, quantity 2, CENA_D 10.00 and CENA_Z 7.50 give
                    // value 20.00 and margin 5.00.
                    const Decimal wa = (il * cd).rounded(2), ma = (il * (cd - cz)).rounded(2);
                    w.ilosc += il;
                    w.wartosc += wa;
                    w.marza += ma;
                    // A new day entry starts only when the date differs from the last entry's
                    // date. Rows of one date must therefore be adjacent, which the date order
                    // guarantees.
                    if (w.dni.empty() || w.dni.back().data != d) w.dni.push_back({d, {}, {}, {}});
                    w.dni.back().ilosc += il;
                    w.dni.back().wartosc += wa;
                    w.dni.back().marza += ma;
                }
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

void ASORT_SZCZEGOLY() {
    // the period
    sys::Date od = sys::today(), do_{};
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea z = core::RAMKA(9, 22, 12, 57, ro);
        ekran().put(10, 24, "    PODAJ OKRES CZASU", console::parse_colour("GR+/B"));
        std::vector<console::Field> pola{console::Field::day(11, 26, od), console::Field::day(11, 42, do_)};
        pola[1].label = " DO ";
        pola[1].col = 37;
        pola[0].when = [] {
            core::PODPO(T("Wpisz datę początkową"_mz));
            return true;
        };
        // The start date must be filled and not later than today. The end date has no check; left
        // empty, it is set to the start date below, giving a one-day period.
        pola[0].valid = [&] { return !od.empty() && od <= sys::today(); };
        pola[1].when = [] {
            core::PODPO(T("Wpisz datę końcową okresu sprzedaży"_mz));
            return true;
        };
        const auto w = console::read_form(pola);
        core::REST_EK(z);
        // Esc, or an empty start date, abandons the whole screen before any table is opened.
        if (!w.saved || od.empty()) return;
        if (do_.empty()) do_ = od;
    }
    core::RamkaOptions cz;
    cz.colour = "W+/R";
    cz.shadow = true;
    std::vector<SprzedazSklepu> sklepy;
    {
        core::SavedArea z = core::RAMKA(11, 32, 13, 47, cz);
        ekran().put(12, 35, "Czekaj ...", console::parse_colour("W+/R*"));
        // The refresh makes the wait box visible before the scan, which can take long over many
        // shops.
        console::console().refresh();
        sklepy = sprzedaz_w_sklepach(od, do_);
        core::REST_EK(z);
    }
    // Grand totals are summed once over all shops. Re-sorting does not change them, so the RAZEM
    // row at screen row 21 is drawn only once.
    Decimal il, wa, ma;
    for (const auto& s : sklepy) {
        il += s.ilosc;
        wa += s.wartosc;
        ma += s.marza;
    }
    core::SavedArea zapis = core::SAVE_EK(2, 8, 23, 72);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    ro.footer_rule = 2;
    core::RAMKA(2, 8, 22, 70, ro);
    ekran().put(3, 9, T("VEDUV│   ILOŚĆ   │  WARTOŚĆ   │   MARŻA    │  %"_mz), console::parse_colour("GR+/B"));
    ekran().put(21, 9, core::pad_right("RAZEM", 5) + kreska() + il.str(11, 3) + kreska() + wa.str(12, 2) + kreska() +
                           ma.str(12, 2) + kreska() + procent(ma, wa),
                console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        T("ENTER:Sklep w dniach  :→:Przesuń w prawo  :←:Przesuń w lewo  :F10:Koniec i powrót"_mz), true, true);
    // kolumna (0 to 4) picks the sort key. start is the 1-based row highlighted when the list
    // reopens.
    int kolumna = 0, start = 1;
    for (;;) {
        // The sort runs again on every pass, and stable_sort keeps equal keys in their previous
        // order. Column 0 sorts shop numbers ascending as numbers (so 9 comes before 10); columns
        // 1 to 4 sort descending.
        std::stable_sort(sklepy.begin(), sklepy.end(), [&](const SprzedazSklepu& a, const SprzedazSklepu& b) {
            const int na = std::atoi(a.numer.c_str()), nb = std::atoi(b.numer.c_str());
            switch (kolumna) {
            case 1: return a.ilosc > b.ilosc;
            case 2: return a.wartosc > b.wartosc;
            case 3: return a.marza > b.marza;
            case 4: {
                // Uses the same percentage as procent, so the order matches the figures shown in
                // the last column.
                const Decimal pa = Decimal::divide(a.marza * Decimal::whole(100), a.wartosc, 1);
                const Decimal pb = Decimal::divide(b.marza * Decimal::whole(100), b.wartosc, 1);
                return pa > pb;
            }
            default: return na < nb;
            }
        });
        std::vector<std::string> linie;
        for (const auto& s : sklepy)
            linie.push_back(core::pad_left(s.numer, 5) + kreska() + s.ilosc.str(11, 3) + kreska() + s.wartosc.str(12, 2) +
                            kreska() + s.marza.str(12, 2) + kreska() + procent(s.marza, s.wartosc));
        // With an empty shop list there is nothing to browse, and the loop ends at once.
        if (linie.empty()) break;
        const auto [el, klawisz] = lista_z_klawiszami({5, 9, 19, 69}, linie, start, {key::Left, key::Right});
        // Element 0 or key 0 means the list was left, and the loop ends.
        if (el == 0 || klawisz == 0) break;
        // After re-sorting, the highlight stays on the same row number, not on the same shop.
        start = el;
        // Right steps the sort column 0→1→…→4→0. Adding 4 modulo 5 steps back, so Left from column
        // 0 gives 4.
        if (klawisz == key::Right) kolumna = (kolumna + 1) % 5;
        else if (klawisz == key::Left) kolumna = (kolumna + 4) % 5;
        else POKAZ_DNIAMI(sklepy[static_cast<std::size_t>(el - 1)]);
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::catalogue
