// Stands in for the sibling mail program MERSAL_D.EXE. Each run is recorded
// as the recorder records it (sim/recorder/record.h: the working directory
// and the arguments, with TORVA_RECORDER_COPY the file it was handed), then
// the scenario file named by TORVA_MERSAL_SCENARIUSZ says how the run ends:
//
//     WYNIK <n>    the exit status (default 0: the mail was sent)
//     CZYTAJ       the file named by the last argument must be readable
//                  (the mail program reads what it sends): exit 3 when not
//
// Without a scenario file every run succeeds.
#include "sim/recorder/record.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const int zapis = torva::sim::record_run(argc, argv);
    if (zapis != 0) return zapis;
    int wynik = 0;
    bool czytaj = false;
    if (const char* scenariusz = std::getenv("TORVA_MERSAL_SCENARIUSZ")) {
        std::ifstream s(scenariusz);
        if (!s) return 2;
        std::string linia;
        while (std::getline(s, linia)) {
            std::istringstream in(linia);
            std::string slowo;
            in >> slowo;
            if (slowo == "WYNIK") in >> wynik;
            else if (slowo == "CZYTAJ") czytaj = true;
        }
    }
    if (czytaj && argc > 1) {
        std::ifstream plik(argv[argc - 1], std::ios::binary);
        std::string tresc((std::istreambuf_iterator<char>(plik)), std::istreambuf_iterator<char>());
        if (!plik.good() && !plik.eof()) return 3;
        if (!plik.is_open()) return 3;
    }
    return wynik;
}
