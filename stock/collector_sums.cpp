/*
 * Adds up a text's bytes as unsigned values and keeps the low 16 bits as two sum bytes, which are
 * built for sending and checked at the end of a received line.
 */
#include "stock/collector_sums.h"

namespace torva::stock {

namespace {

char bajt_sumy(unsigned v) {
    const unsigned char b = static_cast<unsigned char>(v & 0xFF);
    return static_cast<char>(b == 13 ? 14 : b);
}

unsigned suma(std::string_view tekst) {
    unsigned s = 0;
    for (char c : tekst) s += static_cast<unsigned char>(c);
    return s;
}

}  // namespace

std::string DODAJ_SUMY(std::string_view tekst) {
    const unsigned s = suma(tekst);
    // Example: the text "AB" sums to 131, which is sent as byte 0 and then byte 131.
    return {bajt_sumy(s >> 8), bajt_sumy(s)};
}

bool sumy_linii_zgodne(std::string_view linia) {
    if (linia.size() < 3) return false;
    const unsigned s = suma(linia.substr(0, linia.size() - 2));
    return linia[linia.size() - 2] == bajt_sumy(s) && linia[linia.size() - 1] == bajt_sumy(s >> 8);
}

}  // namespace torva::stock
