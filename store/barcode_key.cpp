/*
 * Turns a code into the fixed 13-character key, cut or blank-padded, unless kept as is.
 */
#include "store/barcode_key.h"

namespace torva::store {

std::string BEZ_ZER(std::string_view code, bool as_is) {
    if (as_is) return std::string(code);
    std::string key(code.substr(0, 13));
    key.resize(13, ' ');
    return key;
}

}  // namespace torva::store
