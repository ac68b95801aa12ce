/*
 * Runs a modal chooser over a window of items: it draws the window, asks the handler what the
 * current mode means, then reads a key and moves the highlight only onto selectable items, until
 * an item is chosen or the chooser is left. Positions are 0-based inside and 1-based outside.
 */
#include "console/chooser.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "console/console.h"
#include "console/keys.h"
#include "console/routines.h"

namespace torva::console {

namespace {

// Only ASCII is folded; bytes from 128 up compare as they are.
unsigned char upper(unsigned char c) { return c < 128 ? static_cast<unsigned char>(std::toupper(c)) : c; }

}  // namespace

int list_chooser(Region win, const std::vector<std::string>& items, const ListChooserOptions& o) {
    auto& con = console();
    auto& scr = con.screen();
    ChooserHandler handler = o.handler_fn;
    if (!handler && !o.handler.empty()) {
        auto* f = find_routine<int(int, int, int)>(o.handler);
        if (!f) throw std::invalid_argument("list chooser: no routine named " + o.handler);
        handler = *f;
    }
    Attr base = con.colour();
    Attr reverse = make_attr(bg_of(base), fg_of(base));
    // Pair 0 colours items, pair 1 the highlight and pair 4 unselectable or marked items; missing
    // pairs fall back to the current colour and its reverse, e.g. W/B gives B/W.
    auto pairs = o.colours.empty() ? std::vector<Attr>{} : parse_colour_list(o.colours);
    Attr normal = pairs.size() > 0 ? pairs[0] : base;
    Attr high = pairs.size() > 1 ? pairs[1] : reverse;
    Attr dim = pairs.size() > 4 ? pairs[4] : normal;

    int n = static_cast<int>(items.size());
    int height = std::max(1, win.height());
    auto can = [&](int i) { return i >= 0 && i < n && (o.selectable.empty() || i >= static_cast<int>(o.selectable.size()) || o.selectable[i]); };
    bool any = false;
    for (int i = 0; i < n; ++i) any = any || can(i);

    int pos = std::clamp(o.start - 1, 0, std::max(n - 1, 0));
    // Puts the start item on the asked window row: start 10 on row 3 gives pos 9, top 6.
    int top = std::max(0, pos - std::clamp(o.window_row, 0, height - 1));
    auto fit = [&] {
        if (pos < top) top = pos;
        if (pos >= top + height) top = pos - height + 1;
        // The window never scrolls past the last item; with fewer items than rows top is 0.
        top = std::clamp(top, 0, std::max(0, n - height));
        if (pos < top) top = pos;
    };
    auto draw = [&] {
        scr.begin_update();
        for (int r = 0; r < height; ++r) {
            int i = top + r;
            std::string text = i < n ? items[i] : std::string();
            text.resize(win.width(), ' ');
            bool mark = i >= 0 && i < static_cast<int>(o.marked.size()) && o.marked[i];
            // The highlighted row keeps its colour even on an unselectable item.
            scr.put(win.top + r, win.left, text, i == pos ? high : (can(i) && !mark ? normal : dim));
        }
        scr.set_cursor(win.top + (pos - top), win.left);
        scr.end_update();
    };
    auto next_selectable = [&](int from, int step) {
        for (int i = from; i >= 0 && i < n; i += step)
            if (can(i)) return i;
        return -1;
    };
    auto letter_jump = [&](int k) {
        if (k <= 32 || k > 255) return;
        unsigned char want = upper(static_cast<unsigned char>(k));
        for (int step = 1; step <= n; ++step) {
            // Scans cyclically from after the highlight, with the highlight itself last: with 5
            // items and pos 3 it checks 4, 0, 1, 2, 3.
            int i = (pos + step) % n;
            if (can(i) && !items[i].empty() && upper(static_cast<unsigned char>(items[i][0])) == want) {
                pos = i;
                return;
            }
        }
    };
    // An unselectable start item gives way to the nearest selectable one below, else above.
    if (!can(pos)) {
        int i = next_selectable(pos, 1);
        if (i < 0) i = next_selectable(pos, -1);
        if (i >= 0) pos = i;
    }
    fit();

    int mode = any ? chooser::Idle : chooser::NoItem;
    while (true) {
        draw();
        if (!any && !handler) return 0;
        if (handler) {
            int reply = handler(mode, pos + 1, pos - top);
            if (reply == chooser::Leave) return 0;
            // Select counts only when some item can be chosen.
            if (reply == chooser::Select && any) return pos + 1;
            if (reply == chooser::GoToLetter) {
                letter_jump(con.last_key());
                fit();
                draw();
            }
            // With nothing to choose, a key is only awaited and the handler is asked again.
            if (!any) {
                mode = chooser::NoItem;
                con.wait_key(-1);
                continue;
            }
        }
        int k = con.wait_key(-1);
        mode = chooser::Idle;
        int moved = -1;
        switch (k) {
            case key::Up: moved = next_selectable(pos - 1, -1); if (moved < 0) mode = chooser::HitTop; break;
            case key::Down: moved = next_selectable(pos + 1, 1); if (moved < 0) mode = chooser::HitBottom; break;
            case key::PgUp:
                if (pos == next_selectable(0, 1)) mode = chooser::HitTop;
                else moved = next_selectable(std::max(0, pos - height), 1);
                break;
            case key::PgDn:
                if (pos == next_selectable(n - 1, -1)) mode = chooser::HitBottom;
                else moved = next_selectable(std::min(n - 1, pos + height), -1);
                break;
            case key::Home: case key::CtrlPgUp: case key::CtrlHome: moved = next_selectable(0, 1); break;
            case key::End: case key::CtrlPgDn: case key::CtrlEnd: moved = next_selectable(n - 1, -1); break;
            default:
                if (handler) {
                    // The handler gets this key as Exception on its next call and can read it as
                    // the console's last key.
                    mode = chooser::Exception;
                    break;
                }
                if (k == key::Enter) return pos + 1;
                if (k == key::Esc || k == key::F10 || k == key::Left || k == key::Right) return 0;
                letter_jump(k);
                break;
        }
        if (moved >= 0) pos = moved;
        fit();
    }
}

}  // namespace torva::console
