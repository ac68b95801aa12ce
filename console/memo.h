// The memo editor for texts (help pages, the diary, notes) and the alert box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace torva::console {

struct MemoOptions {
    bool read_only = false;            // only the view moves
    std::vector<int> save_keys;        // end the edit keeping the text (Ctrl+W always does)
    std::vector<int> cancel_keys;      // end it dropping the changes (Esc and F10 always do)
    std::string colour;                // empty: the current colour
};

struct MemoResult {
    std::string text;   // lines joined by CR LF
    bool saved = false;
    int last_key = 0;
};

// Edits a text of lines (CR LF or LF between them) in the window. Arrows,
// Home, End, PgUp, PgDn move; Enter splits a line, Backspace and Del join;
// Ins switches the insert mode. A cancelled edit gives the text back unchanged.
MemoResult memo_edit(Region window, std::string_view text, const MemoOptions& options = {});

// A centred box with the message lines and a row of choices; Left and Right
// (or Tab) move, Enter or a choice's first letter picks it. Returns the
// choice's number (1-based), or 0 on Esc or F10.
int alert(const std::vector<std::string>& lines, const std::vector<std::string>& choices,
          std::string_view colour = "W+/R");

}  // namespace torva::console
