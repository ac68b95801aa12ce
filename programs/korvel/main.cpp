// KORVEL <station> <shop number> <mode>: brings one shop's register readout
// files (mode "F") into its tables while the operators go on working. It
// asks nothing and waits for nobody; it reports through INFO/ODCZYT.KAS and
// its log BLEDY/KORVEL.LOG.
#include "programs/korvel/korvel.h"

#include "core/key_functions.h"
#include "sys/files.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The index keys of the tree's tables use the system's own functions:
    // known before any table is opened.
    torva::core::zarejestruj_funkcje_kluczy();
    torva::sys::use_group_umask();
    return torva::korvel::program(std::vector<std::string>(argv + 1, argv + argc));
}
