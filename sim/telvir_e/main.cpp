// TELVIR_E's stand-in (see telvir.h). Started as
//     TELVIR_E NIC TORVA\ZIREZU.QL <F|T> <shop dir> <station> <code page>   (fetch)
//     TELVIR_E <file> NIC <F|T> <shop dir> <station> <code page>            (send)
#include "sim/telvir_e/telvir.h"

int main(int argc, char** argv) { return torva::sim::telvir::uruchom("TELVIR_E", argc, argv, 4, "TORVA/ZIREZU.QL"); }
