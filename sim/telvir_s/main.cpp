// TELVIR_S's stand-in (see ../telvir_e/telvir.h). Started as
//     TELVIR_S TORVA\ZIREZU.QL F <1|2> <shop name> <start> <end> <T|N> <shop dir> <station>
#include "sim/telvir_e/telvir.h"

int main(int argc, char** argv) { return torva::sim::telvir::uruchom("TELVIR_S", argc, argv, 8, "_333.LOG"); }
