/*
 * Shows, one day at a time starting from yesterday, when each computerised shop copied its data
 * and how long the copy took. P_KOPIE reads every computerised shop's copy rows once, through
 * POKAZ_KOPIE, under a wait box. It then loops over a day view with one line per shop. '+' and '-'
 * move the day, and Enter opens KOPIE_SZCZEGOLY with that shop's whole history. Both views take
 * fixed character positions from each history row: date, time and duration, plus a restoration
 * mark and date.
 */
#include "statistics/copy_history.h"

#include "statistics/choosers.h"
#include "statistics/report_kit.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "purchasing/chain_screens.h"
#include "stock/analysis_kit.h"
#include "store/backups.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

struct SklepKopii {
    std::string nazwa;
    std::vector<std::string> wiersze;  // rows of POKAZ_KOPIE
};

// KOPIE_SZCZEGOLY: a shop's whole history, the cursor on the last copy;
// restorations in red, with the restored copy's date under the list.
void KOPIE_SZCZEGOLY(const SklepKopii& s) {
    // With no rows there is nothing to list, and a message is shown instead.
    if (s.wiersze.empty()) {
        core::KOMUNIK({"Brak danych o kopiowaniach", "w tym sklepie"});
        return;
    }
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(3, 20, 21, 53, ro);
    ekr.put(3, 22, " " + s.nazwa + " ", tlo);
    ekr.put(4, 21, S("   DNIA   │O GODZ. │CZAS KOP."_mz), tlo);
    std::vector<std::string> w;
    std::vector<bool> odtworzenie;
    for (const auto& r : s.wiersze) {
        // Columns taken from each row: the date at 0-9, the time at 11-18 and the copy's duration
        // at 20-27.
        w.push_back(r.substr(0, 10) + kK + r.substr(11, 8) + kK + r.substr(20, 8));
        // A row longer than 30 with a space at position 30 is a restoration. It is drawn in the
        // marked colour, and its restored copy's date is read from positions 32-39.
        odtworzenie.push_back(r.size() > 30 && r[30] == ' ');
    }
    console::ListChooserOptions lo;
    // The cursor starts on the last row, the latest copy.
    lo.start = static_cast<int>(w.size());
    lo.colours = "W+/B,N/W,,,R/W*";
    lo.marked = odtworzenie;
    // On Idle the line under the list is cleared and refilled for the row under the cursor. On an
    // exception key only Esc and F10 leave, and every other key keeps the chooser going.
    lo.handler_fn = [&](int tryb, int item, int) {
        if (tryb == console::chooser::Idle) {
            ekr.fill({22, 20, 22, 53}, ' ', tlo);
            const std::string& r = s.wiersze[static_cast<std::size_t>(item - 1)];
            if (odtworzenie[static_cast<std::size_t>(item - 1)])
                ekr.put(22, 21, "ODTWORZONO KOPIE Z  " + stock::data_pokaz(core::ALLTRIM(r.substr(32, 8))),
                        console::parse_colour("GR+/B"));
            return static_cast<int>(console::chooser::GoOn);
        }
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int k = console::console().last_key();
        return static_cast<int>(k == key::Esc || k == key::F10 ? console::chooser::Leave : console::chooser::GoOn);
    };
    console::list_chooser({5, 21, 20, 52}, w, lo);
    core::REST_EK(pod);
}

}  // namespace

void P_KOPIE() {
    const auto& r = core::rs();
    std::vector<SklepKopii> sklepy;
    bool dane = false;
    {
        // The bar advances once per TAB_S entry, including shops that are not computerised, with
        // an 80 ms pause after each.
        core::SavedArea pudlo = CZEKAJ(20);
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
            CZEKAJ_POSTEP(i + 1, r.TAB_S.size(), 20);
            sys::sleep_ms(80);
            const auto& s = r.TAB_S[i];
            if (!s.skomputeryzowany) continue;
            SklepKopii k{s.nazwa, store::POKAZ_KOPIE(s.katalog, true)};
            // dane turns true once any shop has rows. Shops without rows are still kept, so every
            // computerised shop gets a line in the day view.
            dane = dane || !k.wiersze.empty();
            sklepy.push_back(std::move(k));
        }
        core::REST_EK(pudlo);
    }
    if (!dane) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    const sys::Date wczoraj = sys::today().plus_days(-1);
    sys::Date dzien = wczoraj;
    // UTF-8 on purpose: converted by utf8_to_mazovia where they are shown.
    static const std::array<const char*, 7> kDni{" Niedziela ", " Poniedziałek ", " Wtorek ", " Środa ",
                                                 " Czwartek ", " Piątek ", " Sobota "};
    int start = 1;
    for (;;) {
        // H_KOP: the shops' copies of the day shown.
        const std::string d = stock::data_pokaz(dzien);
        std::vector<std::string> w;
        for (const auto& s : sklepy) {
            // A shop with no row for the day shows blank time and duration. If several rows match,
            // the last one read fills the line.
            std::string kol = S(" ") + std::string(8, ' ') + kK + std::string(8, ' ');
            for (const auto& x : s.wiersze)
                if (x.substr(0, 10) == core::pad_right(d, 10).substr(0, 10)) kol = S(" ") + x.substr(11, 8) + kK + x.substr(20, 8);
            w.push_back(core::pad_right(s.nazwa, 20).substr(0, 20) + kK + kol);
        }
        ekr.fill({1, 0, 23, 79}, ' ', tlo);
        core::SROD(1, " KOPIOWANIE DANYCH  " + d);
        // kDni is indexed by weekday() directly, starting at Sunday.
        const std::string dt = text::utf8_to_mazovia(kDni[static_cast<std::size_t>(dzien.weekday())]);
        std::string linia(40, S("─"_mz)[0]);
        // The day name is centred in a 40-character rule: " Środa " (7 characters) starts at (40 -
        // 7) / 2 = 16.
        linia.replace((linia.size() - dt.size()) / 2, dt.size(), dt);
        ekr.put(3, 20, linia, tlo);
        int klawisz = 0;
        const int n = purchasing::lista_w_ramce(4, 19, 20, 60, S("VEDUV               │ GODZINA│CZAS KOP"_mz), w,
                                                S("ENTER:Historia sklepu   :-+:Inny dzień   :F10:Koniec"_mz), start,
                                                {'+', '-'}, &klawisz);
        if (n == 0) break;
        start = n;
        if (klawisz == '+' || klawisz == '-') {
            // The day cannot move past yesterday: '+' on yesterday only sounds and redraws.
            if (klawisz == '+' && !(dzien < wczoraj)) {
                core::SOUND(3100, 3);
                continue;
            }
            dzien = dzien.plus_days(klawisz == '+' ? 1 : -1);
            continue;
        }
        // _P_KOPIE: Enter on a shop.
        KOPIE_SZCZEGOLY(sklepy[static_cast<std::size_t>(n - 1)]);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
