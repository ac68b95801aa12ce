// What the two repricing screens share: their tables opened for one run and
// closed at its end, a T/N question box, numbers through a picture, and the
// day's document lines of a shop's turnover.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// Tables opened shared for one run (with their index when they have one),
// each under its alias; those this run opened are closed at its end.
class TabeleRunu {
public:
    TabeleRunu() = default;
    ~TabeleRunu();
    TabeleRunu(const TabeleRunu&) = delete;
    TabeleRunu& operator=(const TabeleRunu&) = delete;
    // `plik` without extension. False, after the opening routine's message.
    bool otworz(const std::string& alias, const std::string& plik);
    xbase::Table& t(std::string_view alias);

private:
    std::vector<std::string> aliasy_;
};

// The day a repricing screen works on: `tytul` centred with a shadow on
// row 2, then the day (today at first) asked in a box at rows 9 to 11 from
// column `lewa` to `prawa`, `etykieta` before the field and `podpowiedz` on
// the hint line. Nothing on F10 or Esc, or when the day is left empty.
std::optional<sys::Date> data_przeceny(const std::string& tytul, int lewa, int prawa, const std::string& etykieta,
                                       const std::string& podpowiedz);

// A question box of lines: true for T; N, F10 and Esc give false, other
// keys beep. `podpowiedz` goes on the hint line meanwhile.
bool tak_nie(const std::vector<std::string>& linie, std::string_view podpowiedz = {});

// A number through a picture ("999 999.99", "@Z 99 999 999.99").
std::string obraz(core::Decimal v, int dec, const char* picture);

// "yyyymmdd" as the station shows dates.
std::string data_ekranu(std::string_view yyyymmdd);

// The rows of the day's document of a kind in the turnover (open under
// rs().OBROT with the tag rs().SS): counterpart + date + kind + "  1".
std::vector<std::uint32_t> wiersze_dokumentu(std::string_view tresc, std::string_view data, std::string_view ro);

}  // namespace torva::stock
