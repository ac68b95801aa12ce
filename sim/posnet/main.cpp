// A Posnet register's stand-in on the loopback network, for the unattended
// programs and the demo tree: answers the network client of the Posnet layer
// on 127.0.0.1.
//
//   torva_sim_posnet PORT NUMBER [BUFFER]
//
// NUMBER is what the register answers for its number; BUFFER a file whose
// lines fill the sales buffer, each a record in the request line form
// (type, then the fields, TAB-separated, "\n" for a line feed inside a field).
// Prints the port it listens on (PORT 0 = any free one) and serves until it
// is ended.
#include "devices/posnet_wire.h"
#include "sim/posnet_sim.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    using namespace torva;
    if (argc < 3) {
        std::cerr << "usage: torva_sim_posnet PORT NUMBER [BUFFER]\n";
        return 2;
    }
    sim::PosnetKasa kasa(argv[2]);
    if (argc > 3) {
        std::ifstream f(argv[3], std::ios::binary);
        if (!f) {
            std::cerr << "cannot read " << argv[3] << "\n";
            return 2;
        }
        std::string linia;
        while (std::getline(f, linia)) {
            if (!linia.empty() && linia.back() == '\r') linia.pop_back();
            if (linia.empty()) continue;
            auto pola = devices::posnet_dekoduj(linia);
            sim::PosnetRekord r;
            r.typ = std::atoi(pola[0].c_str());
            r.pola.assign(pola.begin() + 1, pola.end());
            kasa.bufor.push_back(std::move(r));
        }
    }
    try {
        sim::PosnetSerwer serwer(kasa, std::atoi(argv[1]));
        std::cout << serwer.port() << std::endl;
        for (;;) ::pause();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
