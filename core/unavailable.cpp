/*
 * Shows a fixed two-line notice, its first line converted to Mazovia bytes, in a KOMUNIK box.
 */
#include "core/unavailable.h"

#include "core/screen_kit.h"
#include "sys/mazovia.h"

#include <string>

namespace torva::core {

using namespace torva::text::literals;

void FUNKCJA_NIEDOSTEPNA() {
    KOMUNIK({std::string("Funkcja niedostępna"_mz), std::string("w tej wersji programu"), ""}, "W+/R");
}

}  // namespace torva::core
