// A collector file as the join reads it (KOLEKTOR.RUX from PELDAR, PELDAR_U
// or ZIREZU's own line link): arbitrary bytes split into lines up to CR LF,
// each read by column, its date and sheet number taken, the lines grouped
// into pages. Every line read must come from the input whole, and every page
// holds 1 to 25 lines.
#include "stock/collector_files.h"
#include "stock/collector_join.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view z(reinterpret_cast<const char*>(data), size);
    const auto linie = stock::linie_kolektora(z);
    std::size_t razem = 0;
    for (const auto& l : linie) {
        if (l.find("\r\n") != std::string::npos || z.find(l) == std::string_view::npos) std::abort();
        razem += l.size();
        const auto p = stock::pola_kolektora(l);
        if (p.kod.size() != 5 || p.cena.size() != 11 || p.ilosc.size() != 12 || p.data.size() != 10 ||
            p.arkusz.size() != 3)
            std::abort();
        const std::string d = stock::data_kolektora(p.data);
        if (!d.empty() && d.size() != 8) std::abort();
        (void)stock::numer_strony(p.terminal, 999999);
    }
    if (razem > size) std::abort();
    const int arkusz = stock::arkusz_kolektora(linie);
    if (arkusz < 0 || arkusz > 999) std::abort();
    std::size_t w_stronach = 0;
    for (const auto& s : stock::strony_kolektora(linie, arkusz)) {
        if (s.linie.empty() || s.linie.size() > stock::kLiniiNaStronie) std::abort();
        w_stronach += s.linie.size();
    }
    if (w_stronach != linie.size()) std::abort();
    return 0;
}
