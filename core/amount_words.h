// Amounts in Polish words, as invoices print them.
#pragma once

#include <cstdint>
#include <string>

namespace torva::core {

// The amount (in grosze) in words: "SŁOWNIE : " first unless `bez_naglowka`,
// then e.g. "jeden tysiąc jeden złotych pięćdziesiąt groszy". Mazovia text.
std::string SLOWNIE(std::int64_t grosze, bool bez_naglowka = false);

}  // namespace torva::core
