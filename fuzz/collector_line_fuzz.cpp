// Whatever a collector sends on ZIREZU's own line link: the bytes split at CR
// into lines as the reception splits them, each checked by the line check.
// A line taken as good must carry the sums that DODAJ_SUMY gives for its
// bytes and the position the check expected; the expected position counts
// the good lines modulo 10.
#include "stock/collector_link.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torva::stock;
    const std::string_view bajty(reinterpret_cast<const char*>(data), size);
    zeruj_pozycje_kolektora();
    int oczekiwana = 0;
    std::size_t start = 0;
    while (start <= bajty.size()) {
        std::size_t cr = bajty.find('\r', start);
        if (cr == std::string_view::npos) cr = bajty.size();
        const std::string_view linia = bajty.substr(start, cr - start);
        const StanLinii stan = sprawdz_linie(linia);
        if (stan == StanLinii::Dobra) {
            if (linia.size() < 3) std::abort();
            const std::string sumy = DODAJ_SUMY(linia.substr(0, linia.size() - 2));
            // Sent high, then low; a line carries them low, then high.
            if (linia[linia.size() - 2] != sumy[1] || linia[linia.size() - 1] != sumy[0]) std::abort();
            if (static_cast<unsigned char>(linia[0]) != oczekiwana) std::abort();
            oczekiwana = (oczekiwana + 1) % 10;
        }
        // No sum byte ever travels as CR.
        const std::string s = DODAJ_SUMY(linia);
        if (s.size() != 2 || s[0] == '\r' || s[1] == '\r') std::abort();
        start = cr + 1;
    }
    return 0;
}
