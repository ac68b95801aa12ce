/*
 * Asks for a period in a centred box of at least 40 columns: a start date (today to begin with)
 * and an optional end date, each field showing its own hint line when one is given. The box and
 * the bottom status line are saved and put back whatever the answer, and the dates are returned as
 * text only when the form was saved with a start date.
 */
#include "sales/period.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"

#include <algorithm>

namespace torva::sales {

bool zapytaj_okres(const PytanieOkresu& p, std::string& od, std::string& do_) {
    auto& s = console::console().screen();
    // The box is 40 columns wide or the title plus 4, whichever is more: a 50-character title
    // gives 54, and its left edge is (80 - 54) / 2 = 13.
    const int szer = std::max<int>(40, static_cast<int>(p.tytul.size()) + 4);
    const int lewa = (80 - szer) / 2, prawa = lewa + szer - 1;
    // The saved area is two columns wider than the frame so its shadow is restored too; row 24 is
    // saved because the hints are drawn there.
    core::SavedArea zapis = core::SAVE_EK(7, lewa, 13, prawa + 2);
    core::SavedArea linia = core::SAVE_EK(24, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(7, lewa, 12, prawa, ro);
    const console::Attr a = console::parse_colour("W+/B");
    s.put(8, lewa + (szer - static_cast<int>(p.tytul.size())) / 2, p.tytul, console::parse_colour("GR+/B"));
    const int k = lewa + (szer - 36) / 2;
    s.put(10, k, " Okres od ", a);
    s.put(10, k + 21, " do ", a);
    sys::Date poczatek = sys::today(), koniec{};
    std::vector<console::Field> f{console::Field::day(10, k + 10, poczatek), console::Field::day(10, k + 25, koniec)};
    f[0].when = [&] {
        if (!p.podpowiedz_od.empty()) core::PODPO(p.podpowiedz_od);
        return true;
    };
    f[1].when = [&] {
        if (!p.podpowiedz_do.empty()) core::PODPO(p.podpowiedz_do);
        return true;
    };
    f[0].valid = [&] { return !poczatek.empty(); };
    // An empty end is accepted here and later takes the start; a later or equal end is also
    // accepted.
    f[1].valid = [&] { return koniec.empty() || !(koniec < poczatek); };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(linia);
    core::REST_EK(zapis);
    // On leaving or an empty start, od and do_ are not touched.
    if (!ok || poczatek.empty()) return false;
    if (koniec.empty()) koniec = poczatek;
    od = poczatek.text();
    do_ = koniec.text();
    return true;
}

}  // namespace torva::sales
