/*
 * Forms the station's name from the STACJA variable or the host name, normalised by
 * nazwa_stacji_wlasna, and derives from it the name of the station's KONFIG column.
 */
#include "core/station.h"

#include "core/text_helpers.h"

#include <cstdlib>
#include <unistd.h>

namespace torva::core {
namespace {
// Plain ASCII ranges whatever the locale, so any other letter, such as a Polish one, becomes "_".
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_alnum(char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); }
}  // namespace

std::string nazwa_stacji_wlasna(std::string_view raw) {
    std::string t = ALLTRIM(raw);
    if (t.empty()) return "_333";
    // The name is cut before the character loop: "kasa-nr.10" becomes "kasa-nr.", then "KASA_NR_".
    if (t.size() > 8) t.resize(8);
    for (char& c : t) {
        if (!ascii_alnum(c) && c != '_') c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}

std::string NAZWA_ST() {
    std::string raw;
    if (const char* env = std::getenv("STACJA")) raw = env;
    if (ALLTRIM(raw).empty()) {
        char host[256] = {};
        // Only size - 1 bytes are offered, so the zeroed last byte always ends the string.
        if (::gethostname(host, sizeof host - 1) == 0) raw = host;
        // The network name without its domain.
        if (auto dot = raw.find('.'); dot != std::string::npos) raw.resize(dot);
    }
    // For example, host "pos3.shop.local" becomes "pos3", which gives "_POS3".
    return "_" + nazwa_stacji_wlasna(raw);
}

std::string pole_stacji(std::string_view xstacja) {
    std::string own(xstacja);
    // Since NAZWA_ST's result begins with "_", it always gets the "S": "_POS3" becomes "S_POS3".
    if (!own.empty() && ascii_letter(own.front())) return own;
    return "S" + own;
}

}  // namespace torva::core
