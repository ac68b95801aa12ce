// The list of the crash dumps that the exit procedure keeps in BLEDY (main
// menu item 13): one row per dump, and a dump shown full-screen.
#pragma once

#include <string>
#include <vector>

namespace torva::core {

// The rows of the list, " <date> │ <time> <file name>", sorted by date and time.
std::vector<std::string> wiersze_zrzutow();

// The lines of a dump in BLEDY up to the first empty one.
std::vector<std::string> linie_zrzutu(const std::string& nazwa);

// The crash list: "Brak informacji" / "o przerwaniach w pracy" without dumps;
// otherwise the list, Enter shows the dump (Down to its end, Up to its
// beginning; Enter, Esc or F10 close it), F10 or Esc returns.
void WYLECIAL();

}  // namespace torva::core
