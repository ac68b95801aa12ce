// Fuzzes the reading of TORVA\POSTEP.QL, the progress file the shop's
// transfer program (TELVIR_E, MERSAL_D) writes while ZIREZU watches it: the
// text as the watch takes it (its first 4 KB) read into an end code, a
// percentage or a step. Checked: an end code only for a first line "KONIEC"
// or "BLAD" (blanks aside); a percentage a finite number from 0 to 100 (the bar drawn
// from it keeps to its 27 places); at most one of the three.
#include "core/text_helpers.h"
#include "exchange/package_transfer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view plik(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096));
    const std::string linia = core::ALLTRIM(plik.substr(0, plik.find_first_of("\r\n")));
    const exchange::StanPostepu s = exchange::stan_postepu(plik);
    if (s.koniec.has_value() != (linia == "KONIEC" || linia == "BLAD")) std::abort();
    if (s.procent) {
        if (!std::isfinite(*s.procent) || *s.procent < 0 || *s.procent > 100) std::abort();
        const int pelne = static_cast<int>(*s.procent * 27 / 100);
        if (pelne < 0 || pelne > 27) std::abort();
    }
    if (int(s.koniec.has_value()) + int(s.procent.has_value()) + int(s.krok.has_value()) > 1) std::abort();
    return 0;
}
