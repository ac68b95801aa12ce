/*
 * Hands over to the sibling program KOLBAN_X.EXE: it writes the peer code and WERSJA_TORVAU into
 * CHWILA., runs the program with its argument while the whole screen is saved, and then restores
 * the screen.
 */
#include "programs/zirezu/sibling_data.h"

#include "console/console.h"
#include "core/error_handler.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/process.h"

#include <fstream>

namespace torva::zirezu {

void KOLBAN_X() {
    // When CHWILA. cannot be written, the program is not started and the screen is left alone.
    if (!core::zapisz_plik(sys::resolve_path("CHWILA."), std::string(kKodPartneraKolban) + core::rs().WERSJA_TORVAU)) return;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    sys::ProcessOptions o;
    o.capture_output = true;
    try {
        sys::run_program({std::filesystem::absolute(sys::resolve_path("KOLBAN_X.EXE")).string(), kArgumentKolban}, o);
    } catch (const std::exception&) {
        // A failure to start becomes a message; the saved screen is still restored afterwards.
        core::KOMUNIK({"KOLBAN_X.EXE", core::ERRORMESSAGE(core::blad_z_wyjatku(std::current_exception()))});
    }
    sys::sleep_ms(200);
    core::REST_EK(zapis);
}

}  // namespace torva::zirezu
