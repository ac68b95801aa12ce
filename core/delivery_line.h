// The delivery file DOWODY.TXT as its writers write it: one line per
// document position, every field ended by ":", the line ended by CR LF.
// The issue to an outside recipient, the sales invoice and the supplier
// e-invoice all write their lines here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// The fields of one line, numbered as the file counts them.
struct WierszDowodu {
    std::string nadawca;        // 0 sender: short code or tax number
    std::string data;           // 1 document date "yyyymmdd"
    std::string kod;            // 2 barcode
    std::string symbol;         // 3 classification symbol (PKWiU, SWW)
    std::string nazwa;          // 4 goods name
    std::string rodzaj;         // 5 "T" goods, "O" packaging
    std::string cena_z;         // 6 purchase price, net
    std::string cena_d;         // 7 retail price, gross
    std::string jednostka;      // 8 unit of measure
    std::string ilosc;          // 9 quantity
    std::string vat;            // 10 VAT rate label
    std::string numer;          // 11 document number
    std::string kierunek;       // 12 "+"
    std::string rodzaj_dowodu;  // 13 document kind letter
    std::string odbiorca;       // 14 recipient's code
    std::string strona_kodowa;  // 15 the sender's code page, "1".."4"
    std::optional<std::string> pkwiu;  // 16, written only when given
};

// A value as a field of the file: ":" and line breaks inside it would end
// the field or the line early, so they are written as blanks.
std::string pole_dowodu(std::string_view wartosc);

// The line with its CR LF.
std::string wiersz_dowodu(const WierszDowodu& w);

}  // namespace torva::core
