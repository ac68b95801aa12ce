// VESTRAND <task> <code page> <shop> <station> <slot> <shop directory>:
// reads the whole goods list of one register or price checker back and
// compares it with the shop's goods cards, leaving BRAKI.DBF, KASUJEMY.TXT
// and KOMUNIK.QL in the shop directory for ZIREZU. It asks nothing and
// waits for nobody.
#include "programs/vestrand/vestrand.h"

#include "core/error_handler.h"
#include "core/key_functions.h"
#include "sys/files.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The index keys of the tree's tables use the system's own functions:
    // known before any table is opened.
    torva::core::zarejestruj_funkcje_kluczy();
    torva::sys::use_group_umask();
    // Whatever stops the run (a link in place of the shop's folder or of a
    // file the run writes, a full disk) ends it with its message on the
    // standard error and in the shop's log, never by a signal.
    std::string blad;
    std::exception_ptr wyjatek;
    try {
        return torva::vestrand::MAIN(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        blad = e.what();
        wyjatek = std::current_exception();
    } catch (...) {
        blad = "unknown error";
        wyjatek = std::current_exception();
    }
    std::fprintf(stderr, "vestrand: %s\n", blad.c_str());
    // The error journal of the tree's root (VESTRAN.ERR) always; the shop's
    // log too where its folder can be reached.
    torva::core::zapisz_blad(torva::core::blad_z_wyjatku(wyjatek));
    try {
        torva::vestrand::LOG_DBF("VESTRAND przerwany: " + blad);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vestrand: %s\n", e.what());
    }
    return 1;
}
