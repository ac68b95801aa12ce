/*
 * Runs one list chooser over the lines and turns how it ended into a WybranaLinia. The handler
 * selects on Enter or any key in `klawisze` and records that key. It leaves on Esc, on F10 or when
 * there is no item.
 */
#include "catalogue/sorted_lists.h"

#include "console/console.h"
#include "console/keys.h"

#include <algorithm>

namespace torva::catalogue {

WybranaLinia lista_z_klawiszami(console::Region okno, const std::vector<std::string>& linie, int start,
                                std::initializer_list<int> klawisze) {
    namespace key = console::key;
    WybranaLinia w;
    if (linie.empty()) return w;
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = std::clamp(start, 1, static_cast<int>(linie.size()));
    lo.handler_fn = [&](int tryb, int, int) {
        if (tryb == console::chooser::NoItem) return static_cast<int>(console::chooser::Leave);
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Enter || std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) {
            w.klawisz = k;
            return static_cast<int>(console::chooser::Select);
        }
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        return static_cast<int>(console::chooser::GoOn);
    };
    w.element = console::list_chooser(okno, linie, lo);
    // A left list gives element 0, and the key is cleared with it.
    if (w.element == 0) w.klawisz = 0;
    return w;
}

}  // namespace torva::catalogue
