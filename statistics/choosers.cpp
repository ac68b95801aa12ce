/*
 * Draws two boxed screen pieces in the top-left corner: a titled list chooser and a wait box with
 * a progress bar. The chooser's box grows to fit its title and its longest item. WYBOR_MENU keeps
 * the screen under its box in a local saved area, which is put back when it returns. CZEKAJ
 * instead hands its saved area to the caller and draws its bar empty through CZEKAJ_POSTEP. Later
 * calls to CZEKAJ_POSTEP with the same width then redraw row 3 as the work goes on.
 */
#include "statistics/choosers.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;

int WYBOR_MENU(const std::string& tytul, const std::vector<std::string>& pozycje, int szerokosc, int start) {
    // The inner width is at least 1, at least the title's length, and at least the longest item's
    // length.
    std::size_t szer = std::max<std::size_t>(static_cast<std::size_t>(std::max(szerokosc, 1)), tytul.size());
    for (const auto& p : pozycje) szer = std::max(szer, p.size());
    // Capped at 77 so that the saved area, two columns wider for the shadow, ends by column 79.
    const int prawa = std::min(static_cast<int>(szer) + 1, 77);
    // Items start on row 3 under the title and its rule, so n items need a bottom frame row at n +
    // 3, capped at 23.
    const int dol = std::min(static_cast<int>(pozycje.size()) + 3, 23);
    core::ZachowanyObszar zapis(0, 0, dol + 1, prawa + 2);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(0, 0, dol, prawa, ro);
    console::console().screen().put(1, 1, core::pad_right(tytul, szer), console::parse_colour("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // Kept within 1..item count; with an empty list the start is 1.
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(pozycje.size())));
    return console::list_chooser({3, 1, dol - 1, prawa - 1}, pozycje, lo);
}

core::SavedArea CZEKAJ(int szerokosc, const std::string& tekst, const std::string& kolor) {
    // Clamped to 1..76 so that the saved area's right edge, prawa + 2, stays within column 79.
    szerokosc = std::clamp(szerokosc, 1, 76);
    const int prawa = szerokosc + 1;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 5, std::min(prawa + 2, 79));
    core::RamkaOptions ro;
    ro.colour = kolor;
    ro.shadow = true;
    core::RAMKA(0, 0, 4, prawa, ro);
    const std::size_t w = static_cast<std::size_t>(szerokosc);
    std::string t = tekst.substr(0, w);
    // The text is cut to the width and then centred: "CZEKAJ" in width 12 gets (12 - 6) / 2 = 3
    // leading spaces.
    console::console().screen().put(1, 1, core::pad_right(std::string((w - t.size()) / 2, ' ') + t, w),
                                    console::parse_colour(kolor));
    CZEKAJ_POSTEP(0, 1, szerokosc, kolor);
    return zapis;
}

void CZEKAJ_POSTEP(std::size_t zrobione, std::size_t wszystkie, int szerokosc, const std::string& kolor) {
    const std::size_t w = static_cast<std::size_t>(std::clamp(szerokosc, 1, 76));
    // With 5 of 20 done and width 12, 5 * 12 / 20 = 3 cells are full. A total of 0 fills the whole
    // bar, and CZEKAJ's 0 of 1 draws it empty.
    const std::size_t pelne = wszystkie == 0 ? w : std::min(w, zrobione * w / wszystkie);
    std::string pasek;
    for (std::size_t i = 0; i < w; ++i) pasek += i < pelne ? std::string("█"_mz) : std::string("░"_mz);
    console::console().screen().put(3, 1, pasek, console::parse_colour(kolor));
    // The refresh shows the bar at once, while the caller's work is still running.
    console::console().refresh();
}

}  // namespace torva::statistics
