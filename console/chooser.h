// The list chooser: a window of items, the highlight moved by the keys, and
// a key handler named by a string that decides what other keys mean.
//
// The handler is called as handler(mode, item, row) with the 1-based item and
// the 0-based row of the window; it answers 0 leave (the chooser returns 0),
// 1 select (the chooser returns the item), 2 go on, 3 go to the next item
// starting with the last key's letter. It is called with Idle after every
// move, HitTop / HitBottom when a move runs into an end, Exception for any
// key the chooser does not move with, and NoItem when nothing can be chosen.
// Without a handler Enter selects, Esc, F10, Left and Right leave, and a
// letter goes to the next item that starts with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace torva::console {

namespace chooser {
enum Mode : int { Idle = 0, HitTop = 1, HitBottom = 2, Exception = 3, NoItem = 4 };
enum Reply : int { Leave = 0, Select = 1, GoOn = 2, GoToLetter = 3 };
}  // namespace chooser

using ChooserHandler = std::function<int(int mode, int item, int row)>;

struct ListChooserOptions {
    std::vector<bool> selectable;  // empty: every item
    // Items that can be chosen but are drawn in the unselectable items'
    // colour (to set them apart).
    std::vector<bool> marked;
    std::string handler;           // a routine registered as int(int, int, int)
    ChooserHandler handler_fn;     // or the handler itself
    int start = 1;                 // the first highlighted item
    int window_row = 0;            // its row in the window
    // Colour pairs: items, highlight, (border), (background), unselectable
    // items. Empty: the current colour, highlight in its reverse.
    std::string colours;
};

// Returns the chosen item (1-based) or 0. Throws std::invalid_argument when
// a named handler is not registered.
int list_chooser(Region window, const std::vector<std::string>& items, const ListChooserOptions& options = {});

}  // namespace torva::console
