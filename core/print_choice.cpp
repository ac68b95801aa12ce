/*
 * Two small console dialogues for printing: a framed list of choices and a one-line text entry.
 * Each one draws, then loops on waiting for a key and redrawing until a leaving key comes.
 * wybierz_pozycje saves the screen under its hint and its box and restores both before it returns.
 */
#include "core/print_choice.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "core/screen_kit.h"

namespace torva::core {

// An empty list returns 0 without drawing anything.
int wybierz_pozycje(const WyborDruku& w) {
    namespace key = console::key;
    auto& con = console::console();
    auto& s = con.screen();
    int n = static_cast<int>(w.pozycje.size());
    if (n == 0) return 0;
    int width = static_cast<int>(w.tytul.size());
    for (const auto& p : w.pozycje) width = std::max(width, static_cast<int>(p.size()));
    // The box is sized to the widest item or the title. Two items 24 wide at (8, 24) give bottom 8
    // + 2 + 1 = 11 and right 24 + 24 + 1 = 49.
    int top = w.top, left = w.left, bottom = top + n + 1, right = left + width + 1;
    // The hint is saved before the box, so the box is restored first and the hint last, in reverse
    // order.
    SavedArea hint = w.podpowiedz.empty() ? SavedArea{} : PODPO(w.podpowiedz, true, true);
    RamkaOptions o;
    o.colour = w.kolor;
    o.shadow = true;
    SavedArea saved = RAMKA(top, left, bottom, right, o);
    if (!w.tytul.empty()) s.put(top, left + 1 + (width - static_cast<int>(w.tytul.size())) / 2, w.tytul,
                                console::parse_colour(w.kolor));
    // A start outside the list is pulled in: 0 becomes 1, and 9 becomes 4 when there are four
    // items.
    int cur = std::clamp(w.start, 1, n);
    int result = 0;
    for (;;) {
        for (int i = 0; i < n; ++i) {
            std::string line = w.pozycje[i];
            line.resize(static_cast<std::size_t>(width), ' ');
            s.put(top + 1 + i, left + 1, line, console::parse_colour(i + 1 == cur ? w.kolor_wybranej : w.kolor));
        }
        int k = con.wait_key(-1);
        // Up and Down wrap around, from the first item to the last and back.
        if (k == key::Up) cur = cur > 1 ? cur - 1 : n;
        else if (k == key::Down) cur = cur < n ? cur + 1 : 1;
        else if (k == key::Home) cur = 1;
        else if (k == key::End) cur = n;
        else if (k == key::Enter) { result = cur; break; }
        else if (k == key::Esc || k == key::F10) break;
    }
    // The key that ended the choice is kept across the restores, so the caller can still tell Esc
    // from F10.
    int last = con.last_key();
    REST_EK(saved);
    if (!hint.empty()) REST_EK(hint);
    con.set_last_key(last);
    return result;
}

}  // namespace torva::core

namespace torva::core {

std::optional<std::string> wpisz_pole(int row, int col, int width, std::string_view initial,
                                      std::string_view colour) {
    namespace key = console::key;
    auto& con = console::console();
    auto& s = con.screen();
    auto a = console::parse_colour(colour);
    std::string text(initial);
    // Only the first printable key clears the initial text. Backspace edits that text and also
    // ends the replacing, while keys outside both groups change nothing and leave it pending.
    bool first = true;
    console::EntryCursor cursor;
    for (;;) {
        cursor.show();
        std::string shown = text.substr(0, static_cast<std::size_t>(width));
        shown.resize(static_cast<std::size_t>(width), ' ');
        s.put(row, col, shown, a);
        // The cursor stops at the last cell: with 10 cells and a 10-byte text it sits at col + 9.
        s.set_cursor(row, col + std::min(static_cast<int>(text.size()), width - 1));
        int k = con.wait_key(-1);
        if (k == key::Enter) return text;
        if (k == key::Esc || k == key::F10) return std::nullopt;
        if (k == key::Backspace) {
            if (!text.empty()) text.pop_back();
        } else if (k >= 32 && k <= 255 && k != 127) {
            if (first) text.clear();
            if (static_cast<int>(text.size()) < width) text.push_back(static_cast<char>(k));
        } else {
            continue;
        }
        first = false;
    }
}

}  // namespace torva::core
