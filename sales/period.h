// The period question of the shop statements: a box with its title, the
// dates " Okres od " and " do " (today to start with, the end empty) and a
// hint line for each; an empty end takes the start, an end before the start
// is refused.
#pragma once

#include <string>

namespace torva::sales {

struct PytanieOkresu {
    std::string tytul;
    std::string podpowiedz_od, podpowiedz_do;  // empty: no hint line
};

// True with the period in `od` and `do_` ("yyyymmdd"); false when the
// operator left (Esc or F10). The screen is put back.
bool zapytaj_okres(const PytanieOkresu& p, std::string& od, std::string& do_);

}  // namespace torva::sales
