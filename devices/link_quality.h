// The register link-quality reports over the shops' day logs
// BLEDY/<yyyymmdd>.QL (the register tools' reports, each followed by a line
// of 34 "-") and the log of shown error texts BLEDY/KOM_BL.TXT.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sys/clock.h"

namespace torva::devices {

struct BladRozkazu {
    int kod = 0;
    std::string czas, program, wersja;
    std::size_t wiersz = 0;  // the line of the command's header in the log
};

struct Urzadzenie {
    int numer = 0;
    int rozkazy = 0, bledy = 0;
    int b20 = 0, b21 = 0, inne = 0;
    std::string port, kanal, identyfikator;
    std::vector<BladRozkazu> lista;
};

// The devices of one day log, in order of appearance. A command is a line
// holding TAB + "COM"; the line after it is its result ("#" + code; any
// other line counts the command and nothing more); the line after that is
// the device's identification while it has none.
std::vector<Urzadzenie> analiza_dziennika(const std::vector<std::string>& linie);

// "Kasa nr  1", "Inf. nr  2" (11-19), "Waga nr  1" (20 and above).
std::string nazwa_urzadzenia(int numer);

// The maker's comment on a code (WINEXE/KOMENT.TXT) in lines shorter than
// 30 characters; code 224 always the fixed new-goods text; empty without
// the file or the code.
std::vector<std::string> OPIS_BL(int kod);

// "+" a day later (beyond today only when allowed, else a tone), "-" a day
// earlier; false for other keys.
bool PLUS_MINUS(sys::Date& data, int klawisz, bool przyszle = true);
// For a number: "+" adds 1, "-" subtracts 1.
bool PLUS_MINUS(int& liczba, int klawisz);

struct KomunikatBledu {
    std::string data, czas, tresc, zrodlo;
};
// The valid lines of KOM_BL.TXT (reading stops at the first empty line).
std::vector<KomunikatBledu> komunikaty_bledow(const std::vector<std::string>& linie);

void LACZNIE_BLEDY_TRANSMISJI();
void BLEDY_TRANSMISJI();
void KOMUNIKATY_BLEDOW();

}  // namespace torva::devices
