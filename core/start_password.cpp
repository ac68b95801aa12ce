/*
 * Asks on the bottom screen rows for a new start password and hands it to zapisz_haslo_startowe.
 * Rows 23 to 24 are put back before anything is stored.
 */
#include "core/start_password.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/rights.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <string>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

void HASLO_SYSTEMOWE() {
    Wykonywana w("HASLO_SYSTEMOWE", __LINE__);
    // Rows 23 to 24 are saved first so that REST_EK can wipe the prompt whatever key ends the
    // entry.
    auto ekran = SAVE_EK(23, 0, 24, 79);
    SOUND(1000, 1);
    const std::string etykieta("WPISZ NOWE HASŁO KONTROLNE             "_mz);
    console::console().screen().put(23, 10, etykieta, console::console().colour());
    PODPO("Zarejestruj treść hasła kontrolnego, ESC - rezygnacja"_mz);
    // Typed masked: one "*" per key, never the text.
    auto f = console::read_password(23, 10 + static_cast<int>(etykieta.size()) + 1, 12);
    REST_EK(ekran);
    if (f.last_key == key::Esc || f.last_key == key::F10) return;
    // Blanks around the text are dropped, so a text of spaces only stores nothing.
    std::string t = ALLTRIM(f.text);
    if (!t.empty()) zapisz_haslo_startowe(t);
}

}  // namespace torva::core
