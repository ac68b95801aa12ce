// RUX <mode> <code page> <directory> <printer> <print mode> <date> <shop>
// <system>: started by the collector programs, "222" to paint the collector
// instruction screen, any other mode to join the collected sheet
// KOLEKTOR.RUX and print it. It asks nothing unless a sheet needs its
// number; it says on screen and in VESTRAN.ERR why a waiting sheet stayed.
#include "programs/rux/rux.h"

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
    // Whatever stops the run ends it with its message on the standard error
    // and in the error journal VESTRAN.ERR, never by a signal.
    std::exception_ptr wyjatek;
    try {
        torva::rux::MAIN(std::vector<std::string>(argv + 1, argv + argc));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rux: %s\n", e.what());
        wyjatek = std::current_exception();
    } catch (...) {
        std::fprintf(stderr, "rux: unknown error\n");
        wyjatek = std::current_exception();
    }
    torva::core::zapisz_blad(torva::core::blad_z_wyjatku(wyjatek));
    return 1;
}
