// The start of ZIREZU: from nothing to the main menu.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torva::zirezu {

// The whole start-up, then the main loop; ends only through QUIT1.
[[noreturn]] void MAIN();

// Runs MAIN on the current console in the current directory and returns
// the program's exit code when it ends; releases what the run holds.
int uruchom_program();

// The program's file is named ZIREZU (any letter case, any extension).
bool nazwa_programu_dobra(std::string_view sciezka);

// The steps of the start-up, in order, up to the main screen.
void start_up();

// The hot keys the start-up installs for the whole run.
void klawisze_goraca();

// Files a complete installation holds, and the register maker's tools; both
// lists are settings: the defaults below, or one name a line in
// PLIKI_INSTALACJI.QL and NARZEDZIA_KAS.QL of the root ("#" lines skipped).
std::vector<std::string> pliki_instalacji();
std::vector<std::string> narzedzia_kas();
// The names of a list that are missing under the root.
std::vector<std::string> brakujace(const std::vector<std::string>& lista);

void SPRAWDZ_EXEKI();
void POPRAWNOSC_INSTALACJI();

}  // namespace torva::zirezu
