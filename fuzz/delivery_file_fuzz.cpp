// Fuzzes the reading of a delivery file DOWODY.TXT: each line read as a
// position with the first line's code page, and the supplier document
// table's name made from its sender and date and read back. A field longer
// than its column of the table, or a name that does not give its date back,
// is a finding.
#include "purchasing/delivery_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace torva::purchasing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view tekst(reinterpret_cast<const char*>(data), size);
    std::string strona;
    bool pierwszy = true;
    while (!tekst.empty()) {
        std::size_t e = tekst.find('\n');
        std::string_view w = tekst.substr(0, e);
        tekst = e == std::string_view::npos ? std::string_view() : tekst.substr(e + 1);
        if (pierwszy) {
            auto pola = pola_wiersza(w);
            strona = pola.size() > 15 ? pola[15] : std::string();
            pierwszy = false;
        }
        PozycjaDowodu p = czytaj_pozycje(w, strona);
        if (p.nazwa.size() > 30 || p.dowod.size() > 10 || p.pelny_nr.size() > 30 || p.kod_pliku.size() > 13 ||
            p.vat.size() > 2 || p.rodzaj.size() > 1)
            std::abort();
        if (auto n = nazwa_tabeli_dowodow(p.nadawca, p.data)) {
            if (n->size() != 8 || n->find('/') != std::string::npos) std::abort();
            if (data_tabeli_dowodow(*n) != p.data) std::abort();
        }
    }
    return 0;
}
