// Stands in for a computerised shop's own program on the network link: it
// watches the request TORVA/START.QL in the shop's data directory, answers it
// with a package from the shop-side writer (sim/package: progress "11" to
// "14" in TORVA/POSTEP.QL, BLOKADA.TXT honoured, KOPIA.QL sent again for a
// repeat "2") and removes the request when the package is complete.
//
//     torva_sim_sklep <shop data directory> <shop number> [options]
//         --razy N       requests to answer before ending (default 1)
//         --bez-paczki   take the request and produce no package
//         --limit S      end after S seconds without a request (default 60)
//
// Files sent into NA_SKLEP/ with their notes are taken in as the shop program
// takes them (sim/package: checked against the note's size and SHA-256).
//
// Each request taken is appended to ZAPYTANIA.LOG of the shop directory (its text between
// brackets), so a test can check the bytes it received.
#include "sim/package/shop_package.h"
#include "sys/files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "torva_sim_sklep <katalog> <numer> [--razy N] [--bez-paczki] [--limit S]\n");
        return 1;
    }
    const fs::path sklep = argv[1];
    const int numer = std::atoi(argv[2]);
    int razy = 1, limit = 60;
    bool bez_paczki = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--razy" && i + 1 < argc) razy = std::atoi(argv[++i]);
        else if (a == "--limit" && i + 1 < argc) limit = std::atoi(argv[++i]);
        else if (a == "--bez-paczki") bez_paczki = true;
    }
    const fs::path torva = sklep / "TORVA";
    const fs::path start = torva / "START.QL";
    auto ostatnio = std::chrono::steady_clock::now();
    while (razy > 0) {
        // Files the head office sent meanwhile: checked against their notes.
        try {
            torva::sim::przyjmij_programy(sklep);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "torva_sim_sklep: %s\n", e.what());
        }
        if (!fs::exists(start)) {
            if (std::chrono::steady_clock::now() - ostatnio > std::chrono::seconds(limit)) return 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::string tresc;
        {
            std::ifstream f(start, std::ios::binary);
            tresc.assign(std::istreambuf_iterator<char>(f), {});
        }
        std::ofstream(sklep / "ZAPYTANIA.LOG", std::ios::binary | std::ios::app) << "[" << tresc << "]\n";
        const bool powtorka = !tresc.empty() && tresc[0] == '2';
        if (!bez_paczki) {
            try {
                torva::sim::zbuduj_paczke(sklep, numer, {}, powtorka);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "torva_sim_sklep: %s\n", e.what());
            }
        }
        std::error_code ec;
        fs::remove(start, ec);
        ostatnio = std::chrono::steady_clock::now();
        --razy;
    }
    return 0;
}
