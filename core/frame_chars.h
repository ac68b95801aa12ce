// Frame characters per code page. Code pages 1 and 2 draw frames with the
// double-horizontal set, 3 to 5 with the single-line set; a frame text moved
// between the two families has each character of one set replaced by the one
// at the same place in the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// Frame characters of `text` (Mazovia bytes) for code page `to`, the text
// being drawn for code page `from` (the run's POLSKA_TYP when not given).
// Other characters pass unchanged.
std::string U_L(std::string_view text, std::optional<int> from = std::nullopt, int to = 3);

}  // namespace torva::core
