// Fuzzes the reading of the tax-number registry's answer: any bytes, JSON or
// not, must give a firm whose texts fit the form's widths and hold no
// control characters, or nothing; never a crash or an exception.
#include "invoicing/registry_lookup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto d = invoicing::odczytaj_odpowiedz_rejestru(json);
    if (!d) return 0;
    if (d->nazwa.size() > 64 || d->miasto.size() > 30 || d->kod.size() > 6 || d->ulica.size() > 64) std::abort();
    for (const std::string* t : {&d->nazwa, &d->miasto, &d->kod, &d->ulica})
        for (char c : *t)
            if (static_cast<unsigned char>(c) < 32) std::abort();
    return 0;
}
