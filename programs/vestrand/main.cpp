// VESTRAND <task> <code page> <shop> <station> <slot> <shop directory>:
// reads the whole goods list of one register or price checker back and
// compares it with the shop's goods cards, leaving BRAKI.DBF, KASUJEMY.TXT
// and KOMUNIK.QL in the shop directory for ZIREZU. It asks nothing and
// waits for nobody.
#include "programs/vestrand/vestrand.h"

#include "core/key_functions.h"
#include "sys/files.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The index keys of the tree's tables use the system's own functions:
    // known before any table is opened.
    torva::core::zarejestruj_funkcje_kluczy();
    torva::sys::use_group_umask();
    return torva::vestrand::MAIN(std::vector<std::string>(argv + 1, argv + argc));
}
