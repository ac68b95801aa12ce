// The open-file limit of a screen that opens the tables of every shop.
#pragma once

#include <cstddef>

namespace torva::core {

// Raises the open-file limit to what the system allows; true when it holds
// `potrzeba` descriptors.
bool limit_plikow(std::size_t potrzeba);

// The same, saying "ZA MAŁY LIMIT OTWARTYCH PLIKÓW" / "DLA BAZ WSZYSTKICH
// SKLEPÓW." when it does not: the screen is not to open.
bool limit_plikow_sklepow(std::size_t potrzeba);

}  // namespace torva::core
