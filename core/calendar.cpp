/*
 * Shows the sheet of one month in a fixed box at the top left of the screen. KALENDAR saves the
 * screen, draws the frame once, then redraws the inside with RYSUJ_DNI after each key that moves
 * by a month or a year. RYSUJ_DNI colours Saturdays and days off with SWIETO and dzien_wolny. F1
 * lays key help over the inside of the box and restores it afterwards.
 */
#include "core/calendar.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/hot_keys_kept.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <chrono>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {
std::string T(std::string_view v) { return std::string(v); }
// The box spans rows 0–11 and columns 0–30. RYSUJ_DNI blanks rows 1–10 inside the frame before
// each redraw.
constexpr int kGora = 0, kLewa = 0, kDol = 11, kPrawa = 30;
}  // namespace

void RYSUJ_DNI(int rok, int miesiac) {
    auto& s = console::console().screen();
    auto tlo = console::parse_colour("N/W*"), sobota = console::parse_colour("RB/W*"), wolny = console::parse_colour("R/W*");
    for (int w = kGora + 1; w < kDol; ++w) s.put(w, kLewa + 1, std::string(kPrawa - kLewa - 1, ' '), tlo);
    const std::string naglowek = NAZWA_MC(miesiac, 'D') + " " + std::to_string(rok);
    s.put(kGora + 1, kLewa + (kPrawa - kLewa + 1 - static_cast<int>(naglowek.size())) / 2, naglowek,
          console::parse_colour("B/W*"));
    s.put(kGora + 3, kLewa + 1, T(" Pon Wto Śro Czw Pią "_mz), tlo);
    s.put(kGora + 3, kLewa + 22, "Sob ", sobota);
    s.put(kGora + 3, kLewa + 26, "Nie", wolny);
    using namespace std::chrono;
    const year_month ym{year{rok}, month{static_cast<unsigned>(miesiac)}};
    // iso_encoding runs Monday 1 to Sunday 7. Subtracting one makes Monday the first column.
    const int pierwszy = static_cast<int>(weekday(sys_days(ym / 1)).iso_encoding()) - 1;  // Monday 0
    const int dni = static_cast<int>(static_cast<unsigned>((ym / last).day()));
    for (int d = 1; d <= dni; ++d) {
        const int poz = pierwszy + d - 1;
        // Seven columns of four characters each. When the month starts on a Wednesday (pierwszy
        // 2), day 1 lands on row 4, column 10, and "%3d" right-aligns it from column 9.
        const int w = kGora + 4 + poz / 7, kol = kLewa + 2 + (poz % 7) * 4;
        Date data = ym / day{static_cast<unsigned>(d)};
        char buf[4];
        std::snprintf(buf, sizeof buf, "%3d", d);
        // A Saturday takes the Saturday colour unless SWIETO marks it. Otherwise any day that
        // dzien_wolny reports as free, including Sundays, is red.
        s.put(w, kol - 1, buf, poz % 7 == 5 && !SWIETO(data) ? sobota : dzien_wolny(data) ? wolny : tlo);
    }
}

void KALENDAR() {
    Pomoc pomoc(0, T(" (0) KALENDARZ  "_mz));
    auto& con = console::console();
    SkrotyBez skroty(con, {key::AltK});
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    RamkaOptions o;
    o.colour = "B/W*";
    o.shadow = true;
    RAMKA(kGora, kLewa, kDol, kPrawa, o);
    const sys::Date dzis = sys::today();
    int rok = dzis.year, mc = dzis.month;
    for (;;) {
        RYSUJ_DNI(rok, mc);
        con.refresh();
        int k = INKEY_TRAP(0);
        if (k == key::Esc || k == key::F10) break;
        if (k == '+' || k == key::Down || k == key::Right) {
            // Moving past December goes to January of the next year. Moving before January goes to
            // December of the previous year.
            if (++mc > 12) mc = 1, ++rok;
        } else if (k == '-' || k == key::Up || k == key::Left) {
            if (--mc < 1) mc = 12, --rok;
        } else if (k == key::PgDn) {
            ++rok;
        } else if (k == key::PgUp) {
            --rok;
        } else if (k == key::F1) {
            SavedArea p = SAVE_EK(kGora + 1, kLewa + 1, kDol - 1, kPrawa - 1);
            auto& s = con.screen();
            auto a = console::parse_colour("W+/B");
            for (int w = kGora + 1; w < kDol; ++w) s.put(w, kLewa + 1, std::string(kPrawa - kLewa - 1, ' '), a);
            const std::string x = XCHR(26), l = XCHR(27), g = XCHR(24), d = XCHR(25);
            s.put(kGora + 2, kLewa + 2, "+ " + x + " " + d + "   M-c nast" + T("ę"_mz) + "pny", a);
            s.put(kGora + 3, kLewa + 2, T("PgDn      Rok następny"_mz), a);
            s.put(kGora + 4, kLewa + 2, "- " + l + " " + g + "   M-c poprzedni", a);
            s.put(kGora + 5, kLewa + 2, "PgUp      Rok poprzedni", a);
            s.put(kGora + 6, kLewa + 2, "ESC       Rezygnacja", a);
            con.refresh();
            // The help stays until a key is pressed or 7 seconds pass, then the inside of the box
            // is put back.
            INKEY_TRAP(7);
            REST_EK(p);
        }
    }
    REST_EK(ekran);
    con.refresh();
}

}  // namespace torva::core
