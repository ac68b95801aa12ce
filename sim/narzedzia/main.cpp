// Stand-in for the register maker's command-line tools (MODSTART.EXE,
// ZTOWAR.EXE, OTOWAR.EXE, OPSPROZN.EXE, ...): installed under every tool
// name in WINEXE/, it serves the tool it was started as (see
// sim/register_tools.h).
#include <iostream>

#include "sim/register_tools.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " in;[out;]SERWKONF.TXT\n";
        return 2;
    }
    return torva::sim::uruchom_narzedzie(argv[0], argv[1]);
}
