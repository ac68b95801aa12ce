// Closing the work areas of a screen that opened one table per shop.
#pragma once

#include <string_view>

namespace torva::core {

// CLOSE_DATA: closes every open work area, however many are open, except the
// one of `alias` (any letter case), which stays open with its locks; an
// empty alias closes them all. Area 1 is selected afterwards.
void CLOSE_DATA(std::string_view alias = {});

}  // namespace torva::core
