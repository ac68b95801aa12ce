// ZIREZU, the head-office program of the operators. It takes no arguments
// and works in the current directory, the root of the tree.
#include "console/console.h"
#include "console/terminal.h"
#include "programs/zirezu/startup.h"
#include "core/key_functions.h"
#include "sys/files.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

int main(int, char** argv) {
    // The index keys of the tree's tables use the system's own functions:
    // known before any table is opened.
    torva::core::zarejestruj_funkcje_kluczy();
    torva::sys::use_group_umask();
    // A copy of the program under another name does not start.
    if (!torva::zirezu::nazwa_programu_dobra(argv[0])) {
        std::fprintf(stderr, "zirezu: the program file is not named ZIREZU\n");
        return 1;
    }
    // The screen's Polish letters and frames need a UTF-8 terminal.
    if (!torva::console::utf8_locale()) {
        const char* lang = std::getenv("LC_ALL");
        if (!lang || !*lang) lang = std::getenv("LC_CTYPE");
        if (!lang || !*lang) lang = std::getenv("LANG");
        std::fprintf(stderr,
                     "zirezu: ZIREZU needs a UTF-8 terminal, and the locale %s is not UTF-8.\n"
                     "zirezu: start it with LANG=C.UTF-8 (or pl_PL.UTF-8) on a UTF-8 terminal.\n",
                     lang ? lang : "");
        return 1;
    }
    try {
        torva::console::Console con(std::make_unique<torva::console::TerminalBackend>());
        torva::console::make_current(con);
        return torva::zirezu::uruchom_program();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zirezu: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "zirezu: unknown error\n");
        return 1;
    }
}
