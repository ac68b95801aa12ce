// Stands in for the sibling mail program MERSAL_D.EXE. Each run is recorded
// as the recorder records it (sim/recorder/record.h: the working directory
// and the arguments, with TORVA_RECORDER_COPY the file it was handed), then
// the scenario file named by TORVA_MERSAL_SCENARIUSZ says how the run ends:
//
//     WYNIK <n>    the exit status (default 0: the mail was sent)
//     CZYTAJ       the file named by the last argument must be readable
//                  (the mail program reads what it sends): exit 3 when not
//     PACZKA <f>   the package that a fetch receives (below)
//
// The package transfer's two calls, with the shop's directory as the second
// argument: "T" <dir> <shop> <code page> <file> <parameter text> sends the
// file (exit 3 when it cannot be read); "F" <dir> <shop> <code page>
// [<period>] fetches the package named by PACZKA into <dir>TORVA/ZIREZU.QL
// (exit 4 without one). Either leaves MODEM.OK in <dir> when it ends with 0.
//
// Without a scenario file every run succeeds.
#include "sim/recorder/record.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const int zapis = torva::sim::record_run(argc, argv);
    if (zapis != 0) return zapis;
    int wynik = 0;
    bool czytaj = false;
    std::string paczka;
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
            else if (slowo == "PACZKA") std::getline(in >> std::ws, paczka);
        }
    }
    const std::string zadanie = argc > 1 ? argv[1] : "";
    if ((zadanie == "F" && argc >= 5) || (zadanie == "T" && argc == 7)) {
        namespace fs = std::filesystem;
        std::string k = argv[2];
        for (char& c : k)
            if (c == '\\') c = '/';
        const fs::path sklep = k;
        std::error_code ec;
        if (zadanie == "T") {
            std::string nazwa = argv[5];
            for (char& c : nazwa)
                if (c == '\\') c = '/';
            std::ifstream plik(nazwa, std::ios::binary);
            if (!plik.is_open()) return 3;
        } else {
            if (paczka.empty()) return 4;
            fs::create_directories(sklep / "TORVA", ec);
            fs::copy_file(paczka, sklep / "TORVA" / "ZIREZU.QL", fs::copy_options::overwrite_existing, ec);
            if (ec) return 4;
        }
        if (wynik == 0) std::ofstream(sklep / "MODEM.OK", std::ios::binary) << "OK";
        return wynik;
    }
    if (czytaj && argc > 1) {
        std::ifstream plik(argv[argc - 1], std::ios::binary);
        std::string tresc((std::istreambuf_iterator<char>(plik)), std::istreambuf_iterator<char>());
        if (!plik.good() && !plik.eof()) return 3;
        if (!plik.is_open()) return 3;
    }
    return wynik;
}
