/*
 * Draws a framed list with optional head and foot rows, runs the console list chooser inside the
 * frame, and turns the key that ended the choice into a Wybor.
 */
#include "sales/framed_list.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"

#include <algorithm>

namespace torva::sales {

namespace key = console::key;
namespace ch = console::chooser;
using core::pad_right;

Wybor pokaz_liste(const Lista& l) {
    auto& con = console::console();
    auto& s = con.screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    // A head or a foot each takes a style-2 rule and two rows of the list area. With both, the
    // default rows 3 to 21 leave the list rows 6 to 18.
    ro.header_rule = l.naglowek.empty() ? 0 : 2;
    ro.footer_rule = l.stopka.empty() ? 0 : 2;
    core::RAMKA(l.gora, l.lewa, l.dol, l.prawa, ro);
    const console::Attr a = console::parse_colour("W+/B");
    int g = l.gora + 1, d = l.dol - 1;
    if (!l.naglowek.empty()) {
        s.put(g, l.lewa + 1, pad_right(l.naglowek, static_cast<std::size_t>(l.prawa - l.lewa - 1)),
              console::parse_colour("GR+/B"));
        g += 2;
    }
    if (!l.stopka.empty()) {
        s.put(d, l.lewa + 1, pad_right(l.stopka, static_cast<std::size_t>(l.prawa - l.lewa - 1)),
              console::parse_colour("GR+/B"));
        d -= 2;
    }
    core::PODPO(l.podpowiedz);
    Wybor w;
    console::ListChooserOptions lo;
    lo.start = l.start;
    lo.colours = "W+/B,N/W";
    // Runs on each chooser step. The highlighted item is reported first; after that, only the
    // Exception mode (a key the chooser does not handle itself) is looked at.
    lo.handler_fn = [&](int tryb, int item, int) {
        if (l.biezacy) l.biezacy(item);
        if (tryb != ch::Exception) return int(ch::GoOn);
        const int k = con.last_key();
        if (k == key::Enter) {
            w.klawisz = k;
            return int(ch::Select);
        }
        if (k == key::Esc || k == key::F10) return int(ch::Leave);
        if (std::find(l.klawisze.begin(), l.klawisze.end(), k) != l.klawisze.end()) {
            w.klawisz = k;
            return int(ch::Select);
        }
        return int(ch::GoOn);
    };
    s.fill({g, l.lewa + 1, d, l.prawa - 1}, ' ', a);
    w.pozycja = console::list_chooser({g, l.lewa + 1, d, l.prawa - 1}, l.wiersze, lo);
    // Leaving the chooser gives item 0, so F10 comes back as Esc just as Esc does.
    if (w.pozycja == 0) w.klawisz = key::Esc;
    return w;
}

}  // namespace torva::sales
