#include "programs/rux/printing.h"

#include "console/console.h"
#include "core/screen_kit.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "sys/files.h"

#include <fstream>

namespace torva::rux {

void zapisz_ekran77() {
    const auto& s = console::console().screen();
    std::string bajty;
    bajty.reserve(25 * 80 * 2);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            console::Cell k = s.at(r, c);
            bajty += static_cast<char>(k.ch);
            bajty += static_cast<char>(k.attr);
        }
    // The copy of the screen is a courtesy: the printout goes on without it,
    // after a box naming the file.
    core::zapisz_plik(sys::resolve_path(core::rs().SCIEZKA + "EKRAN77."), bajty);
}

bool DRUKARKA(std::optional<std::string> opis) {
    zapisz_ekran77();
    return core::DRUKARKA(std::move(opis));
}

void KDRUK(int tryb) { core::KDRUK(false, tryb); }

}  // namespace torva::rux
