// The line form in which the Posnet network client and the register's
// loopback stand-in exchange requests: one line per request
// "<request number>\t<argument>..." and one per answer "<status>\t<value>...",
// each field with backslash, TAB, CR and LF escaped ("\\", "\t", "\r", "\n").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

inline std::string posnet_koduj(const std::vector<std::string>& pola) {
    std::string w;
    for (std::size_t i = 0; i < pola.size(); ++i) {
        if (i) w += '\t';
        for (char c : pola[i]) {
            switch (c) {
                case '\\': w += "\\\\"; break;
                case '\t': w += "\\t"; break;
                case '\r': w += "\\r"; break;
                case '\n': w += "\\n"; break;
                default: w += c;
            }
        }
    }
    return w;
}

inline std::vector<std::string> posnet_dekoduj(std::string_view linia) {
    std::vector<std::string> pola(1);
    for (std::size_t i = 0; i < linia.size(); ++i) {
        char c = linia[i];
        if (c == '\t') {
            pola.emplace_back();
        } else if (c == '\\' && i + 1 < linia.size()) {
            char n = linia[++i];
            pola.back() += n == 't' ? '\t' : n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else if (c != '\r') {
            pola.back() += c;
        }
    }
    return pola;
}

}  // namespace torva::devices
