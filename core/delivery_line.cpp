/*
 * Builds one line of the delivery file from a WierszDowodu: the sixteen fixed fields and then the
 * optional PKWiU field are each cleaned by pole_dowodu and closed by ":", and the line ends in CR
 * LF.
 */
#include "core/delivery_line.h"

namespace torva::core {

std::string pole_dowodu(std::string_view wartosc) {
    std::string s(wartosc);
    for (char& c : s)
        if (c == ':' || c == '\r' || c == '\n') c = ' ';
    return s;
}

std::string wiersz_dowodu(const WierszDowodu& w) {
    std::string s;
    for (const std::string* p : {&w.nadawca, &w.data, &w.kod, &w.symbol, &w.nazwa, &w.rodzaj, &w.cena_z, &w.cena_d,
                                 &w.jednostka, &w.ilosc, &w.vat, &w.numer, &w.kierunek, &w.rodzaj_dowodu, &w.odbiorca,
                                 &w.strona_kodowa}) {
        s += pole_dowodu(*p);
        s += ':';
    }
    // Without a PKWiU value the line carries sixteen fields instead of seventeen.
    if (w.pkwiu) {
        s += pole_dowodu(*w.pkwiu);
        s += ':';
    }
    s += "\r\n";
    return s;
}

}  // namespace torva::core
