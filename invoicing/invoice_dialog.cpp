/*
 * Screen helpers shared by the invoice dialogues: a coloured text writer over the console screen,
 * a framed row chooser driven by the arrow keys, and a T/N question repeated until an answering
 * key. The row chooser saves the whole screen first and restores it before returning, so it leaves
 * no trace.
 */
#include "invoicing/invoice_dialog.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/screen_kit.h"

#include <algorithm>

namespace torva::invoicing {

void pisz(int wiersz, int kolumna, std::string_view tekst, std::string_view kolor) {
    console::console().screen().put(wiersz, kolumna, std::string(tekst), console::parse_colour(kolor));
}

int wybierz_wiersz(int gora, int lewa, const std::vector<std::string>& wiersze, int start,
                   const std::vector<int>& inne, int* klawisz) {
    std::size_t szer = 0;
    // The frame is sized to the longest row.
    for (const std::string& w : wiersze) szer = std::max(szer, w.size());
    const int ile = static_cast<int>(wiersze.size());
    // The whole screen is saved so the frame and highlight vanish on return.
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(gora, lewa, gora + ile + 1, lewa + static_cast<int>(szer) + 3, o);
    // The start row is clamped into 1..ile; an empty list still starts at 1.
    int biezacy = std::clamp(start, 1, std::max(1, ile));
    int wynik = 0;
    for (;;) {
        // Every row is padded to the common width so the highlight bar has the same length on each
        // row.
        for (int i = 0; i < ile; ++i)
            pisz(gora + 1 + i, lewa + 2, wiersze[static_cast<std::size_t>(i)] +
                                             std::string(szer - wiersze[static_cast<std::size_t>(i)].size(), ' '),
                 i + 1 == biezacy ? "N/W" : "W+/B");
        const int k = console::console().wait_key(-1);
        if (klawisz) *klawisz = k;
        if (k == console::key::Enter || std::find(inne.begin(), inne.end(), k) != inne.end()) {
            // An empty list gives 0 even on Enter or an extra key.
            wynik = ile ? biezacy : 0;
            break;
        }
        if (k == console::key::Esc || k == console::key::F10) break;
        if (k == console::key::Down && biezacy < ile) ++biezacy;
        else if (k == console::key::Up && biezacy > 1) --biezacy;
        else if (k == console::key::Home) biezacy = 1;
        else if (k == console::key::End) biezacy = ile;
    }
    core::REST_EK(e);
    return wynik;
}

bool tak_nie(const std::vector<std::string>& linie, const char* kolor) {
    for (;;) {
        const int k = core::KOMUNIK(linie, kolor);
        if (k == 'T' || k == 't') return true;
        // A 0 from KOMUNIK is taken as the box closing without a key.
        if (k == 'N' || k == 'n' || k == 0 || k == console::key::Esc || k == console::key::F10) return false;
    }
}

}  // namespace torva::invoicing
