// The receipts submenu (main item 1): each item's right letter, then its
// routine from the dispatch table. Items whose routine has not joined the
// program say so.
#pragma once

#include <string_view>

namespace torva::zirezu {

// `arg`: the item's number as text ("1".."35").
void MENU_PRZYCHODY(std::string_view arg);

}  // namespace torva::zirezu
