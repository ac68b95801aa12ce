/*
 * Routines that screens and reports call by name. NUMER's only effect is feeding keys to the
 * console; the others return true or an empty string and touch no state.
 */
#include "core/small_routines.h"

#include "console/console.h"
#include "console/keys.h"

namespace torva::core {

bool NUMER(std::optional<double> wartosc) {
    // Without a console nothing is pushed, and the result is true either way.
    if (wartosc && *wartosc == 0 && console::has_console()) {
        console::console().push_key('0');
        console::console().push_key(console::key::Backspace);
    }
    return true;
}

bool LADUJ_MAZOWIE() { return true; }
std::string KASA() { return {}; }
std::string WYDRUK_KW() { return {}; }
std::string WYDRUK_KP() { return {}; }

}  // namespace torva::core
