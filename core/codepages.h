// Conversion of texts between the system's five code pages, with the "="
// letter escapes of the program's own texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// Converts `text` from code page `z` (default: the run state's POLSKA_TYP) to
// code page `na` (default: the source). Escapes ("=a" for "ą", ...) become the
// letters of the source code page first, then the Polish letters are carried
// over to the target. From code page 1, "=x"/"=X" give "z"/"Z" and every other
// "=" is dropped. An unknown code page number leaves the text as it is.
std::string POL(std::string_view text, std::optional<int> z = std::nullopt, std::optional<int> na = std::nullopt);

}  // namespace torva::core
