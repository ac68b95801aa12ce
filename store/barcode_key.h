// The barcode key used for look-ups in HISTORIA and the card tables.
#pragma once

#include <string>
#include <string_view>

namespace torva::store {

// BEZ_ZER: the code unchanged when `as_is`, else padded with blanks and cut
// to the 13 characters of the barcode key.
std::string BEZ_ZER(std::string_view code, bool as_is);

}  // namespace torva::store
